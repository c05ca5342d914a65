#pragma once

#include "tests/support/TestProcess.h"

#include <QProcessEnvironment>
#include <QStringList>

class XcbClient;

// Openbox, for the tests that need a window manager, on the display that
// its environment names; stopped when this goes.
class WindowManager
{
public:
    explicit WindowManager(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // True once it has announced itself on client's root window, ready.
    bool start(const XcbClient &client, const QStringList &arguments = QStringList());

private:
    TestProcess m_openbox;
};
