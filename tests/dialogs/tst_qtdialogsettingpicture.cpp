#include "app/QtApplication.h"
#include "dialogs/QtDialogSetting.h"
#include "dialogs/QtLabelHttp.h"
#include "platform/PlatformSettings.h"
#include "render/QtSorvex.h"
#include "tests/support/DialogChecks.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "widgets/QtPushButtonColor.h"
#include "widgets/QtWidgetLabelFile.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <memory>

// The settings dialog's rows for the picture, driven as a user drives them,
// through the real colour and file dialogs, against the real preview on the
// real OpenGL and the real settings store of this test program.
class tst_QtDialogSettingPicture : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void init();
    void pictureRows();
    void redTailThroughTheColourDialog();
    void speedSlider_data();
    void speedSlider();
    void frameRateChoice_data();
    void frameRateChoice();
    void screensChoice_data();
    void screensChoice();
    void backgroundThroughTheFileDialog();
    void restoreDefaults();
    void fitsTheSmallestScreen();
    void colourDialogSaysWhichColour_data();
    void colourDialogSaysWhichColour();
    void cancelledColourIsNotShown();
    void everyControlReachedByTab();
    void colourButtonsOpenByKey_data();
    void colourButtonsOpenByKey();
    void rainTooDarkToSee_data();
    void rainTooDarkToSee();
    void rainTooDarkToSeeFollowsTheChoices();
};

namespace {

QString settingsLocation()
{
    return platform::settingsLocation(QCoreApplication::applicationName());
}

// Stores the picture's settings the way an earlier run would have, as text,
// and loads them as a start would.
void storeRainSettings(const QMap<QString, QString> &values)
{
    {
        QSettings settings(settingsLocation(), QSettings::NativeFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
    }
    qtApp()->loadSettings();
}

// Pixels of the image whose red stands well above their green and blue.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 48 && qRed(pixel) > 2 * qGreen(pixel) && qRed(pixel) > 2 * qBlue(pixel))
                ++count;
        }
    }
    return count;
}

// What the store holds, as "Key=value" lines: the file itself on Linux, the
// values of the program's key on Windows.
QByteArray storedText()
{
#ifdef Q_OS_WIN
    const QSettings settings(settingsLocation(), QSettings::NativeFormat);
    QByteArray text;
    for (const QString &key : settings.allKeys())
        text += key.toUtf8() + '=' + settings.value(key).toString().toUtf8() + '\n';
    return text;
#else
    QFile file(settingsLocation());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#endif
}

QCheckBox *manualCloseBox(QWidget *dialog)
{
    return dialog->findChild<QCheckBox *>();
}

QPushButton *closeButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
}

} // namespace

