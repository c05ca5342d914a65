#include "tests/support/ModalDriver.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/Wine.h"
#include "widgets/QtPushButtonColor.h"
#include "widgets/QtPushButtonFont.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(QDialogButtonBox::StandardButton)

// The colour and font picker buttons, shown in real windows and driven
// through their real dialogs.
class tst_QtPushButtons : public QObject
{
    Q_OBJECT

public:
    enum Picker { Colour, Font };
    Q_ENUM(Picker)

    static void initMain();

private slots:
    void initTestCase();
    void init();
    void publicInterface_data();
    void publicInterface();
    void icons();
    void mousePressOpensDialog_data();
    void mousePressOpensDialog();
    void keyboardAndClickOpenDialog_data();
    void keyboardAndClickOpenDialog();
    void acceptEmitsDialogValue_data();
    void acceptEmitsDialogValue();
    void rejectEmitsNothing_data();
    void rejectEmitsNothing();
    void dialogIsKeptAndOwned_data();
    void dialogIsKeptAndOwned();
    void swatchGeometry_data();
    void swatchGeometry();
    void swatchShowsAcceptedColour_data();
    void swatchShowsAcceptedColour();
    void ownerDeletedWhileDialogOpen_data();
    void ownerDeletedWhileDialogOpen();
    void morePressesOpenNothingMore_data();
    void morePressesOpenNothingMore();
    void doubleClickChoosesNothingInTheDialog();

private:
    // A picker button in a shown window of its own, with what a test
    // needs to reach its dialog and its value.
    struct Fixture {
        std::unique_ptr<QWidget> window;
        QPushButton *button = nullptr;
        QDialog *dialog = nullptr;
        std::unique_ptr<QSignalSpy> valueSpy;
        QVariant initial;
        QVariant changed;

        QVariant dialogValue() const;
        void setDialogValue(const QVariant &value) const;
        QString emitted(int index) const { return describe(valueSpy->at(index).at(0)); }
    };
    Fixture makeShown(Picker picker) const;
    static QString describe(const QVariant &value);
    static void addPickerColumn();
    static void addChangedRows();

    QFont m_font;
    QFont m_otherFont;
};

void tst_QtPushButtons::initMain()
{
    // The toolkit's own dialogs, even where a desktop would offer native ones.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

namespace {

// Under Wine the toolkit's own font dialog dies while it is being made,
// whoever makes it (a bare QFontDialog does too), so nothing that needs one
// can run there.
} // namespace

void tst_QtPushButtons::init()
{
    if (QByteArray(QTest::currentDataTag()).startsWith("font") && Wine::running())
        QSKIP("the toolkit's font dialog crashes under Wine");
}

void tst_QtPushButtons::initTestCase()
{
    const QStringList families = QFontDatabase().families();
    QVERIFY2(families.size() >= 2, "two font families are needed to change the font");
    m_font = QFont(families.first(), 12);
    m_otherFont = QFont(families.last(), 16);
}

QVariant tst_QtPushButtons::Fixture::dialogValue() const
{
    if (auto *colorDialog = qobject_cast<QColorDialog *>(dialog))
        return colorDialog->currentColor();
    return qobject_cast<QFontDialog *>(dialog)->currentFont();
}

void tst_QtPushButtons::Fixture::setDialogValue(const QVariant &value) const
{
    if (auto *colorDialog = qobject_cast<QColorDialog *>(dialog))
        colorDialog->setCurrentColor(value.value<QColor>());
    else
        qobject_cast<QFontDialog *>(dialog)->setCurrentFont(value.value<QFont>());
}

tst_QtPushButtons::Fixture tst_QtPushButtons::makeShown(Picker picker) const
{
    Fixture fixture;
    fixture.window.reset(new QWidget);
    if (picker == Colour) {
        fixture.initial = QColor(200, 40, 120);
        fixture.changed = QColor(10, 90, 220);
        auto *button = new QtPushButtonColor(fixture.initial.value<QColor>(), fixture.window.get());
        fixture.valueSpy.reset(new QSignalSpy(button, &QtPushButtonColor::colorChanged));
        fixture.button = button;
    } else {
        fixture.initial = m_font;
        fixture.changed = m_otherFont;
        auto *button = new QtPushButtonFont(m_font, fixture.window.get());
        fixture.valueSpy.reset(new QSignalSpy(button, &QtPushButtonFont::fontChanged));
        fixture.button = button;
    }
    fixture.dialog = fixture.button->findChild<QDialog *>();
    (new QVBoxLayout(fixture.window.get()))->addWidget(fixture.button);
    fixture.window->show();
    if (!QTest::qWaitForWindowExposed(fixture.window.get()))
        qWarning("the picker's window was not exposed");
    return fixture;
}

// What the user chose: the colour, or the font's family and size.
QString tst_QtPushButtons::describe(const QVariant &value)
{
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>().name(QColor::HexArgb);
    const QFont font = value.value<QFont>();
    return QStringLiteral("%1 %2pt").arg(font.family()).arg(font.pointSize());
}

void tst_QtPushButtons::addPickerColumn()
{
    QTest::addColumn<Picker>("picker");
    QTest::newRow("colour") << Colour;
    QTest::newRow("font") << Font;
}

void tst_QtPushButtons::addChangedRows()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<bool>("change");
    QTest::newRow("colour unchanged") << Colour << false;
    QTest::newRow("colour changed") << Colour << true;
    QTest::newRow("font unchanged") << Font << false;
    QTest::newRow("font changed") << Font << true;
}

