# list(APPEND MCOMMON_UI_SOURCES ui/TDBEdit.cpp ui/TDBEdit.h ...)
