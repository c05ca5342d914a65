/*
 * Wraps QProcess for tests, with each wait bounded. The environment and output choices are held
 * here and applied by start(), so changes made later reach only the next start. Kept output is
 * drained from QProcess into m_output and m_error, which grow until the next start;
 * standardOutput() and readLine() share m_output, so neither takes data from the other.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

// Covers forwarding only. A dropped channel counts as separate here and is sent to the null device
// by start().
QProcess::ProcessChannelMode channelMode(bool outputForwarded, bool errorForwarded)
{
    if (outputForwarded && errorForwarded)
        return QProcess::ForwardedChannels;
    if (outputForwarded)
        return QProcess::ForwardedOutputChannel;
    return errorForwarded ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels;
}

} // namespace

QString TestProcess::binary()
{
    return qEnvironmentVariable("KELVANE_BINARY");
}

QString TestProcess::besideBinary(const QString &fileName)
{
    return QFileInfo(binary()).absolutePath() + QLatin1Char('/') + fileName;
}

TestProcess::TestProcess(const QString &program)
    : m_program(program)
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    // Runs while QProcess handles the end of the child, for example inside waitForFinished(). The
    // code of a crashed process has no meaning, so -1 replaces it.
    QObject::connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                     [this](int code, QProcess::ExitStatus status) {
                         m_exitCode = status == QProcess::NormalExit ? code : -1;
                     });
}

TestProcess::~TestProcess()
{
    stop();
}

QProcessEnvironment &TestProcess::environment()
{
    return m_environment;
}

void TestProcess::setWorkingDirectory(const QString &directory)
{
    m_process.setWorkingDirectory(directory);
}

void TestProcess::setOutput(Output standardOutput, Output standardError)
{
    m_standardOutput = standardOutput;
    m_standardError = standardError;
}

bool TestProcess::start(const QStringList &arguments)
{
    // Clears what an earlier run left, so that one object can be started again.
    m_exitCode = -1;
    m_output.clear();
    m_lineStart = 0;
    m_error.clear();
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(channelMode(m_standardOutput == Forwarded, m_standardError == Forwarded));
    // An empty name undoes a drop of an earlier start.
    m_process.setStandardOutputFile(m_standardOutput == Dropped ? QProcess::nullDevice() : QString());
    m_process.setStandardErrorFile(m_standardError == Dropped ? QProcess::nullDevice() : QString());
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(TimeLimit::start());
}

int TestProcess::run(const QStringList &arguments, int timeout)
{
    if (!start(arguments))
        return -1;
    if (!waitForExit(timeout)) {
        // The result stays -1 even if the program answers the stop with a normal exit code of 0.
        stop();
        return -1;
    }
    return exitCode();
}

bool TestProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 TestProcess::processId() const
{
    return m_process.processId();
}

bool TestProcess::waitForExit(int timeout)
{
    // waitForFinished() returns false for a process that has already ended, so that case is
    // answered first.
    return !isRunning() || m_process.waitForFinished(timeout);
}

int TestProcess::exitCode() const
{
    return isRunning() ? -1 : m_exitCode;
}

void TestProcess::write(const QByteArray &data)
{
    m_process.write(data);
}

void TestProcess::terminate()
{
    m_process.terminate();
}

void TestProcess::stop()
{
    if (!isRunning())
        return;
    m_process.terminate();
    if (m_process.waitForFinished(TimeLimit::endAfterSignal()))
        return;
    m_process.kill();
    m_process.waitForFinished(TimeLimit::end());
}

QByteArray TestProcess::standardOutput()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

// With "a\r\nb\n" in m_output, the first call finds the LF at 2, returns "a" and moves m_lineStart
// to 3; the second finds it at 4 and returns "b". Text after the last LF is not given until its
// own LF arrives.
QByteArray TestProcess::readLine(int timeout)
{
    // One deadline covers the whole loop, so output that trickles in without a line end cannot
    // extend the wait.
    const QDeadlineTimer deadline(timeout);
    // waitForReadyRead() watches only the current read channel, and waiting for standard error
    // selects the other one.
    m_process.setReadChannel(QProcess::StandardOutput);
    int end = standardOutput().indexOf('\n', m_lineStart);
    while (end < 0) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            return QByteArray();
        end = standardOutput().indexOf('\n', m_lineStart);
    }
    QByteArray line = m_output.mid(m_lineStart, end - m_lineStart);
    m_lineStart = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QByteArray TestProcess::standardError()
{
    // What the program has written may still wait in the pipe, unseen by
    // the event loop; a test that counts lines counts it too.
    if (m_standardError == Kept) {
        m_process.setReadChannel(QProcess::StandardError);
        while (m_process.waitForReadyRead(0))
            takeStandardError();
    }
    takeStandardError();
    return m_error;
}

bool TestProcess::waitForStandardError(int timeout)
{
    m_process.setReadChannel(QProcess::StandardError);
    const bool more = m_process.waitForReadyRead(timeout);
    takeStandardError();
    return more;
}

void TestProcess::takeStandardError()
{
    m_error += m_process.readAllStandardError();
}