void tst_QtPushButtons::publicInterface_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("dialogClass");
    QTest::newRow("colour") << Colour << QByteArray(SIGNAL(colorChanged(QColor))) << QByteArray("QColorDialog");
    QTest::newRow("font") << Font << QByteArray(SIGNAL(fontChanged(QFont))) << QByteArray("QFontDialog");
}

// What a user of the class meets before any click: a button without text,
// its value signal to connect to by name, and its dialog made but not shown.
void tst_QtPushButtons::publicInterface()
{
    QFETCH(Picker, picker);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, dialogClass);

    QWidget parent;
    QPushButton *button = picker == Colour
        ? static_cast<QPushButton *>(new QtPushButtonColor(Qt::red, &parent))
        : new QtPushButtonFont(m_font, &parent);
    QCOMPARE(button->parentWidget(), &parent);
    QVERIFY(button->text().isEmpty());
    QCOMPARE(button->icon().isNull(), picker == Colour);
    QVERIFY(QSignalSpy(button, signal.constData()).isValid());

    // The one dialog is made with the button, as its child, and not shown.
    const QList<QDialog *> dialogs = button->findChildren<QDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->inherits(dialogClass));
    QCOMPARE(dialogs.first()->parent(), button);
    QVERIFY(!dialogs.first()->isVisible());
}

void tst_QtPushButtons::icons()
{
    const QImage font(QStringLiteral(":/icon/font.png"));
    QCOMPARE(font.size(), QSize(64, 64));
    QVERIFY(font.hasAlphaChannel());
    int transparent = 0, green = 0, black = 0;
    for (int y = 0; y < font.height(); ++y) {
        for (int x = 0; x < font.width(); ++x) {
            const QColor pixel = font.pixelColor(x, y);
            transparent += pixel.alpha() == 0;
            green += pixel.alpha() == 255 && pixel.green() > 150 && pixel.red() < 100 && pixel.blue() < 120;
            black += pixel.alpha() == 255 && pixel.lightness() < 30;
        }
    }
    QVERIFY2(transparent > 64 * 64 / 2, "the letters stand on a transparent ground");
    QVERIFY2(green > 100, "one letter is green");
    QVERIFY2(black > 100, "one letter is black");

    QCOMPARE(QImage(QStringLiteral(":/icon/qt.png")).size(), QSize(600, 600));

    // The font button shows that picture.
    if (Wine::running())
        QSKIP("the toolkit's font dialog crashes under Wine");
    const QtPushButtonFont button(m_font, nullptr);
    const QImage shown = button.icon().pixmap(QSize(64, 64)).toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), font.convertToFormat(QImage::Format_ARGB32));
}

