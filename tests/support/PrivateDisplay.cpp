#include "tests/support/PrivateDisplay.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

PrivateDisplay::PrivateDisplay() = default;

PrivateDisplay::~PrivateDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(TimeLimit::helperProgram()))
        m_server.kill();
    m_server.waitForFinished();
}

bool PrivateDisplay::start(const QString &server, const QStringList &arguments)
{
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(server, QStringList{ "-displayfd", "1" } + arguments);
    // The server writes its display number once it takes clients.
    if (!m_server.waitForStarted()
        || !QTest::qWaitFor([this] { return m_server.canReadLine(); }, TimeLimit::helperProgram()))
        return false;
    m_display = ':' + m_server.readLine().trimmed();
    return true;
}

QByteArray PrivateDisplay::display() const
{
    return m_display;
}

qint64 PrivateDisplay::processId() const
{
    return m_server.processId();
}

QProcessEnvironment PrivateDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    return environment;
}

bool PrivateDisplay::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(TimeLimit::helperProgram()) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}