void tst_QtDialogSettingPicture::initMain()
{
    // The toolkit's own dialogs, even where a desktop would offer native ones.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Every test starts as a first run does: nothing stored, the defaults in memory.
void tst_QtDialogSettingPicture::init()
{
    {
        QSettings settings(settingsLocation(), QSettings::NativeFormat);
        settings.clear();
    }
    qtApp()->setRainSettings(QtRainSettings());
    qtApp()->setManualClose(false);
    qtApp()->loadSettings();
}

// Under the check box, a labelled row for each of the picture's settings,
// and the way back to the defaults, each found by its name.
void tst_QtDialogSettingPicture::pictureRows()
{
    QtDialogSetting dialog(nullptr);
    const auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    QVERIFY(form);
    const auto rowOf = [form](QWidget *widget) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::SpanningRole;
        form->getWidgetPosition(widget, &row, &role);
        return role == QFormLayout::FieldRole ? row : -1;
    };
    const auto labelOf = [form](int row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    };

    auto *headColor = dialog.findChild<QtPushButtonColor *>(QStringLiteral("headColorButton"));
    auto *tailColor = dialog.findChild<QtPushButtonColor *>(QStringLiteral("tailColorButton"));
    auto *speed = dialog.findChild<QSlider *>(QStringLiteral("speedSlider"));
    auto *speedValue = dialog.findChild<QLabel *>(QStringLiteral("speedValueLabel"));
    auto *frameRate = dialog.findChild<QComboBox *>(QStringLiteral("frameRateComboBox"));
    auto *screens = dialog.findChild<QComboBox *>(QStringLiteral("screensComboBox"));
    auto *background = dialog.findChild<QtWidgetLabelFile *>(QStringLiteral("backgroundField"));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton"));
    QVERIFY(headColor && tailColor && speed && speedValue && frameRate && screens && background && restore);

    int previous = -1;
    form->getWidgetPosition(manualCloseBox(&dialog), &previous, nullptr);
    const struct {
        QWidget *widget;
        QString label;
    } rows[] = { { headColor->parentWidget(), "Colours:" }, { speed->parentWidget(), "Speed:" },
                 { frameRate, "Frame rate:" }, { screens, "Screens:" }, { background, "Background:" },
                 { restore, QString() } };
    for (const auto &row : rows) {
        const int at = rowOf(row.widget);
        QVERIFY2(at == previous + 1, qPrintable(row.label));
        QCOMPARE(labelOf(at), row.label);
        previous = at;
    }
    int tuneRow = -1;
    form->getWidgetPosition(dialog.findChild<QtLabelHttp *>(), &tuneRow, nullptr);
    QCOMPARE(tuneRow, previous + 1);

    QCOMPARE(restore->text(), QStringLiteral("Restore defaults"));
    // The two colours share a row, head first.
    QCOMPARE(tailColor->parentWidget(), headColor->parentWidget());
    const QLayout *colors = headColor->parentWidget()->layout();
    QVERIFY(colors->indexOf(headColor) < colors->indexOf(tailColor));
    QCOMPARE(speed->orientation(), Qt::Horizontal);
    QCOMPARE(speed->value(), 4);
    QCOMPARE(speedValue->text(), QStringLiteral("1.00\u00d7"));
    QCOMPARE(frameRate->currentData().toInt(), 40);
    QCOMPARE(frameRate->itemText(0), QStringLiteral("As fast as the display"));
    QCOMPARE(frameRate->itemData(0).toInt(), QtRainSettings::displayRate);
    QCOMPARE(frameRate->currentText(), QStringLiteral("40 frames a second"));
    // The three ways in words, the default first and chosen.
    QCOMPARE(screens->count(), 3);
    const QtRainSettings::Screens offered[] = { QtRainSettings::Screens::Same, QtRainSettings::Screens::Across,
                                                QtRainSettings::Screens::Apart };
    for (int index = 0; index < screens->count(); ++index)
        QCOMPARE(QtRainSettings::Screens(screens->itemData(index).toInt()), offered[index]);
    QCOMPARE(screens->itemText(0), QStringLiteral("The same picture on every screen"));
    QCOMPARE(screens->itemText(1), QStringLiteral("One picture across all screens"));
    QCOMPARE(screens->itemText(2), QStringLiteral("A different picture on each screen"));
    QCOMPARE(screens->currentIndex(), 0);
}

