# list(APPEND MCOMMON_UI_SOURCES ui/TDBGrid.cpp ui/TDBGrid.h ...)
