#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QStringList>

// An X server of a test's own, beside the one the test runs on, for what
// that one cannot do (no GLX, screens switched through RandR, a nested
// server under a window manager), and of the benchmark's runs.
class PrivateDisplay
{
public:
    enum Glx { WithGlx, WithoutGlx };

    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Starts server with its arguments and waits until it takes clients.
    bool start(const QString &server, const QStringList &arguments);
    // An Xvfb of one screen of size, with or without the X server's OpenGL
    // (without it, and with no EGL driver either, no OpenGL context can be
    // made).
    bool startXvfb(const QSize &size, Glx glx);
    // An Xephyr on the display the test runs on, whose screens of the given
    // sizes the toolkit sees side by side as separate screens (Xinerama,
    // without RandR).
    bool startXephyr(const QList<QSize> &screens);
    // As in DISPLAY, ":N".
    QByteArray display() const;
    // The test's environment with DISPLAY naming this server.
    QProcessEnvironment environment() const;
    // The server's process, for what the system reports about it.
    qint64 processId() const;
    // Runs an X client program (xdotool, xrandr) on this server; true when
    // it ends with exit code 0. Its standard output is dropped.
    bool run(const QString &program, const QStringList &arguments) const;

private:
    QProcess m_server;
    QByteArray m_display;
};
