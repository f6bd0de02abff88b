# Data-aware edits, navigator, value list, actions, application events, the error handler,
# the dialog seam and the base frames and dialogs. Paths are relative to mcommon/.
list(APPEND MCOMMON_UI_SOURCES
  ui/CommonUiStrings.h
  ui/Fonts.h
  ui/ApplicationLocale.cpp ui/ApplicationLocale.h
  ui/ErrorHandler.cpp ui/ErrorHandler.h
  ui/Dialogs.cpp ui/Dialogs.h
  ui/TDataLinks.cpp ui/TDataLinks.h
  ui/TDBEdit.cpp ui/TDBEdit.h
  ui/TDBNavigator.cpp ui/TDBNavigator.h
  ui/TValueListEditor.cpp ui/TValueListEditor.h
  ui/TActionList.cpp ui/TActionList.h
  ui/TApplicationEvents.cpp ui/TApplicationEvents.h
  ui/TCustomViewerForm.cpp ui/TCustomViewerForm.h
  ui/TCustomNavigatorForm.cpp ui/TCustomNavigatorForm.h
  ui/TCustomDetailForm.cpp ui/TCustomDetailForm.h
  ui/TDatabaseBackupForm.cpp ui/TDatabaseBackupForm.h
  ui/MSnapins.cpp ui/MSnapins.h
  ui/AccessibleNames.cpp ui/AccessibleNames.h
)
