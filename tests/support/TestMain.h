#pragma once

#include "app/QtApplication.h"

#include <QtTest>

// Like QTEST_MAIN, with the program's own application object: the shader
// loader writes its log through it, and the windows and dialogs read the
// setting from it. setUp runs before the application exists, for
// environment the toolkit reads at start-up.
#define KELVANE_TEST_MAIN_WITH(TestObject, setUp)                                                            \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        setUp;                                                                                               \
        QtApplication application(argc, argv);                                                               \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#define KELVANE_TEST_MAIN(TestObject) KELVANE_TEST_MAIN_WITH(TestObject, (void)0)
