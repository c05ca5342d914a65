/*
 * Builds one object per table row through a factory and checks that its object name and its
 * meta-object's class name both equal the row's name, which is thus label and expected value in
 * one. Each factory is handed a fresh widget to use as owner, and the test deletes what the
 * factory returns. The application object already exists when the tests run, so it is checked in
 * place.
 */
#include "app/QtApplication.h"
#include "dialogs/QtDialog.h"
#include "dialogs/QtDialogAbout.h"
#include "dialogs/QtDialogSetting.h"
#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "render/QtAnimationTimer.h"
#include "render/QtGeometrySquare.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainAnimation.h"
#include "render/QtRainRenderer.h"
#include "render/QtRainWindow.h"
#include "render/QtRenderScale.h"
#include "render/QtSorvex.h"
#include "saver/MainWindow.h"
#include "saver/Preview.h"
#include "tests/support/TestMain.h"
#include "tests/support/Wine.h"
#include "widgets/QtDialogFileOpen.h"
#include "widgets/QtPushButtonColor.h"
#include "widgets/QtPushButtonFont.h"
#include "widgets/QtWidgetLabelFile.h"

#include <QtTest>

#include <functional>
#include <memory>

using Factory = std::function<QObject *(QWidget *owner)>;
// Lets a factory be stored as a cell of the test table.
Q_DECLARE_METATYPE(Factory)

// Every object of the program is found by its class name (findChild, the
// tests' own drivers, a debugger's object tree): each one names itself so,
// and its meta-object answers to the same name.
class tst_ObjectNames : public QObject
{
    Q_OBJECT

private slots:
    void namedAfterItsClass_data();
    void namedAfterItsClass();
    void applicationObject();
};

void tst_ObjectNames::namedAfterItsClass_data()
{
    QTest::addColumn<Factory>("make");

    // Taking a Factory turns each lambda into the column's exact type; a lambda streamed directly
    // would not match it. The name must be spelled exactly as the class is.
    const auto row = [](const char *name, Factory make) { QTest::newRow(name) << make; };
    row("QtSorvex", [](QWidget *owner) { return new QtSorvex(owner, {}); });
    // Only the square is returned and deleted by the test; the view is left to the owner it was
    // given.
    row("QtGeometrySquare", [](QWidget *owner) {
        // The square belongs to a view, whose own square it stands beside.
        return new QtGeometrySquare(new QtSorvex(owner, {}));
    });
    row("QtOpenGLShaderProgram", [](QWidget *owner) { return new QtOpenGLShaderProgram(owner); });
    row("QtRainRenderer", [](QWidget *owner) { return new QtRainRenderer(new QtSorvex(owner, {})); });
    row("QtRenderScale", [](QWidget *owner) { return new QtRenderScale(owner); });
    row("QtAnimationTimer", [](QWidget *owner) { return new QtAnimationTimer(new QtSorvex(owner, {})); });
    row("QtRainAnimation", [](QWidget *owner) { return new QtRainAnimation(new QtSorvex(owner, {})); });
    // No owner is passed here, so the test's own pointer is what frees the window.
    row("QtRainWindow", [](QWidget *) { return new QtRainWindow; });
    row("MainWindow", [](QWidget *owner) { return new MainWindow(owner); });
    // Asking for winId() makes Qt create the native window, although the owner is never shown.
    row("Preview", [](QWidget *owner) {
        // A window of the test's own stands in for the host's pane.
        return new Preview(platform::NativeWindow(owner->winId()), owner);
    });
    row("QtDialog", [](QWidget *owner) { return new QtDialog(owner); });
    row("QtDialogSetting", [](QWidget *owner) { return new QtDialogSetting(owner); });
    row("QtDialogAbout", [](QWidget *owner) { return new QtDialogAbout(owner); });
    row("QtLabelHttp", [](QWidget *owner) {
        return new QtLabelHttp(QStringLiteral("https://example.org/"), QStringLiteral("Example"), owner);
    });
    row("QtFrameSeparator", [](QWidget *owner) { return new QtFrameSeparator(owner); });
    row("QtPushButtonColor", [](QWidget *owner) { return new QtPushButtonColor(Qt::green, owner); });
    row("QtPushButtonFont", [](QWidget *owner) { return new QtPushButtonFont(QFont(), owner); });
    row("QtWidgetLabelFile", [](QWidget *owner) { return new QtWidgetLabelFile(QStringLiteral("Image"), owner); });
    row("QtDialogFileOpen", [](QWidget *owner) { return new QtDialogFileOpen(owner); });
}

void tst_ObjectNames::namedAfterItsClass()
{
    QFETCH(Factory, make);
    // The tag is wrapped in a QByteArray so that its text is compared, not its address. The skip
    // comes before the factory is called and leaves out this row only.
    if (QByteArray(QTest::currentDataTag()) == "QtPushButtonFont" && Wine::running())
        QSKIP("the toolkit's font dialog crashes under Wine");
    // Must stay declared above object, as locals are destroyed in reverse order. Were the owner to
    // go first, it would delete its children and object would delete them again.
    QWidget owner;
    // Deleted before its owner: a part of a view goes while the view exists.
    const std::unique_ptr<QObject> object(make(&owner));
    const QString className = QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(object->objectName(), className);
    // Catches a class without Q_OBJECT, whose meta-object would answer with the name of its base
    // class.
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
}

void tst_ObjectNames::applicationObject()
{
    QCOMPARE(qtApp()->objectName(), QStringLiteral("QtApplication"));
    QCOMPARE(QString::fromLatin1(qtApp()->metaObject()->className()), QStringLiteral("QtApplication"));
}

// The tests need a running QtApplication, both for qtApp() and for the widgets, so a main without
// a GUI would not do.
KELVANE_TEST_MAIN(tst_ObjectNames)
#include "tst_objectnames.moc"
