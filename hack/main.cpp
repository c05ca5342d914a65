// kelvane-hack: runs Kelvane's preview mode inside the window that an X11
// screensaver daemon names, following the conventions of screensaver hacks.
#include "app/QtApplication.h"
#include "hack/QtHackCommandLine.h"
#include "platform/PlatformSettings.h"
#include "platform/PlatformWindow.h"
#include "render/QtScreenPlace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRect>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "kelvane-hack: %s\n", qUtf8Printable(message));
    return 2;
}

// The main program lies beside the adapter in the build tree, and at the same
// relative place from the adapter's directory wherever the package is
// installed or unpacked.
QByteArray kelvaneProgram()
{
    const QString directory = QCoreApplication::applicationDirPath();
    for (const QString &candidate : { QStringLiteral("kelvane"), QStringLiteral(KELVANE_PROGRAM_FROM_HACK) }) {
        const QFileInfo program(directory + QLatin1Char('/') + candidate);
        if (program.isFile() && program.isExecutable())
            return QFile::encodeName(program.absoluteFilePath());
    }
    return QByteArrayLiteral("kelvane");
}

} // namespace

int main(int argc, char *argv[])
{
    // The host-window check runs on an event-loop thread, even when it only asks once.
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString environmentWindow = qEnvironmentVariableIsSet("XSCREENSAVER_WINDOW")
        ? qEnvironmentVariable("XSCREENSAVER_WINDOW")
        : QString();

    const QtHackCommandLine::Result result = QtHackCommandLine::parse(arguments, environmentWindow);
    if (result.target == QtHackCommandLine::Target::Error)
        return fail(result.error);
    if (result.target == QtHackCommandLine::Target::Help) {
        // The settings and the log are those of the program that draws,
        // named after it.
        const QString name = QtApplication::applicationNameFor(QFileInfo(QFile::decodeName(kelvaneProgram())).fileName());
        std::fputs(qUtf8Printable(QtHackCommandLine::usage(platform::settingsLocation(name), platform::logLocation(name))),
                   stdout);
        return 0;
    }

    // The root window is there on every display that can be opened.
    const platform::NativeWindow desktop = platform::desktopWindow();
    if (desktop == 0)
        return fail(qEnvironmentVariableIsEmpty("DISPLAY")
                        ? QStringLiteral("no display to draw on: DISPLAY is not set")
                        : QStringLiteral("cannot open display '%1'").arg(qEnvironmentVariable("DISPLAY")));
    const platform::NativeWindow window =
        result.target == QtHackCommandLine::Target::Root ? desktop : result.window;
    if (platform::HostWindow(window).clientSize().width == 0)
        return fail(QStringLiteral("no window 0x%1 on display '%2'")
                        .arg(quint64(window), 0, 16)
                        .arg(qEnvironmentVariable("DISPLAY")));

    // Where the window lies among the monitors: a daemon starts one adapter
    // for each, and the Screens setting decides what each draws of it.
    platform::DesktopPlace desktopPlace;
    QStringList picture = result.picture;
    if (platform::desktopPlace(window, &desktopPlace)) {
        QVector<QRect> monitors;
        for (const platform::WindowRect &monitor : desktopPlace.monitors)
            monitors += QRect(monitor.x, monitor.y, monitor.width, monitor.height);
        const platform::WindowRect &own = desktopPlace.window;
        const QtScreenPlace place =
            QtScreenPlace::ofWindow(QRect(own.x, own.y, own.width, own.height), monitors);
        picture << QtScreenPlace::key + QLatin1Char('=') + place.text();
    }

    // The daemon's signals then reach the program that draws.
    const QByteArray program = kelvaneProgram();
    const QByteArray handle = QByteArray::number(quint64(window));
    // The picture's settings follow the window, as "Key=value".
    QByteArrayList texts = { program, QByteArrayLiteral("/p"), handle };
    for (const QString &setting : qAsConst(picture))
        texts << QFile::encodeName(setting);
    std::vector<char *> programArguments;
    for (QByteArray &text : texts)
        programArguments.push_back(text.data());
    programArguments.push_back(nullptr);
    ::execvp(program.constData(), programArguments.data());
    std::fprintf(stderr, "kelvane-hack: cannot start %s: %s\n", program.constData(), std::strerror(errno));
    return 1;
}