// The user picks a red tail in the real colour dialog: the preview's rain
// turns red at once, and closing the dialog stores the colour.
void tst_QtDialogSettingPicture::redTailThroughTheColourDialog()
{
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *preview = dialog->findChild<QtSorvex *>();
    QVERIFY(preview);
    QImage frame;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(frame = preview->grabFramebuffer()), TimeLimit::start());
    QCOMPARE(redPixels(frame), 0);

    ModalDriver user([](QWidget *colorDialog) {
        qobject_cast<QColorDialog *>(colorDialog)->setCurrentColor(Qt::red);
        clickDialogButton(colorDialog, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(dialog->findChild<QtPushButtonColor *>(QStringLiteral("tailColorButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 1, TimeLimit::window());

    const QVector3D red(1.0f, 0.0f, 0.0f);
    QCOMPARE(qtApp()->rainSettings().tailColor, red);
    QCOMPARE(preview->rainSettings().tailColor, red);
    // Most of the rain is tail: plenty of red, within a few frames.
    QTRY_VERIFY_WITH_TIMEOUT(redPixels(frame = preview->grabFramebuffer()) > 50, TimeLimit::frame());

    QTest::mouseClick(closeButton(dialog.get()), Qt::LeftButton);
    dialog.reset();
    QVERIFY2(storedText().contains("TailColor=#ff0000"), storedText().constData());
    // Only what the user changed is written.
    QVERIFY2(!storedText().contains("HeadColor="), storedText().constData());
}

void tst_QtDialogSettingPicture::speedSlider_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a step faster") << int(Qt::Key_Right) << 1.25 << QStringLiteral("1.25\u00d7");
    QTest::newRow("a page faster") << int(Qt::Key_PageUp) << 2.0 << QStringLiteral("2.00\u00d7");
    QTest::newRow("a step slower") << int(Qt::Key_Left) << 0.75 << QStringLiteral("0.75\u00d7");
    QTest::newRow("slowest") << int(Qt::Key_Home) << 0.25 << QStringLiteral("0.25\u00d7");
    QTest::newRow("fastest") << int(Qt::Key_End) << 4.0 << QStringLiteral("4.00\u00d7");
}

// The keys a user moves the slider with; the value beside it, the
// application object and the preview follow at once, and closing stores it.
void tst_QtDialogSettingPicture::speedSlider()
{
    QFETCH(int, key);
    QFETCH(double, speed);
    QFETCH(QString, shown);
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *slider = dialog->findChild<QSlider *>(QStringLiteral("speedSlider"));
    QTest::keyClick(slider, Qt::Key(key));

    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("speedValueLabel"))->text(), shown);
    QCOMPARE(qtApp()->rainSettings().speed, speed);
    QCOMPARE(dialog->findChild<QtSorvex *>()->rainSettings().speed, speed);
    dialog.reset();
    QVERIFY2(storedText().contains("Speed=" + QByteArray::number(speed)), storedText().constData());
}

void tst_QtDialogSettingPicture::frameRateChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the display's") << QString() << int(Qt::Key_Home) << int(QtRainSettings::displayRate)
                                   << QStringLiteral("As fast as the display");
    QTest::newRow("the highest") << QString() << int(Qt::Key_End) << 60 << QStringLiteral("60 frames a second");
    QTest::newRow("one lower") << QString() << int(Qt::Key_Up) << 30 << QStringLiteral("30 frames a second");
    // A rate stored by hand is offered in its place among the others.
    QTest::newRow("from a stored 33") << QStringLiteral("33") << int(Qt::Key_Down) << 40
                                      << QStringLiteral("40 frames a second");
    QTest::newRow("below a stored 33") << QStringLiteral("33") << int(Qt::Key_Up) << 30
                                       << QStringLiteral("30 frames a second");
}

void tst_QtDialogSettingPicture::frameRateChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, key);
    QFETCH(int, frameRate);
    QFETCH(QString, shown);
    if (!stored.isEmpty())
        storeRainSettings({ { QStringLiteral("FrameRate"), stored } });
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("frameRateComboBox"));
    if (!stored.isEmpty())
        QCOMPARE(choice->currentText(), stored + QStringLiteral(" frames a second"));
    QTest::keyClick(choice, Qt::Key(key));

    QCOMPARE(choice->currentText(), shown);
    QCOMPARE(qtApp()->rainSettings().frameRate, frameRate);
    QCOMPARE(dialog->findChild<QtSorvex *>()->rainSettings().frameRate, frameRate);
    dialog.reset();
    QVERIFY2(storedText().contains("FrameRate=" + QtRainSettings::frameRateText(frameRate).toUtf8()),
             storedText().constData());
}

