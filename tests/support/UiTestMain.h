#pragma once
// QTEST_MAIN for widget tests, with the application set up as a program sets it up: Serbian
// locale and the forms' font.

#include "ApplicationLocale.h"

#include <QApplication>
#include <QTest>

#define MORVANE_UI_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        SetupApplicationLocale();                                                                  \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