void tst_QtPushButtons::mousePressOpensDialog_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    const struct {
        const char *name;
        Qt::MouseButton button;
    } presses[] = { { "left", Qt::LeftButton }, { "right", Qt::RightButton }, { "middle", Qt::MiddleButton } };
    for (const auto &press : presses) {
        QTest::addRow("colour %s", press.name) << Colour << press.button;
        QTest::addRow("font %s", press.name) << Font << press.button;
    }
}

void tst_QtPushButtons::mousePressOpensDialog()
{
    QFETCH(Picker, picker);
    QFETCH(Qt::MouseButton, mouseButton);
    const Fixture fixture = makeShown(picker);

    bool modal = false;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           modal = QApplication::activeModalWidget() == dialog;
                           clickDialogButton(dialog, QDialogButtonBox::Ok);
                       });
    QTest::mouseClick(fixture.button, mouseButton);

    // The dialog opens once the press has been delivered, and once only:
    // the click that ends a left press opens nothing more.
    QTRY_COMPARE(driver.handled(), 1);
    QVERIFY(modal);
    QVERIFY(!fixture.dialog->isVisible());
    QCOMPARE(fixture.valueSpy->count(), 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(driver.handled(), 1);
}

void tst_QtPushButtons::keyboardAndClickOpenDialog_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<int>("key");
    const struct {
        const char *name;
        int key;
    } activations[] = { { "space key", Qt::Key_Space }, { "click()", 0 } };
    for (const auto &activation : activations) {
        QTest::addRow("colour %s", activation.name) << Colour << activation.key;
        QTest::addRow("font %s", activation.name) << Font << activation.key;
    }
}

// Whoever cannot use a mouse opens the dialog from the keyboard, and
// assistive tools through click(); the value is chosen as with the mouse.
void tst_QtPushButtons::keyboardAndClickOpenDialog()
{
    QFETCH(Picker, picker);
    QFETCH(int, key);
    const Fixture fixture = makeShown(picker);
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    fixture.button->setFocus();
    QVERIFY(fixture.button->hasFocus());

    bool modal = false;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           modal = QApplication::activeModalWidget() == dialog;
                           fixture.setDialogValue(fixture.changed);
                           clickDialogButton(dialog, QDialogButtonBox::Ok);
                       });
    QSignalSpy clicked(fixture.button, &QAbstractButton::clicked);
    if (key)
        QTest::keyClick(fixture.button, Qt::Key(key));
    else
        fixture.button->click();

    QCOMPARE(clicked.count(), 1);
    QTRY_COMPARE(driver.handled(), 1);
    QVERIFY(modal);
    QVERIFY(!fixture.dialog->isVisible());
    QCOMPARE(fixture.valueSpy->count(), 1);
    QCOMPARE(fixture.emitted(0), describe(fixture.changed));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(driver.handled(), 1);
}

void tst_QtPushButtons::acceptEmitsDialogValue_data()
{
    addChangedRows();
}

void tst_QtPushButtons::acceptEmitsDialogValue()
{
    QFETCH(Picker, picker);
    QFETCH(bool, change);
    const Fixture fixture = makeShown(picker);

    QVariant accepted;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           if (change)
                               fixture.setDialogValue(fixture.changed);
                           accepted = fixture.dialogValue();
                           clickDialogButton(dialog, QDialogButtonBox::Ok);
                       });
    QTest::mouseClick(fixture.button, Qt::LeftButton);

    QTRY_COMPARE(driver.handled(), 1);
    QCOMPARE(fixture.valueSpy->count(), 1);
    QCOMPARE(fixture.emitted(0), describe(change ? fixture.changed : fixture.initial));
    QCOMPARE(fixture.emitted(0), describe(accepted));
}

void tst_QtPushButtons::rejectEmitsNothing_data()
{
    addChangedRows();
}

