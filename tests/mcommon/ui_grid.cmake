morvane_add_test(tst_dbgrid SOURCES tst_dbgrid.cpp LIBS mcommon_ui)
