#include "dialogs/QtDialogSetting.h"

#include "app/QtApplication.h"
#include "app/QtLog.h"
#include "dialogs/QtDialogAbout.h"
#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "render/QtSorvex.h"
#include "widgets/QtPushButtonColor.h"
#include "widgets/QtWidgetLabelFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QCursor>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QtMath>

#include <algorithm>
#include <functional>

namespace {

const QString tuneAddress = QStringLiteral("https://example.org/kelvane/recommended-tune");

// Where no view can draw, one inside the dialog would leave the whole dialog
// undrawn: a black area of the view's size stands in its place.
QWidget *blackPicture(QWidget *parent)
{
    QWidget *picture = new QWidget(parent);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, Qt::black);
    picture->setPalette(palette);
    picture->setAutoFillBackground(true);
    picture->setFixedSize(QtSorvex::preferredSize(*picture));
    return picture;
}

// The speed slider moves in quarters, from the slowest speed to the fastest.
constexpr int speedSteps = 4;

int speedPosition(double speed)
{
    return qRound(speed * speedSteps);
}

QString speedValueText(double speed)
{
    return QStringLiteral("%1\u00d7").arg(speed, 0, 'f', 2);
}

// Frame rates offered besides the display's own; a stored rate that is not
// among them is offered too.
const int offeredFrameRates[] = { 10, 15, 20, 24, 30, 40, 50, 60 };

QString frameRateItemText(int frameRate)
{
    return frameRate == QtRainSettings::displayRate ? QStringLiteral("As fast as the display")
                                                    : QStringLiteral("%1 frames a second").arg(frameRate);
}

// The rate's item, added in order where it is missing.
int frameRateIndex(QComboBox *choice, int frameRate)
{
    int index = choice->findData(frameRate);
    if (index >= 0)
        return index;
    index = 1;
    while (index < choice->count() && choice->itemData(index).toInt() < frameRate)
        ++index;
    choice->insertItem(index, frameRateItemText(frameRate), frameRate);
    return index;
}

QComboBox *frameRateChoice(int frameRate, QWidget *parent)
{
    QComboBox *choice = new QComboBox(parent);
    choice->addItem(frameRateItemText(QtRainSettings::displayRate), QtRainSettings::displayRate);
    for (const int offered : offeredFrameRates)
        choice->addItem(frameRateItemText(offered), offered);
    choice->setCurrentIndex(frameRateIndex(choice, frameRate));
    return choice;
}

// How the screens of a desktop share the flight, in the user's words, in
// the order offered.
struct ScreensItem {
    QtRainSettings::Screens screens;
    const char *text;
};
const ScreensItem screensItems[] = {
    { QtRainSettings::Screens::Same, "The same picture on every screen" },
    { QtRainSettings::Screens::Across, "One picture across all screens" },
    { QtRainSettings::Screens::Apart, "A different picture on each screen" },
};

QComboBox *screensChoice(QtRainSettings::Screens screens, QWidget *parent)
{
    QComboBox *choice = new QComboBox(parent);
    for (const ScreensItem &item : screensItems)
        choice->addItem(QString::fromLatin1(item.text), int(item.screens));
    choice->setCurrentIndex(choice->findData(int(screens)));
    choice->setToolTip(QStringLiteral("How the full-screen saver fills a desktop of several screens. The picture "
                                      "above is one view: it shows the whole flight whatever the choice."));
    return choice;
}

// A colour darker than this in every channel cannot be told from black.
constexpr int unseenChannel = 16;

bool unseenOverBlack(const QVector3D &color)
{
    const QColor shown = QtRainSettings::color(color);
    return std::max({ shown.red(), shown.green(), shown.blue() }) < unseenChannel;
}

// Over no picture the rain is drawn on black: in colours that dark nothing
// at all can be seen, and the saver looks broken.
bool rainUnseen(const QtRainSettings &settings)
{
    return settings.background.isEmpty() && unseenOverBlack(settings.headColor)
        && unseenOverBlack(settings.tailColor);
}

// Said next to the colours; it keeps its room while hidden, so that the
// dialog keeps its size whatever the colours.
QLabel *rainUnseenLabel(QWidget *parent)
{
    QLabel *label = new QLabel(QStringLiteral("Too dark to be seen"), parent);
    label->setToolTip(QStringLiteral("Over no picture the rain is drawn on black: choose a brighter head or tail "
                                     "colour, or a picture."));
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    return label;
}

