/*
 * Runs Openbox as a TestProcess with its output dropped. start() first waits for the process, then
 * polls the root window until _NET_SUPPORTING_WM_CHECK appears, because a running process may not
 * manage windows yet.
 */
#include "tests/support/WindowManager.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

WindowManager::WindowManager(const QProcessEnvironment &environment)
    : m_openbox(QStringLiteral("openbox"))
{
    m_openbox.environment() = environment;
    m_openbox.setOutput(TestProcess::Dropped, TestProcess::Dropped);
}

bool WindowManager::start(const XcbClient &client, const QStringList &arguments)
{
    return m_openbox.start(QStringList{ QStringLiteral("--sm-disable") } + arguments)
        && QTest::qWaitFor([&] { return client.hasProperty(client.root(), "_NET_SUPPORTING_WM_CHECK"); },
                           TimeLimit::helperProgram());
}
