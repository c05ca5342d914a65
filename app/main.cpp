#include "app/QtApplication.h"
#include "app/QtCommandLine.h"
#include "app/QtLog.h"
#include "dialogs/QtDialogSetting.h"
#include "platform/PlatformProgram.h"
#include "platform/PlatformShutdown.h"
#include "platform/PlatformWindow.h"
#include "render/QtScreenPlace.h"
#include "render/QtSorvex.h"
#include "saver/MainWindow.h"
#include "saver/Preview.h"

#include <QFileInfo>
#include <QSharedPointer>
#include <QVector>

#include <cstdio>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments += QString::fromLocal8Bit(argv[k]);
    return arguments;
}

// Whether the toolkit will look for an X display: the platform it takes
// when none is named, or xcb named.
bool wantsX11(const QStringList &arguments)
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    return !arguments.contains(QLatin1String("-platform"))
        && (chosen.isEmpty() || chosen.startsWith(QLatin1String("xcb")));
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList given = argumentsOf(argc, argv);
    const QString program = given.isEmpty() ? QStringLiteral("kelvane") : QFileInfo(given.first()).fileName();
    // Every program of a Unix system answers these; the Windows rule (only
    // the second character counts) would open the settings dialog instead.
    if (platform::answersUnixQuestions) {
        switch (QtCommandLine::question(given)) {
        case QtCommandLine::Question::Usage:
            std::fputs(qUtf8Printable(QtCommandLine::usage(program)), stdout);
            return 0;
        case QtCommandLine::Question::Version:
            std::printf("%s %s\n", qUtf8Printable(program), KELVANE_VERSION);
            return 0;
        case QtCommandLine::Question::None:
            break;
        }
    }
    // The toolkit would abort, blaming its own installation.
    if (wantsX11(given) && platform::desktopWindow() == 0) {
        const QString display = qEnvironmentVariable("DISPLAY");
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(program),
                     display.isEmpty() ? "no display to draw on: DISPLAY is not set"
                                       : qUtf8Printable(QStringLiteral("cannot open display '%1'").arg(display)));
        return QtCommandLine::noDisplay;
    }

    QtApplication application(argc, argv);
    const platform::ShutdownRequests shutdownRequests([] { QCoreApplication::quit(); });
    QStringList arguments = QCoreApplication::arguments();

    QVector<QSharedPointer<MainWindow>> mainWindows;
    std::unique_ptr<platform::FocusLoss> focusLoss;
    std::unique_ptr<Preview> preview;
    std::unique_ptr<QtDialogSetting> dialogSetting;

    const QtCommandLine::Mode mode = QtCommandLine::mode(arguments);
    // No screen: neither the saver nor the preview could show anything,
    // and nothing the user does could end the saver.
    if (mode != QtCommandLine::Mode::Settings && QGuiApplication::screens().isEmpty())
        return 0;
    // Whether OpenGL can draw the picture is decided before any rain view
    // is made (the preview decides once it has its host): a view made where
    // it cannot could crash the toolkit. The windows are black then, and the
    // log says why.
    switch (mode) {
    case QtCommandLine::Mode::FullScreen: {
        QString whyNot;
        const bool withPicture = QtSorvex::canDraw(&whyNot);
        if (!withPicture)
            QtLog::write(whyNot);
        mainWindows = MainWindow::coverScreens(withPicture);
        focusLoss = MainWindow::endOnFocusLoss(mainWindows);
        break;
    }
    case QtCommandLine::Mode::Preview: {
        // A daemon's adapter passes its own settings, every one: they, not
        // the stored ones, apply in its window.
        const QVariantMap given = QtCommandLine::previewSettings(arguments);
        if (!given.isEmpty()) {
            QStringList problems;
            application.setRainSettings(QtApplication::rainSettingsFrom(given, &problems));
            for (const QString &problem : qAsConst(problems))
                QtLog::write(problem);
        }
        preview.reset(new Preview(QtCommandLine::hostWindow(arguments), nullptr));
        // The adapter says where its window lies among the monitors; a
        // preview of the display settings shows the whole flight.
        if (given.contains(QtScreenPlace::key)) {
            const std::optional<QtScreenPlace> place = QtScreenPlace::fromText(given.value(QtScreenPlace::key).toString());
            if (place)
                preview->setScreenPlace(*place);
            else
                QtLog::write(QStringLiteral("%1: not a place among the screens, '%2'; the whole picture is shown")
                                 .arg(QtScreenPlace::key, given.value(QtScreenPlace::key).toString()));
        }
        // A daemon's adapter asks for the frames a second in a corner.
        preview->setShowFrameRate(given.value(QtRainSettings::showFrameRateKey) == QtRainSettings::flagText(true));
        preview->show();
        break;
    }
    case QtCommandLine::Mode::Settings:
        dialogSetting.reset(new QtDialogSetting(nullptr));
        dialogSetting->show();
        break;
    }

    const int result = application.exec();

    // The settings dialog stores the flag when it goes, so it must go while
    // the application object still exists.
    focusLoss.reset();
    mainWindows.clear();
    dialogSetting.reset();
    preview.reset();
    arguments.clear();
    return result;
}
