#pragma once

#include "tests/support/TestProcess.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>

#include <memory>

// An X server of a test's own, beside the one the test runs on, for what
// that one cannot do (no OpenGL, screens switched through RandR, a nested
// server under a window manager), and of the benchmark's runs.
class PrivateDisplay
{
public:
    enum OpenGL { WithOpenGL, WithoutOpenGL };

    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Starts an X server with its arguments and waits until it takes
    // clients.
    bool start(const QString &server, const QStringList &arguments);
    // The tests' Xvfb (tests/xvfb) of one screen of size. Without OpenGL it
    // has no GLX, and the programs started in environment() find no EGL
    // driver either: no OpenGL context can be made.
    bool startXvfb(const QSize &size, OpenGL openGL);
    // An Xephyr on the display the test runs on, whose screens of the given
    // sizes the toolkit sees side by side as separate screens (Xinerama,
    // without RandR).
    bool startXephyr(const QList<QSize> &screens);
    // As in DISPLAY, ":N".
    QByteArray display() const;
    // The test's environment with DISPLAY naming this server, for a program
    // run on it.
    QProcessEnvironment environment() const;
    // The server's process, for what the system reports about it.
    qint64 processId() const;
    // Runs an X client program (xdotool, xrandr) on this server; true when
    // it ends with exit code 0. Its standard output is dropped.
    bool run(const QString &program, const QStringList &arguments) const;

private:
    // Starts program, which writes the display number on its standard
    // output once the server takes clients, and waits for that.
    bool startServer(const QString &program, const QStringList &arguments);

    std::unique_ptr<TestProcess> m_server;
    QByteArray m_display;
    OpenGL m_openGL = WithOpenGL;
};
