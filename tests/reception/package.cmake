morvane_add_test(tst_package GUI SOURCES tst_package.cpp LIBS morvane_receptionsupport)
target_compile_definitions(tst_package PRIVATE MORVANE_PACKAGE_FILE="$<TARGET_FILE:reception>")