// Changes the picture's settings in the application object, which stores
// them when the dialog goes, and shows them in the preview at once.
void changeRainSettings(QtSorvex *preview, QLabel *unseen, const std::function<void(QtRainSettings &)> &change)
{
    QtRainSettings settings = qtApp()->rainSettings();
    change(settings);
    qtApp()->setRainSettings(settings);
    if (preview)
        preview->setRainSettings(settings);
    unseen->setVisible(rainUnseen(settings));
}

// The screen a dialog opens on: its parent's, or, as the toolkit places a
// dialog without one, the screen under the pointer.
QScreen *openingScreen(const QWidget *dialog)
{
    if (const QWidget *parent = dialog->parentWidget())
        return parent->screen();
    QScreen *underPointer = QGuiApplication::screenAt(QCursor::pos());
    return underPointer ? underPointer : QGuiApplication::primaryScreen();
}

// Room for the window system's frame around the dialog: a title bar of about
// two lines of text and a thin border.
QSize frameAllowance(const QWidget &dialog)
{
    const int line = dialog.fontMetrics().height();
    return QSize(line / 2, 2 * line + line / 2);
}

// A dialog taller or wider than its screen (a small screen, or a large
// scale factor) gets a smaller live picture, of the same shape, so that
// every control stays on the screen.
void fitToScreen(QtDialog &dialog, QWidget *picture)
{
    const QScreen *screen = openingScreen(&dialog);
    if (!screen)
        return;
    dialog.ensurePolished();
    const QSize room = screen->availableGeometry().size() - frameAllowance(dialog);
    const QSize needed = dialog.sizeHint();
    // The picture's own size, whether it is the live view or the black
    // stand-in of a machine that cannot draw it.
    const QSize full = QtSorvex::preferredSize(*picture);
    if (full.isEmpty() || (needed.width() <= room.width() && needed.height() <= room.height()))
        return;
    const double scale = std::min(double(full.width() - (needed.width() - room.width())) / full.width(),
                                  double(full.height() - (needed.height() - room.height())) / full.height());
    // However small the screen, a picture that still shows the rain.
    const double smallest = 0.25;
    const double fitted = std::max(smallest, std::min(1.0, scale));
    picture->setFixedSize(qFloor(full.width() * fitted), qFloor(full.height() * fitted));
}

// A button no wider than its swatch needs.
QtPushButtonColor *compact(QtPushButtonColor *button)
{
    button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
    return button;
}

} // namespace