void tst_QtPushButtons::rejectEmitsNothing()
{
    QFETCH(Picker, picker);
    QFETCH(bool, change);
    const Fixture fixture = makeShown(picker);

    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           if (change)
                               fixture.setDialogValue(fixture.changed);
                           clickDialogButton(dialog, QDialogButtonBox::Cancel);
                       });
    QTest::mouseClick(fixture.button, Qt::RightButton);

    QTRY_COMPARE(driver.handled(), 1);
    QVERIFY(!fixture.dialog->isVisible());
    QCOMPARE(fixture.valueSpy->count(), 0);
}

void tst_QtPushButtons::dialogIsKeptAndOwned_data()
{
    addPickerColumn();
}

void tst_QtPushButtons::dialogIsKeptAndOwned()
{
    QFETCH(Picker, picker);
    Fixture fixture = makeShown(picker);

    // Every opening uses the same dialog, which keeps the last choice.
    QList<QWidget *> opened;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           opened << dialog;
                           if (opened.size() == 1)
                               fixture.setDialogValue(fixture.changed);
                           clickDialogButton(dialog, QDialogButtonBox::Ok);
                       });
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    QTRY_COMPARE(opened.size(), 1);
    QTest::mouseClick(fixture.button, Qt::MiddleButton);
    QTRY_COMPARE(opened.size(), 2);

    QCOMPARE(opened, (QList<QWidget *>{ fixture.dialog, fixture.dialog }));
    QCOMPARE(fixture.button->findChildren<QDialog *>().size(), 1);
    QCOMPARE(fixture.valueSpy->count(), 2);
    QCOMPARE(fixture.emitted(1), describe(fixture.changed));

    // The dialog goes with its button.
    const QPointer<QDialog> dialog = fixture.dialog;
    delete fixture.button;
    QVERIFY(dialog.isNull());
}

void tst_QtPushButtons::swatchGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("painted");
    QTest::addColumn<QRect>("filled");
    // The outline is one pixel wide, centred on the rounded rectangle's edge,
    // and anti-aliased: it touches every pixel within half a pixel outside the
    // edge, and the fill shows pure only in pixels more than half a pixel inside.
    // 100 x 30: edges at x 5 and 95, y 8.25 and 21.75.
    QTest::newRow("100x30") << QSize(100, 30) << QRect(QPoint(4, 7), QPoint(95, 22))
                            << QRect(QPoint(6, 9), QPoint(93, 20));
    // 75 x 31: edges at x 3.25 and 70.75, y 8.025 and 21.975.
    QTest::newRow("75x31") << QSize(75, 31) << QRect(QPoint(2, 7), QPoint(71, 22))
                           << QRect(QPoint(4, 9), QPoint(69, 20));
}

void tst_QtPushButtons::swatchGeometry()
{
    QFETCH(QSize, size);
    QFETCH(QRect, painted);
    QFETCH(QRect, filled);

    // The swatch is what differs from a plain button's face.
    QtPushButtonColor swatched(QColor(255, 0, 0), nullptr);
    QPushButton plain;
    swatched.resize(size);
    plain.resize(size);
    const QImage withSwatch = swatched.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage face = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(withSwatch.size(), size);
    QCOMPARE(face.size(), size);

    QRect changed;
    QRect red;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = withSwatch.pixel(x, y);
            if (pixel != face.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
            if (pixel == qRgb(255, 0, 0))
                red |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(changed, painted);
    QCOMPARE(red, filled);

    // Corners rounded with a radius of a quarter of the swatch height: the
    // outline cuts the corner pixels of the pure fill, but no longer the
    // pixels diagonally inside them; the corners of the painted box stay bare.
    const struct {
        QPoint corner;
        QPoint inward;
    } corners[] = { { filled.topLeft(), { 1, 1 } },
                    { filled.topRight(), { -1, 1 } },
                    { filled.bottomLeft(), { 1, -1 } },
                    { filled.bottomRight(), { -1, -1 } } };
    for (const auto &corner : corners) {
        QVERIFY(withSwatch.pixel(corner.corner) != qRgb(255, 0, 0));
        QCOMPARE(withSwatch.pixel(corner.corner + corner.inward), qRgb(255, 0, 0));
    }
    for (const QPoint &corner : { painted.topLeft(), painted.topRight(), painted.bottomLeft(), painted.bottomRight() })
        QCOMPARE(withSwatch.pixel(corner), face.pixel(corner));
}

void tst_QtPushButtons::swatchShowsAcceptedColour_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("closeWith");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << QDialogButtonBox::Ok << true;
    QTest::newRow("rejected") << QDialogButtonBox::Cancel << false;
}

