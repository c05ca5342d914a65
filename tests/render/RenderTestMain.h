#pragma once

#include "app/QtApplication.h"

#include <QtTest>

// Like QTEST_MAIN, with the program's own application object: the shader
// loader writes its log through it.
#define KELVANE_RENDER_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QtApplication application(argc, argv);                                                               \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
