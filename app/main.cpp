#include "app/QtApplication.h"
#include "app/QtCommandLine.h"
#include "dialogs/QtDialogSetting.h"
#include "platform/PlatformShutdown.h"
#include "saver/MainWindow.h"
#include "saver/Preview.h"

#include <QSharedPointer>
#include <QVector>

#include <memory>

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const platform::ShutdownRequests shutdownRequests([] { QCoreApplication::quit(); });
    QStringList arguments = QCoreApplication::arguments();

    QVector<QSharedPointer<MainWindow>> mainWindows;
    std::unique_ptr<Preview> preview;
    std::unique_ptr<QtDialogSetting> dialogSetting;

    switch (QtCommandLine::mode(arguments)) {
    case QtCommandLine::Mode::FullScreen:
        mainWindows = MainWindow::coverScreens();
        // No screen to cover: nothing would be shown, and nothing the user
        // does could end the saver.
        if (mainWindows.isEmpty())
            return 0;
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
