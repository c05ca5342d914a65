#include "app/QtApplication.h"
#include "app/QtCommandLine.h"
#include "dialogs/QtDialogSetting.h"
#include "platform/PlatformShutdown.h"
#include "saver/MainWindow.h"
#include "saver/Preview.h"

#include <QScreen>
#include <QSharedPointer>
#include <QVector>

#include <memory>

namespace {

void showFullScreen(QVector<QSharedPointer<MainWindow>> &mainWindows)
{
    QList<QScreen *> screens = QGuiApplication::screens();
    mainWindows.resize(screens.size());
    // All windows are placed before any is shown, so that each goes
    // full-screen on the screen that holds its position.
    for (int i = 0; i < screens.size(); ++i) {
        QSharedPointer<MainWindow> window(new MainWindow(nullptr));
        window->move(QtCommandLine::screenCentre(screens.at(i)->geometry()));
        mainWindows[i] = window;
    }
    for (int i = 0; i < mainWindows.size(); ++i) {
        // Where no window manager runs (X11), nothing acts on the full-screen
        // state: the window covers its screen by itself from the start.
        mainWindows.at(i)->setGeometry(screens.at(i)->geometry());
        mainWindows.at(i)->showFullScreen();
    }
    screens.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const platform::ShutdownRequests shutdownRequests([] { QCoreApplication::quit(); });
    QStringList arguments = QCoreApplication::arguments();

    QVector<QSharedPointer<MainWindow>> mainWindows;
    std::unique_ptr<Preview> preview;
    std::unique_ptr<QtDialogSetting> dialogSetting;

    const QtCommandLine::Mode mode = QtCommandLine::mode(arguments);
    // No screen: neither the saver nor the preview could show anything,
    // and nothing the user does could end the saver.
    if (mode != QtCommandLine::Mode::Settings && QGuiApplication::screens().isEmpty())
        return 0;
    switch (mode) {
    case QtCommandLine::Mode::FullScreen:
        showFullScreen(mainWindows);
        break;
    case QtCommandLine::Mode::Preview:
        preview.reset(new Preview(QtCommandLine::hostWindow(arguments), nullptr));
        preview->show();
        break;
    case QtCommandLine::Mode::Settings:
        dialogSetting.reset(new QtDialogSetting(nullptr));
        dialogSetting->show();
        break;
    }

    const int result = application.exec();

    // The settings dialog stores the flag when it goes, so it must go while
    // the application object still exists.
    mainWindows.clear();
    dialogSetting.reset();
    preview.reset();
    arguments.clear();
    return result;
}
