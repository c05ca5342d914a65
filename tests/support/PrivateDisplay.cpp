#include "tests/support/PrivateDisplay.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

namespace {

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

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

bool PrivateDisplay::startXvfb(const QSize &size, Glx glx)
{
    return start(QStringLiteral("Xvfb"),
                 { QStringLiteral("-screen"), QStringLiteral("0"), sizeText(size) + QStringLiteral("x24"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                   glx == WithGlx ? QStringLiteral("+extension") : QStringLiteral("-extension"),
                   QStringLiteral("GLX") });
}

bool PrivateDisplay::startXephyr(const QList<QSize> &screens)
{
    QStringList arguments{ QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("+xinerama"),
                           QStringLiteral("-extension"), QStringLiteral("RANDR") };
    for (const QSize &screen : screens)
        arguments << QStringLiteral("-screen") << sizeText(screen);
    return start(QStringLiteral("Xephyr"), arguments);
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
