#include "app/QtApplication.h"
#include "app/QtCommandLine.h"
#include "dialogs/QtDialogSetting.h"
#include "platform/PlatformShutdown.h"
#include "render/QtSorvex.h"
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
    case QtCommandLine::Mode::FullScreen:
        mainWindows = MainWindow::coverScreens(QtSorvex::canDraw());
        focusLoss = MainWindow::endOnFocusLoss(mainWindows);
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
    focusLoss.reset();
    mainWindows.clear();
    dialogSetting.reset();
    preview.reset();
    arguments.clear();
    return result;
}
