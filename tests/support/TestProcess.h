#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A child process of a test: the built program started as a host or a user
// starts it, or any other program a test runs (a helper, an X server, a
// tool). It starts with arguments, in the test's environment plus the
// test's own variables, its output passed on, dropped or kept for the test
// to read, and its end is awaited within a bound. One that still runs when
// this goes is stopped.
class TestProcess
{
public:
    enum Output { Forwarded, Dropped, Kept };

    // The built program, as KELVANE_BINARY names it.
    static QString binary();
    // A file built beside it, such as kelvane-hack.
    static QString besideBinary(const QString &fileName);

    explicit TestProcess(const QString &program = binary());
    ~TestProcess();
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    // What the program starts with: the test's own environment until the
    // test changes it.
    QProcessEnvironment &environment();
    void setWorkingDirectory(const QString &directory);
    // Forwarded to the test's own by default.
    void setOutput(Output standardOutput, Output standardError);

    // True once it runs.
    bool start(const QStringList &arguments = QStringList());
    // Starts it and waits for its end within timeout milliseconds: the code
    // it exited with; -1 when it did not start, crashed, or did not end in
    // time (then it is stopped).
    int run(const QStringList &arguments, int timeout);
    bool isRunning() const;
    qint64 processId() const;

    // True once it has ended, however, within timeout milliseconds.
    bool waitForExit(int timeout);
    // The code it exited with by itself; -1 while it runs and when it did
    // not exit (it crashed, a signal ended it, it never started).
    int exitCode() const;

    // Asks it to end, as a daemon does: SIGTERM (on Windows a close request
    // to its windows).
    void terminate();
    // Asks it to end and kills it when it has not ended after the bound for
    // that: for a test's cleanup, where how it ends is not what is tested.
    void stop();

    // Writes data to its standard input.
    void write(const QByteArray &data);

    // All it has written so far, where that output is Kept.
    QByteArray standardOutput();
    // The next line of its standard output (Kept) that this has not given
    // yet, without its end (LF, or CR LF as a Windows program writes it);
    // waits up to timeout milliseconds for it. Null when none comes.
    QByteArray readLine(int timeout);
    QByteArray standardError();
    // True when it writes more to its standard error within timeout
    // milliseconds, false when it ends or stays silent.
    bool waitForStandardError(int timeout);

private:
    void takeStandardError();

    QProcess m_process;
    QString m_program;
    QProcessEnvironment m_environment;
    Output m_standardOutput = Forwarded;
    Output m_standardError = Forwarded;
    int m_exitCode = -1;
    QByteArray m_output;
    // Where the first line not yet given by readLine starts in m_output.
    int m_lineStart = 0;
    QByteArray m_error;
};
