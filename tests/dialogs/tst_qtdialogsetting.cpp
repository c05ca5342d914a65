#include "app/QtApplication.h"
#include "dialogs/QtDialogAbout.h"
#include "dialogs/QtDialogSetting.h"
#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "platform/PlatformSettings.h"
#include "render/QtSorvex.h"
#include "tests/support/DialogChecks.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QFormLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

#ifdef Q_OS_WIN
#include "tests/support/Registry.h"
#endif

// Runs under the real application object, so the dialog reads and writes the
// real settings of this test program: a file in the private config directory,
// or on Windows the registry of the private Wine prefix.
class tst_QtDialogSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void uncheckedWhenNothingStored();
    void checkedFromStoredTrue();
    void rowsAndTexts();
    void buttons();
    void settingBoxInCodeLeavesFlag();
    void threeClicksThenCloseStoresThirdState();
    void closingUntouchedKeepsWhatTheStoreHolds();
    void closingKeepsWhatChangedElsewhere();
#ifndef Q_OS_WIN
    void failedSaveIsToldOnceAndTheDialogStays();
#endif
    void fixedSize();
    void aboutTwiceCreatesAndDeletesTwo();
    void deletedWhileAboutOpen();

private:
    static QString settingsFile();
    static QByteArray storedText();
    static bool storeExists();
    static bool removeStore();
    static void store(bool manualClose);
    static void clickBox(QCheckBox *box);
    static QCheckBox *manualCloseBox(QWidget *dialog);
    static QPushButton *aboutButton(QWidget *dialog);
    static QPushButton *closeButton(QWidget *dialog);
};

QString tst_QtDialogSetting::settingsFile()
{
    return platform::settingsLocation(QCoreApplication::applicationName());
}

#ifdef Q_OS_WIN
// The key below HKEY_CURRENT_USER.
static QString settingsKey()
{
    return platform::settingsLocation(QCoreApplication::applicationName()).section(QLatin1Char('\\'), 1);
}

// The stored value as "ManualClose=<text>", read through Win32 itself.
QByteArray tst_QtDialogSetting::storedText()
{
    const Registry::Value value = Registry::value(settingsKey(), QStringLiteral("ManualClose"));
    return value.type == REG_SZ ? "ManualClose=" + value.text.toUtf8() : QByteArray();
}

bool tst_QtDialogSetting::storeExists()
{
    return Registry::keyExists(settingsKey());
}

bool tst_QtDialogSetting::removeStore()
{
    return Registry::deleteKey(settingsKey());
}
#else
QByteArray tst_QtDialogSetting::storedText()
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool tst_QtDialogSetting::storeExists()
{
    return QFile::exists(settingsFile());
}

bool tst_QtDialogSetting::removeStore()
{
    return QFile::remove(settingsFile());
}
#endif

// Stores the flag the way an earlier run would have, and loads it as a start would.
void tst_QtDialogSetting::store(bool manualClose)
{
    {
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("ManualClose"), manualClose);
    }
    qtApp()->loadSettings();
}

void tst_QtDialogSetting::clickBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

QCheckBox *tst_QtDialogSetting::manualCloseBox(QWidget *dialog)
{
    return dialog->findChild<QCheckBox *>(QStringLiteral("manualCloseCheckBox"));
}

QPushButton *tst_QtDialogSetting::aboutButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("aboutButton"));
}

QPushButton *tst_QtDialogSetting::closeButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
}

// Every test starts as a first run does: nothing stored, and the
// application object's default in memory.
void tst_QtDialogSetting::init()
{
#ifndef Q_OS_WIN
    // What a failed test of a store that takes nothing may have left.
    if (QFileInfo(settingsFile()).isDir())
        QVERIFY(QDir().rmdir(settingsFile()));
#endif
    if (storeExists())
        QVERIFY(removeStore());
    qtApp()->setManualClose(false);
    qtApp()->loadSettings();
}

