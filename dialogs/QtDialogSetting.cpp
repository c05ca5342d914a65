#include "dialogs/QtDialogSetting.h"

#include "app/QtApplication.h"
#include "dialogs/QtDialogAbout.h"
#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "render/QtSorvex.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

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

} // namespace

QtDialogSetting::QtDialogSetting(QWidget *parent)
    : QtDialog(parent)
{
    setObjectName(QStringLiteral("QtDialogSetting"));

    // Each control is named after its role, so that tests and tools find it
    // by name whatever row it is in.
    QWidget *sorvex = QtSorvex::canDraw() ? new QtSorvex(this, Qt::WindowFlags()) : blackPicture(this);
    sorvex->setObjectName(QStringLiteral("preview"));
    QtFrameSeparator *separator = new QtFrameSeparator(this);
    separator->setObjectName(QStringLiteral("separator"));

    QCheckBox *manualClose = new QCheckBox(QStringLiteral("Manual close (ALT+F4)"), this);
    manualClose->setObjectName(QStringLiteral("manualCloseCheckBox"));
    // Set before connecting, and clicked() rather than toggled(): only the
    // user's clicks change the flag.
    manualClose->setChecked(qtApp()->manualClose());
    connect(manualClose, &QAbstractButton::clicked, this, [](bool checked) { qtApp()->setManualClose(checked); });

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
    layout->addRow(separator);
    layout->addRow(manualClose);
    layout->addRow(tune);
    layout->addRow(buttonBox);
}

QtDialogSetting::~QtDialogSetting()
{
    qtApp()->saveSettings();
}

void QtDialogSetting::showAbout()
{
    // The About dialog's event loop may delete this dialog, and the About
    // dialog with it.
    const QPointer<QtDialogAbout> about(new QtDialogAbout(this));
    about->exec();
    delete about;
}