QtDialogSetting::QtDialogSetting(QWidget *parent)
    : QtDialog(parent)
    , m_saveFailure(nullptr)
{
    setObjectName(QStringLiteral("QtDialogSetting"));

    // Each control is named after its role, so that tests and tools find it
    // by name whatever row it is in.
    QString whyNot;
    const bool drawable = QtSorvex::canDraw(&whyNot);
    if (!drawable)
        QtLog::write(whyNot);
    QWidget *sorvex = drawable ? new QtSorvex(this, Qt::WindowFlags()) : blackPicture(this);
    sorvex->setObjectName(QStringLiteral("preview"));
    QtFrameSeparator *separator = new QtFrameSeparator(this);
    separator->setObjectName(QStringLiteral("separator"));

    QCheckBox *manualClose = new QCheckBox(QStringLiteral("Manual close (ALT+F4)"), this);
    manualClose->setObjectName(QStringLiteral("manualCloseCheckBox"));
    // Set before connecting, and clicked() rather than toggled(): only the
    // user's clicks change the flag.
    manualClose->setChecked(qtApp()->manualClose());
    connect(manualClose, &QAbstractButton::clicked, this, [](bool checked) { qtApp()->setManualClose(checked); });

    const QtRainSettings settings = qtApp()->rainSettings();
    // Given no place among the screens, the live picture shows the whole
    // flight whatever the Screens setting.
    QtSorvex *preview = qobject_cast<QtSorvex *>(sorvex);
    if (preview)
        preview->setRainSettings(settings);

    // Both colours on one row, to keep the dialog small.
    QWidget *colorRow = new QWidget(this);
    QLabel *unseen = rainUnseenLabel(colorRow);
    unseen->setObjectName(QStringLiteral("rainUnseenLabel"));
    unseen->setVisible(rainUnseen(settings));
    QtPushButtonColor *headColor =
        compact(new QtPushButtonColor(QtRainSettings::color(settings.headColor), colorRow));
    headColor->setObjectName(QStringLiteral("headColorButton"));
    headColor->setDialogTitle(QStringLiteral("Head colour"));
    headColor->setAccessibleName(QStringLiteral("Head colour"));
    connect(headColor, &QtPushButtonColor::colorChanged, this, [preview, unseen](const QColor &color) {
        changeRainSettings(preview, unseen, [&color](QtRainSettings &changed) {
            changed.headColor = QtRainSettings::colorFrom(color, QtRainSettings::defaultHeadColor());
        });
    });
    QtPushButtonColor *tailColor =
        compact(new QtPushButtonColor(QtRainSettings::color(settings.tailColor), colorRow));
    tailColor->setObjectName(QStringLiteral("tailColorButton"));
    tailColor->setDialogTitle(QStringLiteral("Tail colour"));
    tailColor->setAccessibleName(QStringLiteral("Tail colour"));
    connect(tailColor, &QtPushButtonColor::colorChanged, this, [preview, unseen](const QColor &color) {
        changeRainSettings(preview, unseen, [&color](QtRainSettings &changed) {
            changed.tailColor = QtRainSettings::colorFrom(color, QtRainSettings::defaultTailColor());
        });
    });

    QHBoxLayout *colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(new QLabel(QStringLiteral("Head"), colorRow));
    colorLayout->addWidget(headColor);
    colorLayout->addSpacing(colorLayout->spacing() * 2);
    colorLayout->addWidget(new QLabel(QStringLiteral("Tail"), colorRow));
    colorLayout->addWidget(tailColor);
    colorLayout->addStretch();
    colorLayout->addWidget(unseen);

    QWidget *speedRow = new QWidget(this);
    QSlider *speed = new QSlider(Qt::Horizontal, speedRow);
    speed->setObjectName(QStringLiteral("speedSlider"));
    speed->setRange(speedPosition(QtRainSettings::minimumSpeed), speedPosition(QtRainSettings::maximumSpeed));
    speed->setPageStep(speedSteps);
    speed->setValue(speedPosition(settings.speed));
    QLabel *speedValue = new QLabel(speedValueText(settings.speed), speedRow);
    speedValue->setObjectName(QStringLiteral("speedValueLabel"));
    // As wide as the widest value, so that the slider keeps its length.
    speedValue->setMinimumWidth(speedValue->fontMetrics().horizontalAdvance(speedValueText(QtRainSettings::maximumSpeed)));
    speedValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QHBoxLayout *speedLayout = new QHBoxLayout(speedRow);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    speedLayout->addWidget(speed);
    speedLayout->addWidget(speedValue);
    connect(speed, &QAbstractSlider::valueChanged, this, [preview, unseen, speedValue](int position) {
        const double chosen = double(position) / speedSteps;
        speedValue->setText(speedValueText(chosen));
        changeRainSettings(preview, unseen, [chosen](QtRainSettings &changed) { changed.speed = chosen; });
    });

    QComboBox *frameRate = frameRateChoice(settings.frameRate, this);
    frameRate->setObjectName(QStringLiteral("frameRateComboBox"));
    // activated: only the user's choices.
    connect(frameRate, QOverload<int>::of(&QComboBox::activated), this, [preview, unseen, frameRate](int index) {
        const int chosen = frameRate->itemData(index).toInt();
        changeRainSettings(preview, unseen, [chosen](QtRainSettings &changed) { changed.frameRate = chosen; });
    });

    QComboBox *screens = screensChoice(settings.screens, this);
    screens->setObjectName(QStringLiteral("screensComboBox"));
    connect(screens, QOverload<int>::of(&QComboBox::activated), this, [preview, unseen, screens](int index) {
        const auto chosen = QtRainSettings::Screens(screens->itemData(index).toInt());
        changeRainSettings(preview, unseen, [chosen](QtRainSettings &changed) { changed.screens = chosen; });
    });

    QtWidgetLabelFile *background = new QtWidgetLabelFile(QString(), this);
    background->setObjectName(QStringLiteral("backgroundField"));
    background->setFile(settings.background);
    connect(background, &QtWidgetLabelFile::fileChanged, this, [preview, unseen](const QString &path) {
        changeRainSettings(preview, unseen, [&path](QtRainSettings &changed) { changed.background = path; });
    });

    QPushButton *restoreDefaults = new QPushButton(QStringLiteral("Restore defaults"), this);
    restoreDefaults->setObjectName(QStringLiteral("restoreDefaultsButton"));
    restoreDefaults->setSizePolicy(QSizePolicy::Fixed, restoreDefaults->sizePolicy().verticalPolicy());
    connect(restoreDefaults, &QAbstractButton::clicked, this,
            [preview, unseen, manualClose, headColor, tailColor, speed, speedValue, frameRate, screens, background] {
                const QtRainSettings defaults;
                changeRainSettings(preview, unseen, [&defaults](QtRainSettings &changed) { changed = defaults; });
                headColor->setColor(QtRainSettings::color(defaults.headColor));
                tailColor->setColor(QtRainSettings::color(defaults.tailColor));
                {
                    const QSignalBlocker quiet(speed);
                    speed->setValue(speedPosition(defaults.speed));
                }
                speedValue->setText(speedValueText(defaults.speed));
                frameRate->setCurrentIndex(frameRateIndex(frameRate, defaults.frameRate));
                screens->setCurrentIndex(screens->findData(int(defaults.screens)));
                background->setFile(defaults.background);
                // Manual close is off by default too.
                manualClose->setChecked(false);
                qtApp()->setManualClose(false);
            });

    const QString tuneText = QStringLiteral("%1 %2 Recommended tune %3 %4")
                                 .arg(QString(QChar(0x2669)), QString(QChar(0x266A)), QString(QChar(0x266B)),
                                      QString(QChar(0x266C)));
    QtLabelHttp *tune = new QtLabelHttp(tuneAddress, tuneText, this);
    tune->setObjectName(QStringLiteral("tuneLink"));
    tune->setAlignment(Qt::AlignCenter);

    QDialogButtonBox *buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    QPushButton *about = new QPushButton(QStringLiteral("About..."), buttonBox);
    about->setObjectName(QStringLiteral("aboutButton"));
    about->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
    buttonBox->addButton(about, QDialogButtonBox::ActionRole);
    connect(about, &QAbstractButton::clicked, this, &QtDialogSetting::showAbout);


    QPushButton *close = buttonBox->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);

    QFormLayout *layout = new QFormLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addRow(sorvex);
    // At its own size, in the middle of rows that may be wider.
    layout->setAlignment(sorvex, Qt::AlignHCenter);
    layout->addRow(separator);
    layout->addRow(manualClose);
    layout->addRow(QStringLiteral("Colours:"), colorRow);
    layout->addRow(QStringLiteral("Speed:"), speedRow);
    layout->addRow(QStringLiteral("Frame rate:"), frameRate);
    layout->addRow(QStringLiteral("Screens:"), screens);
    layout->addRow(QStringLiteral("Background:"), background);
    layout->addRow(QString(), restoreDefaults);
    layout->addRow(tune);

    // Hidden until a save fails.
    m_saveFailure = new QLabel(QStringLiteral("Your settings could not be saved (the log says why). "
                                              "Close again to leave without them."),
                               this);
    m_saveFailure->setObjectName(QStringLiteral("saveFailureLabel"));
    m_saveFailure->setWordWrap(true);
    m_saveFailure->hide();
    layout->addRow(m_saveFailure);
    layout->addRow(buttonBox);

    fitToScreen(*this, sorvex);
}

QtDialogSetting::~QtDialogSetting()
{
    // Closed by the end of the program rather than by the user: nothing
    // was stored yet.
    qtApp()->saveSettings();
}

void QtDialogSetting::reject()
{
    if (!qtApp()->saveSettings() && m_saveFailure->isHidden()) {
        m_saveFailure->show();
        return;
    }
    QtDialog::reject();
}

void QtDialogSetting::showAbout()
{
    // The About dialog's event loop may delete this dialog, and the About
    // dialog with it.
    const QPointer<QtDialogAbout> about(new QtDialogAbout(this));
    about->exec();
    delete about;
}
