morvane_add_test(tst_colorgrid SOURCES tst_colorgrid.cpp LIBS mcommon_ui)