void tst_QtDialogSetting::uncheckedWhenNothingStored()
{
    QVERIFY(!storeExists());
    QtDialogSetting dialog(nullptr);
    QCheckBox *box = manualCloseBox(&dialog);
    QVERIFY(box);
    QVERIFY(!box->isChecked());
}

void tst_QtDialogSetting::checkedFromStoredTrue()
{
    store(true);
    QtDialogSetting dialog(nullptr);
    QVERIFY(manualCloseBox(&dialog)->isChecked());
}

void tst_QtDialogSetting::rowsAndTexts()
{
    QtDialogSetting dialog(nullptr);
    QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    QCOMPARE(dialog.windowTitle(), QString());
    QVERIFY(!dialog.testAttribute(Qt::WA_DeleteOnClose));

    auto *sorvex = dialog.findChild<QtSorvex *>(QStringLiteral("preview"));
    QVERIFY(sorvex);
    QVERIFY(!sorvex->isWindow());
    QCOMPARE(sorvex->windowType(), Qt::Widget);

    auto *separator = dialog.findChild<QtFrameSeparator *>(QStringLiteral("separator"));
    QVERIFY(separator);

    QCheckBox *box = manualCloseBox(&dialog);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Manual close (ALT+F4)"));
    QVERIFY(!box->isTristate());

    auto *tune = dialog.findChild<QtLabelHttp *>(QStringLiteral("tuneLink"));
    QVERIFY(tune);
    QCOMPARE(tune->alignment(), Qt::AlignCenter);
    const QRegularExpression link(QStringLiteral("^<a href=\"(https://[^\"]+)\">(.*)</a>$"));
    const QRegularExpressionMatch match = link.match(tune->text());
    QVERIFY2(match.hasMatch(), qPrintable(tune->text()));
    QVERIFY(QUrl(match.captured(1)).isValid());
    QCOMPARE(match.captured(2), QString::fromUtf8("\u2669 \u266A Recommended tune \u266B \u266C"));

    auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttonBox);
    QCOMPARE(buttonBox->orientation(), Qt::Horizontal);

    // From top to bottom in this order, each across the whole form; the
    // picture's settings have labelled rows of their own among them.
    const auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    QVERIFY(form);
    QWidget *const rows[] = { sorvex, separator, box, tune, buttonBox };
    int previous = -1;
    for (QWidget *widget : rows) {
        QCOMPARE(widget->parentWidget(), &dialog);
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getWidgetPosition(widget, &row, &role);
        QCOMPARE(role, QFormLayout::SpanningRole);
        QVERIFY2(row > previous, widget->objectName().toLatin1().constData());
        previous = row;
    }
    QCOMPARE(form->rowCount(), previous + 1);
}

void tst_QtDialogSetting::buttons()
{
    QtDialogSetting dialog(nullptr);
    auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttonBox->buttons().size(), 2);
    QCOMPARE(buttonBox->standardButtons(), QDialogButtonBox::Close);

    QPushButton *about = aboutButton(&dialog);
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("About..."));
    QCOMPARE(about->parentWidget(), buttonBox);
    QCOMPARE(buttonBox->buttonRole(about), QDialogButtonBox::ActionRole);
    QCOMPARE(DialogChecks::iconImage(about->icon(), 16),
             DialogChecks::iconImage(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView), 16));

    QPushButton *close = closeButton(&dialog);
    QVERIFY(close);
    QCOMPARE(close, buttonBox->button(QDialogButtonBox::Close));
    QCOMPARE(buttonBox->buttonRole(close), QDialogButtonBox::RejectRole);
    QCOMPARE(close->text(), QDialogButtonBox(QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text());
    QCOMPARE(DialogChecks::iconImage(close->icon(), 16),
             DialogChecks::iconImage(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton), 16));

    // Only the buttons' own clicks are connected: the box's signals lead nowhere.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    emit buttonBox->rejected();
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void tst_QtDialogSetting::settingBoxInCodeLeavesFlag()
{
    store(true);
    QtDialogSetting dialog(nullptr);
    QCheckBox *box = manualCloseBox(&dialog);
    QVERIFY(box->isChecked());
    QCOMPARE(qtApp()->manualClose(), true);

    // Only clicks reach the application object, not changes of the state.
    box->setChecked(false);
    QCOMPARE(qtApp()->manualClose(), true);
    box->setChecked(true);
    qtApp()->setManualClose(false);
    box->toggle();
    box->toggle();
    QCOMPARE(qtApp()->manualClose(), false);
}

