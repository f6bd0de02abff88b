morvane_add_test(tst_themeicons SOURCES tst_themeicons.cpp LIBS mcommon_ui)
