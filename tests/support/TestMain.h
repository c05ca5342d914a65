#pragma once

#include "app/QtApplication.h"

#include <QtTest>

// What QTEST_MAIN does, with the program's own application object: the
// shader loader writes its log through it, and the windows and dialogs read
// the setting from it. A test's static initMain() runs before the
// application exists, for environment the toolkit reads at start-up; fonts
// and size hints see a logical 96 DPI on every machine.
#define KELVANE_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTest::Internal::callInitMain<TestObject>();                                                         \
        QtApplication application(argc, argv);                                                               \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                     \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
