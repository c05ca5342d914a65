/*
 * Runs an X server as a child process and hands out what clients need to reach it. The three start
 * methods all end in startServer, which reads the display number from the server's standard output
 * into m_display. display(), environment() and run() build on that, so they are of use only after
 * a start that returned true. startXvfb also leaves its OpenGL choice in m_openGL, which
 * environment() reads later.
 */
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TimeLimit.h"

namespace {

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

PrivateDisplay::PrivateDisplay() = default;

PrivateDisplay::~PrivateDisplay() = default;

bool PrivateDisplay::start(const QString &server, const QStringList &arguments)
{
    // With -displayfd the server picks a free display number itself and writes it to the given
    // descriptor; 1 is its standard output, where startServer reads.
    return startServer(server, QStringList{ QStringLiteral("-displayfd"), QStringLiteral("1") } + arguments);
}

bool PrivateDisplay::startXvfb(const QSize &size, OpenGL openGL)
{
    m_openGL = openGL;
    QStringList arguments{ sizeText(size) };
    if (openGL == WithoutOpenGL)
        arguments << QStringLiteral("--no-glx");
    // No -displayfd here: this program has to print its display number unasked, as startServer
    // waits for that line all the same.
    return startServer(QStringLiteral(KELVANE_XVFB), arguments);
}

bool PrivateDisplay::startServer(const QString &program, const QStringList &arguments)
{
    m_server.reset(new TestProcess(program));
    m_server->setOutput(TestProcess::Kept, TestProcess::Dropped);
    if (!m_server->start(arguments))
        return false;
    // Trimming takes off the line end, so "5\n" makes the display ":5". Nothing left after
    // trimming counts as a failed start.
    const QByteArray number = m_server->readLine(TimeLimit::helperProgram()).trimmed();
    m_display = ':' + number;
    return !number.isEmpty();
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
    // 0 as long as no server has been started.
    return m_server ? m_server->processId() : 0;
}

QProcessEnvironment PrivateDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    // Without GLX the toolkit falls back to EGL, which Mesa offers without
    // the X server's help; with no EGL driver to load (a file that cannot
    // exist), nothing is left.
    if (m_openGL == WithoutOpenGL)
        environment.insert(QStringLiteral("__EGL_VENDOR_LIBRARY_FILENAMES"), QStringLiteral("/dev/null/none.json"));
    return environment;
}

bool PrivateDisplay::run(const QString &program, const QStringList &arguments) const
{
    TestProcess process(program);
    process.environment() = environment();
    process.setOutput(TestProcess::Dropped, TestProcess::Forwarded);
    return process.run(arguments, TimeLimit::helperProgram()) == 0;
}