// The swatch shows the colour the user last accepted: a colour browsed to
// and cancelled was not chosen, and the dialog opens again on the accepted one.
void tst_QtPushButtons::swatchShowsAcceptedColour()
{
    QFETCH(QDialogButtonBox::StandardButton, closeWith);
    QFETCH(bool, accepted);
    const Fixture fixture = makeShown(Colour);
    const QPoint centre = fixture.button->rect().center();
    QCOMPARE(fixture.button->grab().toImage().pixelColor(centre), fixture.initial.value<QColor>());

    QList<QColor> openedWith;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           openedWith << fixture.dialogValue().value<QColor>();
                           fixture.setDialogValue(fixture.changed);
                           clickDialogButton(dialog, closeWith);
                       });
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    QTRY_COMPARE(driver.handled(), 1);

    const QColor chosen = (accepted ? fixture.changed : fixture.initial).value<QColor>();
    QTRY_COMPARE(fixture.button->grab().toImage().pixelColor(centre), chosen);
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    QTRY_COMPARE(driver.handled(), 2);
    QCOMPARE(openedWith, (QList<QColor>{ fixture.initial.value<QColor>(), chosen }));
}

void tst_QtPushButtons::ownerDeletedWhileDialogOpen_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<bool>("wholeWindow");
    const struct {
        const char *name;
        Qt::MouseButton button;
        bool wholeWindow;
    } cases[] = { { "left, window", Qt::LeftButton, true },
                  { "right, window", Qt::RightButton, true },
                  { "middle, window", Qt::MiddleButton, true },
                  { "right, button", Qt::RightButton, false } };
    for (const auto &deletion : cases) {
        QTest::addRow("colour %s", deletion.name) << Colour << deletion.button << deletion.wholeWindow;
        QTest::addRow("font %s", deletion.name) << Font << deletion.button << deletion.wholeWindow;
    }
}

// The button, or its whole window, goes while the dialog is open, as when
// an owner deletes it from a slot run by the dialog's event loop. The press
// comes through the window system, as a user's does: the toolkit goes on
// delivering it after the button's handler.
void tst_QtPushButtons::ownerDeletedWhileDialogOpen()
{
    QFETCH(Picker, picker);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(bool, wholeWindow);
    Fixture fixture = makeShown(picker);
    const QPointer<QWidget> window = wholeWindow ? fixture.window.release() : fixture.window.get();
    const QPointer<QPushButton> button = fixture.button;
    const QPointer<QDialog> dialog = fixture.dialog;
    const QPointer<QWidget> deleted = wholeWindow ? window.data() : button.data();

    ModalDriver driver([&] { return dialog.data(); }, [&](QWidget *) { deleted->deleteLater(); });
    QTest::mousePress(window->windowHandle(), mouseButton, {}, button->mapTo(window, button->rect().center()));

    QTRY_VERIFY(deleted.isNull());
    QCOMPARE(driver.handled(), 1);
    QVERIFY(button.isNull());
    QVERIFY(dialog.isNull());
    QCOMPARE(window.isNull(), wholeWindow);
    QCOMPARE(fixture.valueSpy->count(), 0);
    if (!wholeWindow)
        QTest::mouseRelease(window->windowHandle(), mouseButton);
}