void tst_QtDialogSetting::threeClicksThenCloseStoresThirdState()
{
    store(false);
    const QByteArray before = storedText();
    QVERIFY(before.contains("ManualClose=false"));

    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCheckBox *box = manualCloseBox(dialog.get());
    const bool states[] = { true, false, true };
    for (const bool state : states) {
        clickBox(box);
        QCOMPARE(box->isChecked(), state);
        QCOMPARE(qtApp()->manualClose(), state);
    }
    QCOMPARE(storedText(), before);
    QTest::mouseClick(closeButton(dialog.get()), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Written when the dialog closes, so that a failure can still be told.
    const QByteArray closed = storedText();
    QVERIFY2(closed.contains("ManualClose=true"), closed.constData());

    dialog.reset();
    QCOMPARE(storedText(), closed);
}

// The user changed nothing: the store keeps what it holds, also what was
// written there while the dialog was open (by hand, or by another dialog).
void tst_QtDialogSetting::closingUntouchedKeepsWhatTheStoreHolds()
{
    store(true);
    {
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("ManualClose"), QStringLiteral("false"));
        settings.setValue(QStringLiteral("TailColor"), QStringLiteral("#ff0000"));
    }
    const QByteArray edited = storedText();

    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mouseClick(closeButton(dialog.get()), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    dialog.reset();
    QCOMPARE(storedText(), edited);
    const QSettings settings(settingsFile(), QSettings::NativeFormat);
    QCOMPARE(settings.value(QStringLiteral("TailColor")).toString(), QStringLiteral("#ff0000"));
    QCOMPARE(settings.value(QStringLiteral("ManualClose")).toString(), QStringLiteral("false"));
}

// Two dialogs on one store: each writes what its user changed, and keeps
// what the other wrote meanwhile.
void tst_QtDialogSetting::closingKeepsWhatChangedElsewhere()
{
    store(false);
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    clickBox(manualCloseBox(dialog.get()));
    // The other dialog closes first, with its speed.
    {
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("Speed"), QStringLiteral("4"));
    }
    QTest::mouseClick(closeButton(dialog.get()), Qt::LeftButton);
    dialog.reset();
    const QSettings settings(settingsFile(), QSettings::NativeFormat);
    QCOMPARE(settings.value(QStringLiteral("ManualClose")).toString(), QStringLiteral("true"));
    QCOMPARE(settings.value(QStringLiteral("Speed")).toString(), QStringLiteral("4"));
    QVERIFY(!settings.contains(QStringLiteral("FrameRate")));
}