void tst_QtDialogSettingPicture::screensChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("screens");
    QTest::addColumn<QString>("shown");
    QTest::newRow("across") << QString() << int(Qt::Key_Down) << QStringLiteral("across")
                            << QStringLiteral("One picture across all screens");
    QTest::newRow("apart") << QString() << int(Qt::Key_End) << QStringLiteral("apart")
                           << QStringLiteral("A different picture on each screen");
    QTest::newRow("back to the same from across") << QStringLiteral("across") << int(Qt::Key_Up)
                                                  << QStringLiteral("same")
                                                  << QStringLiteral("The same picture on every screen");
    QTest::newRow("across from apart") << QStringLiteral("apart") << int(Qt::Key_Up) << QStringLiteral("across")
                                       << QStringLiteral("One picture across all screens");
}

// The keys a user picks with; the application object follows and closing
// stores the choice. The live picture is one view: whatever the choice, it
// shows the whole flight.
void tst_QtDialogSettingPicture::screensChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, key);
    QFETCH(QString, screens);
    QFETCH(QString, shown);
    if (!stored.isEmpty())
        storeRainSettings({ { QStringLiteral("Screens"), stored } });
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("screensComboBox"));
    QVERIFY(choice);
    auto *preview = dialog->findChild<QtSorvex *>();
    if (!stored.isEmpty())
        QCOMPARE(QtRainSettings::screensText(QtRainSettings::Screens(choice->currentData().toInt())), stored);
    QTest::keyClick(choice, Qt::Key(key));

    QCOMPARE(choice->currentText(), shown);
    QCOMPARE(QtRainSettings::screensText(qtApp()->rainSettings().screens), screens);
    QVERIFY(preview->rainSettings() == qtApp()->rainSettings());
    // No part of a desktop: the whole flight.
    QVERIFY(!preview->screenPlace().isPartOfDesktop());
    dialog.reset();
    QVERIFY2(storedText().contains("Screens=" + screens.toUtf8()), storedText().constData());
    qtApp()->loadSettings();
    QCOMPARE(QtRainSettings::screensText(qtApp()->rainSettings().screens), screens);
}

// The user picks a picture in the real file dialog; the preview takes it.
void tst_QtDialogSettingPicture::backgroundThroughTheFileDialog()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("red.png"));
    QImage red(32, 18, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(path));

    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *field = dialog->findChild<QtWidgetLabelFile *>(QStringLiteral("backgroundField"));
    QPushButton *open = field->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).value(0);
    QVERIFY(open);
    ModalDriver user([&path](QWidget *fileDialog) {
        typeFileName(fileDialog, path);
        clickDialogButton(fileDialog, QDialogButtonBox::Open);
    });
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(user.handled(), 1);

    QCOMPARE(qtApp()->rainSettings().background, path);
    auto *preview = dialog->findChild<QtSorvex *>();
    QCOMPARE(preview->rainSettings().background, path);
    // Dimmed red where the rain leaves the picture uncovered.
    QTRY_VERIFY_WITH_TIMEOUT(redPixels(preview->grabFramebuffer()) > 0, TimeLimit::frame());
    dialog.reset();
    QVERIFY2(storedText().contains("Background="), storedText().constData());
    qtApp()->loadSettings();
    QCOMPARE(qtApp()->rainSettings().background, path);
}

