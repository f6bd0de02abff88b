# Icons from the installed freedesktop theme, with drawn fallbacks.
list(APPEND MCOMMON_UI_SOURCES
  ui/ThemeIcons.cpp ui/ThemeIcons.h
)