#ifndef Q_OS_WIN
// A store that takes nothing (here a folder in the file's place, which no
// user may replace): the first close says so in the dialog and leaves it
// open with the user's choice; the next one closes.
void tst_QtDialogSetting::failedSaveIsToldOnceAndTheDialogStays()
{
    QVERIFY(QDir().mkpath(settingsFile()));
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *told = dialog->findChild<QLabel *>(QStringLiteral("saveFailureLabel"));
    QVERIFY(told);
    QVERIFY(!told->isVisible());
    QCheckBox *box = manualCloseBox(dialog.get());
    clickBox(box);

    QTest::mouseClick(closeButton(dialog.get()), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY(told->isVisible());
    QVERIFY2(told->text().contains(QLatin1String("could not be saved")), qPrintable(told->text()));
    QVERIFY(box->isChecked());
    QVERIFY(qtApp()->manualClose());
    // Inside the dialog, not cut off.
    QTRY_VERIFY(dialog->rect().contains(told->geometry()));

    // Escape is a close too.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    dialog.reset();
    QVERIFY(QFileInfo(settingsFile()).isDir());
    QVERIFY(QDir().rmdir(settingsFile()));
}
#endif

void tst_QtDialogSetting::fixedSize()
{
    QtDialogSetting dialog(nullptr);
    DialogChecks::fixedSize(dialog);
    if (QTest::currentTestFailed())
        return;

    // The dialog is built around the preview, which keeps its size: its own
    // preferred one, or, on a screen too small for that (this test's 640x480
    // with room for a title bar), a smaller one of the same shape.
    QtSorvex *sorvex = dialog.findChild<QtSorvex *>(QStringLiteral("preview"));
    const QSize preferred = static_cast<QWidget *>(sorvex)->sizeHint();
    QVERIFY(sorvex->width() <= preferred.width() && sorvex->height() <= preferred.height());
    QVERIFY(sorvex->size() == preferred || sorvex->size() == sorvex->maximumSize());
    QCOMPARE(qRound(3.0 * sorvex->width() / sorvex->height()), qRound(3.0 * preferred.width() / preferred.height()));
}

void tst_QtDialogSetting::aboutTwiceCreatesAndDeletesTwo()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QtSorvex *sorvex = dialog.findChild<QtSorvex *>(QStringLiteral("preview"));
    int frames = 0;
    connect(sorvex, &QOpenGLWidget::frameSwapped, this, [&frames] { ++frames; });

    int deleted = 0;
    struct Seen {
        bool childOfSettings;
        Qt::WindowModality modality;
        bool settingsVisible;
        bool previewDrew;
    };
    QVector<Seen> seen;
    // Plays the user while exec runs: checks the About dialog once it is on
    // screen, lets the preview draw on behind it, then closes it with its button.
    ModalDriver user([] { return qobject_cast<QtDialogAbout *>(QApplication::activeModalWidget()); },
                     [&](QWidget *about) {
                         connect(about, &QObject::destroyed, this, [&deleted] { ++deleted; });
                         const int framesAtOpen = frames;
                         const bool drew = QTest::qWaitFor([&] { return frames >= framesAtOpen + 2; },
                                                           TimeLimit::frame());
                         seen.append({ about->parentWidget() == &dialog, about->windowModality(),
                                       dialog.isVisible(), drew });
                         QTest::mouseClick(closeButton(about), Qt::LeftButton);
                     });

    for (int opening = 1; opening <= 2; ++opening) {
        QTest::mouseClick(aboutButton(&dialog), Qt::LeftButton);
        QCOMPARE(user.handled(), opening);
        QCOMPARE(deleted, opening);
        QCOMPARE(seen.size(), opening);
        QVERIFY(seen.last().childOfSettings);
        QCOMPARE(seen.last().modality, Qt::ApplicationModal);
        QVERIFY(seen.last().settingsVisible);
        QVERIFY(seen.last().previewDrew);
        QVERIFY(dialog.findChildren<QtDialogAbout *>().isEmpty());
        QVERIFY(dialog.isVisible());
    }
}

// The settings dialog goes while its About dialog is open, as when its owner
// deletes it from a slot run by the About dialog's event loop; the About
// dialog goes with it. The click comes through the window system.
void tst_QtDialogSetting::deletedWhileAboutOpen()
{
    const QPointer<QtDialogSetting> dialog = new QtDialogSetting(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPushButton *about = aboutButton(dialog);
    const QPoint onAbout = about->mapTo(dialog, about->rect().center());

    QPointer<QtDialogAbout> open;
    const ModalDriver owner([] { return qobject_cast<QtDialogAbout *>(QApplication::activeModalWidget()); },
                            [&](QWidget *about) {
                                open = static_cast<QtDialogAbout *>(about);
                                if (dialog)
                                    dialog->deleteLater();
                            });
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, onAbout);

    QTRY_VERIFY(dialog.isNull());
    QVERIFY(open.isNull());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

KELVANE_TEST_MAIN(tst_QtDialogSetting)

#include "tst_qtdialogsetting.moc"