// Every setting back to its default, in the controls, the application
// object and the preview; closing stores the defaults.
void tst_QtDialogSettingPicture::restoreDefaults()
{
    storeRainSettings({ { QStringLiteral("HeadColor"), QStringLiteral("#ffffff") },
                        { QStringLiteral("TailColor"), QStringLiteral("#ff0000") },
                        { QStringLiteral("Speed"), QStringLiteral("2.5") },
                        { QStringLiteral("FrameRate"), QStringLiteral("10") },
                        { QStringLiteral("Background"), QStringLiteral("/nowhere/city.png") },
                        { QStringLiteral("Screens"), QStringLiteral("apart") },
                        { QStringLiteral("ManualClose"), QStringLiteral("true") } });
    QVERIFY(qtApp()->manualClose());
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(manualCloseBox(dialog.get())->isChecked());
    auto *preview = dialog->findChild<QtSorvex *>();
    QCOMPARE(preview->rainSettings().speed, 2.5);
    auto *speed = dialog->findChild<QSlider *>(QStringLiteral("speedSlider"));
    QCOMPARE(speed->value(), 10);
    auto *background = dialog->findChild<QtWidgetLabelFile *>(QStringLiteral("backgroundField"));
    QVERIFY(!background->findChild<QLabel *>()->text().isEmpty());
    auto *tailColor = dialog->findChild<QtPushButtonColor *>(QStringLiteral("tailColorButton"));
    QCOMPARE(tailColor->findChild<QColorDialog *>()->currentColor(), QColor(Qt::red));
    auto *screens = dialog->findChild<QComboBox *>(QStringLiteral("screensComboBox"));
    QCOMPARE(QtRainSettings::Screens(screens->currentData().toInt()), QtRainSettings::Screens::Apart);

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton")), Qt::LeftButton);
    QVERIFY(qtApp()->rainSettings() == QtRainSettings());
    QVERIFY(preview->rainSettings() == QtRainSettings());
    QCOMPARE(speed->value(), 4);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("speedValueLabel"))->text(), QStringLiteral("1.00\u00d7"));
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("frameRateComboBox"))->currentData().toInt(), 40);
    QCOMPARE(QtRainSettings::Screens(screens->currentData().toInt()), QtRainSettings::Screens::Same);
    QCOMPARE(screens->currentText(), QStringLiteral("The same picture on every screen"));
    QCOMPARE(background->findChild<QLabel *>()->text(), QStringLiteral("None"));
    // Manual close is among the defaults put back.
    QVERIFY(!manualCloseBox(dialog.get())->isChecked());
    QVERIFY(!qtApp()->manualClose());
    QCOMPARE(tailColor->findChild<QColorDialog *>()->currentColor(), QColor(0x40, 0xcc, 0x66));
    QCOMPARE(dialog->findChild<QtPushButtonColor *>(QStringLiteral("headColorButton"))
                 ->findChild<QColorDialog *>()
                 ->currentColor(),
             QColor(0xab, 0xff, 0xd1));

    dialog.reset();
    for (const char *line :
         { "HeadColor=#abffd1", "TailColor=#40cc66", "Speed=1", "FrameRate=40", "Background=", "Screens=same",
           "ManualClose=false" })
        QVERIFY2(storedText().contains(line), storedText().constData());
    qtApp()->loadSettings();
    QVERIFY(qtApp()->rainSettings() == QtRainSettings());
    QVERIFY(!qtApp()->manualClose());
}

// However long the stored picture's path, the dialog fits a 1024x768
// screen, title bar and frame included; the tests' own 640x480 too.
void tst_QtDialogSettingPicture::fitsTheSmallestScreen()
{
    storeRainSettings({ { QStringLiteral("Background"),
                          QStringLiteral("/home/someone/") + QString(40, QLatin1Char('d')) + QStringLiteral("/")
                              + QString(200, QLatin1Char('f')) + QStringLiteral(".png") } });
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(dialog.width() <= 640 && dialog.height() <= 480,
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    DialogChecks::fixedSize(dialog);
}

void tst_QtDialogSettingPicture::colourDialogSaysWhichColour_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("head") << QStringLiteral("headColorButton") << QStringLiteral("Head colour");
    QTest::newRow("tail") << QStringLiteral("tailColorButton") << QStringLiteral("Tail colour");
}