void tst_QtPushButtons::morePressesOpenNothingMore_data()
{
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("colour, press while open") << Colour << false;
    QTest::newRow("colour, double-click") << Colour << true;
    QTest::newRow("font, press while open") << Font << false;
    QTest::newRow("font, double-click") << Font << true;
}

// A double-click opens the dialog once, and a press that reaches the button
// while its dialog is open opens nothing and chooses nothing. The user
// cancels the one dialog: nothing was chosen, and nothing opens afterwards.
void tst_QtPushButtons::morePressesOpenNothingMore()
{
    QFETCH(Picker, picker);
    QFETCH(bool, doubleClick);
    const Fixture fixture = makeShown(picker);

    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           if (!doubleClick)
                               QTest::mouseClick(fixture.button, Qt::LeftButton);
                           clickDialogButton(dialog, QDialogButtonBox::Cancel);
                       });
    if (doubleClick)
        QTest::mouseDClick(fixture.button, Qt::LeftButton);
    else
        QTest::mouseClick(fixture.button, Qt::LeftButton);

    QTRY_COMPARE(driver.handled(), 1);
    // Whatever the presses asked for has been posted by now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(driver.handled(), 1);
    QVERIFY(!fixture.dialog->isVisible());
    QCOMPARE(fixture.valueSpy->count(), 0);
}

// Without a window manager the dialog opens right under the pointer, before
// the second press of a double-click on the button: that press lands inside
// the dialog, on the colour field, and must choose nothing there.
void tst_QtPushButtons::doubleClickChoosesNothingInTheDialog()
{
#ifdef Q_OS_WIN
    QSKIP("the window system places the dialog; xdotool works X11 only");
#endif
    const Fixture fixture = makeShown(Colour);
    // The button fills the screen, so the dialog opens over it wherever
    // it lands.
    fixture.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fixture.window->setGeometry(fixture.window->screen()->geometry());
    QTRY_COMPARE(fixture.window->geometry(), fixture.window->screen()->geometry());

    // Where the colour field is when the dialog is open.
    QPoint field;
    {
        ModalDriver driver([&] { return fixture.dialog; },
                           [&](QWidget *dialog) {
                               for (QWidget *child : dialog->findChildren<QWidget *>()) {
                                   if (QByteArray(child->metaObject()->className()).endsWith("QColorPicker"))
                                       field = child->mapToGlobal(child->rect().center());
                               }
                               clickDialogButton(dialog, QDialogButtonBox::Cancel);
                           });
        QTest::mouseClick(fixture.button, Qt::LeftButton);
        QTRY_COMPARE(driver.handled(), 1);
    }
    QVERIFY(!field.isNull());
    QVERIFY(QRect(fixture.button->mapToGlobal(QPoint(0, 0)), fixture.button->size()).contains(field));

    // A real double-click, through the X server, while this process runs
    // its event loop; its second press comes after the dialog is open.
    TestProcess xdotool(QStringLiteral("xdotool"));
    xdotool.setOutput(TestProcess::Dropped, TestProcess::Forwarded);
    QColor shown;
    ModalDriver driver([&] { return fixture.dialog; },
                       [&](QWidget *dialog) {
                           QVERIFY(QTest::qWaitFor([&] { return !xdotool.isRunning(); }, TimeLimit::window()));
                           // The second click's events have come in by now.
                           QTest::qWait(TimeLimit::quiet());
                           shown = qobject_cast<QColorDialog *>(dialog)->currentColor();
                           clickDialogButton(dialog, QDialogButtonBox::Cancel);
                       });
    QVERIFY(xdotool.start({ "mousemove", "--sync", QString::number(field.x()), QString::number(field.y()), "click",
                            "--repeat", "2", "--delay", "150", "1" }));
    QTRY_COMPARE_WITH_TIMEOUT(driver.handled(), 1, TimeLimit::window());
    QCOMPARE(xdotool.exitCode(), 0);
    QCOMPARE(shown, fixture.initial.value<QColor>());
    QCOMPARE(fixture.valueSpy->count(), 0);
}

QTEST_MAIN(tst_QtPushButtons)
#include "tst_qtpushbuttons.moc"
