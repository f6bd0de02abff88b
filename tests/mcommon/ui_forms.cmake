# Widgets, dialogs and base forms of mcommon_ui (offscreen, in-memory data).
morvane_add_test(tst_errorhandler SOURCES tst_errorhandler.cpp LIBS mcommon_ui)
morvane_add_test(tst_dialogs SOURCES tst_dialogs.cpp LIBS mcommon_ui)
morvane_add_test(tst_dbcontrols SOURCES tst_dbcontrols.cpp LIBS mcommon_ui)
morvane_add_test(tst_actions SOURCES tst_actions.cpp LIBS mcommon_ui)
morvane_add_test(tst_appevents SOURCES tst_appevents.cpp LIBS mcommon_ui)
morvane_add_test(tst_valuelisteditor SOURCES tst_valuelisteditor.cpp LIBS mcommon_ui)
morvane_add_test(tst_baseforms SOURCES tst_baseforms.cpp LIBS mcommon_ui)
morvane_add_test(tst_backupform SOURCES tst_backupform.cpp LIBS mcommon_ui)