// Both colour dialogs look alike: the title says which colour is chosen.
void tst_QtDialogSettingPicture::colourDialogSaysWhichColour()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QString shownTitle;
    ModalDriver user([&](QWidget *colorDialog) {
        shownTitle = colorDialog->windowTitle();
        clickDialogButton(colorDialog, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(dialog.findChild<QtPushButtonColor *>(button), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 1, TimeLimit::window());
    QCOMPARE(shownTitle, title);
}

// The user browses to red in the tail's dialog and cancels: the swatch,
// the preview and the store keep the green that was there.
void tst_QtDialogSettingPicture::cancelledColourIsNotShown()
{
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *tailColor = dialog->findChild<QtPushButtonColor *>(QStringLiteral("tailColorButton"));
    const QPoint centre = tailColor->rect().center();
    const QColor green = QtRainSettings::color(QtRainSettings::defaultTailColor());
    QCOMPARE(tailColor->grab().toImage().pixelColor(centre), green);

    ModalDriver user([](QWidget *colorDialog) {
        qobject_cast<QColorDialog *>(colorDialog)->setCurrentColor(Qt::red);
        clickDialogButton(colorDialog, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(tailColor, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 1, TimeLimit::window());

    QCoreApplication::sendPostedEvents();
    QCOMPARE(tailColor->grab().toImage().pixelColor(centre), green);
    QCOMPARE(qtApp()->rainSettings().tailColor, QtRainSettings::defaultTailColor());
    dialog.reset();
    // A cancelled choice is no change: nothing of the tail is stored.
    QVERIFY2(!storedText().contains("TailColor"), storedText().constData());
}

// Tab alone reaches every control of the dialog, in the order they are
// shown, and comes back round.
void tst_QtDialogSettingPicture::everyControlReachedByTab()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget *first = manualCloseBox(&dialog);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    QStringList reached;
    for (int i = 0; i < 20; ++i) {
        // A link takes the focus for itself, then for its address.
        if (reached.isEmpty() || reached.last() != QApplication::focusWidget()->objectName())
            reached << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    // Which of the two buttons the box puts first is the platform's choice.
    const QStringList buttons = reached.mid(reached.size() - 2);
    QCOMPARE(QSet<QString>(buttons.cbegin(), buttons.cend()),
             (QSet<QString>{ QStringLiteral("aboutButton"), QStringLiteral("closeButton") }));
    QCOMPARE(reached.mid(0, reached.size() - 2),
             (QStringList{ QStringLiteral("manualCloseCheckBox"), QStringLiteral("headColorButton"),
                           QStringLiteral("tailColorButton"), QStringLiteral("speedSlider"),
                           QStringLiteral("frameRateComboBox"), QStringLiteral("screensComboBox"),
                           QStringLiteral("openImageButton"),
                           QStringLiteral("removeImageButton"), QStringLiteral("restoreDefaultsButton"),
                           QStringLiteral("tuneLink") }));
}

void tst_QtDialogSettingPicture::colourButtonsOpenByKey_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("head, space") << QStringLiteral("headColorButton") << int(Qt::Key_Space);
    QTest::newRow("head, return") << QStringLiteral("headColorButton") << int(Qt::Key_Return);
    QTest::newRow("tail, space") << QStringLiteral("tailColorButton") << int(Qt::Key_Space);
    QTest::newRow("tail, enter") << QStringLiteral("tailColorButton") << int(Qt::Key_Enter);
}

// With the focus on a colour button, Space or Return opens its dialog, and
// the colour typed there and accepted with Return is the rain's.
void tst_QtDialogSettingPicture::colourButtonsOpenByKey()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    std::unique_ptr<QtDialogSetting> dialog(new QtDialogSetting(nullptr));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto *colorButton = dialog->findChild<QtPushButtonColor *>(button);
    colorButton->setFocus();
    QVERIFY(colorButton->hasFocus());

    ModalDriver user([](QWidget *colorDialog) {
        qobject_cast<QColorDialog *>(colorDialog)->setCurrentColor(QColor(0x12, 0x34, 0xff));
        QTest::keyClick(colorDialog, Qt::Key_Return);
    });
    QTest::keyClick(colorButton, Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 1, TimeLimit::window());

    const QtRainSettings settings = qtApp()->rainSettings();
    QCOMPARE(QtRainSettings::color(button.startsWith(QLatin1String("head")) ? settings.headColor : settings.tailColor),
             QColor(0x12, 0x34, 0xff));
    // The settings dialog still open, its focus on the same button (which
    // the window manager gives back the keyboard when it activates the
    // dialog again).
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->focusWidget(), colorButton);
}

void tst_QtDialogSettingPicture::rainTooDarkToSee_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("said");
    QTest::newRow("defaults") << QString() << QString() << false << false;
    QTest::newRow("black on black") << QStringLiteral("#000000") << QStringLiteral("#000000") << false << true;
    QTest::newRow("near black on black") << QStringLiteral("#0f0000") << QStringLiteral("#00000f") << false << true;
    QTest::newRow("dim red on black") << QStringLiteral("#100000") << QStringLiteral("#000000") << false << false;
    QTest::newRow("black head, green tail") << QStringLiteral("#000000") << QString() << false << false;
    QTest::newRow("black over a picture") << QStringLiteral("#000000") << QStringLiteral("#000000") << true << false;
}

// Next to the colours the dialog says when the rain would not be seen: in
// colours that dark over no picture the saver shows a black screen.
void tst_QtDialogSettingPicture::rainTooDarkToSee()
{
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(bool, picture);
    QFETCH(bool, said);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QMap<QString, QString> values;
    if (!head.isEmpty())
        values.insert(QStringLiteral("HeadColor"), head);
    if (!tail.isEmpty())
        values.insert(QStringLiteral("TailColor"), tail);
    if (picture) {
        const QString path = directory.filePath(QStringLiteral("grey.png"));
        QImage grey(32, 18, QImage::Format_RGB32);
        grey.fill(Qt::gray);
        QVERIFY(grey.save(path));
        values.insert(QStringLiteral("Background"), path);
    }
    storeRainSettings(values);
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto *warning = dialog.findChild<QLabel *>(QStringLiteral("rainUnseenLabel"));
    QVERIFY(warning);
    QCOMPARE(warning->isVisible(), said);
    QCOMPARE(warning->text(), QStringLiteral("Too dark to be seen"));
    // Beside the colour buttons, in their row.
    QCOMPARE(warning->parentWidget(), dialog.findChild<QtPushButtonColor *>(QStringLiteral("headColorButton"))->parentWidget());
}

// The saying follows the user's choices: both colours made black in their
// dialogs, then the defaults put back.
void tst_QtDialogSettingPicture::rainTooDarkToSeeFollowsTheChoices()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto *warning = dialog.findChild<QLabel *>(QStringLiteral("rainUnseenLabel"));
    const QSize size = dialog.size();
    ModalDriver user([](QWidget *colorDialog) {
        qobject_cast<QColorDialog *>(colorDialog)->setCurrentColor(Qt::black);
        clickDialogButton(colorDialog, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(dialog.findChild<QtPushButtonColor *>(QStringLiteral("headColorButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 1, TimeLimit::window());
    QVERIFY(!warning->isVisible());
    QTest::mouseClick(dialog.findChild<QtPushButtonColor *>(QStringLiteral("tailColorButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(user.handled(), 2, TimeLimit::window());
    QVERIFY(warning->isVisible());
    // The dialog keeps its size.
    QCOMPARE(dialog.size(), size);

    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton")), Qt::LeftButton);
    QVERIFY(!warning->isVisible());
}

KELVANE_TEST_MAIN(tst_QtDialogSettingPicture)

#include "tst_qtdialogsettingpicture.moc"
