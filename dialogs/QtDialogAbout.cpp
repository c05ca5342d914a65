/*
 * Builds the whole dialog in its constructor: each widget is created as a child of the dialog or
 * of its button box, filled with its text, and then placed in a form layout. The machine facts are
 * read once, through QSysInfo and the static functions of QtSystemInformation, so an open dialog
 * doesn't follow later changes. The locale member is initialised before the constructor's body,
 * which passes it on for the date and the processor count. After that, only the links and the two
 * buttons react to the user.
 */
#include "dialogs/QtDialogAbout.h"

#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "dialogs/QtSystemInformation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>

namespace {
// QtLabelHttp inserts address and text into HTML without escaping them, so a "<" in a text must be
// written as an entity and an address can't hold a double quote.
const QString authorAddress = QStringLiteral("https://example.org/kelvane/");
const QString authorText = QStringLiteral("Written by the Kelvane developers");
const QString shaderAddress = QStringLiteral("https://example.org/kelvane/shader");
const QString shaderText = QStringLiteral("Based on the Kelvane rain shader");
const QString quotationAddress = QStringLiteral("https://example.org/kelvane/quotations");
const QString quotationText = QStringLiteral("\"Every storm begins with a single drop.\" (The Narrator)");
} // namespace

QtDialogAbout::QtDialogAbout(QWidget *parent)
    : QtDialog(parent)
    , m_locale()
{
    setObjectName(QStringLiteral("QtDialogAbout"));

    // Each control is named after its role, so that tests and tools find it
    // by name whatever row it is in.
    QtLabelHttp *author = new QtLabelHttp(authorAddress, authorText, this);
    // Replaces the name set by the label's own constructor, which the three links would otherwise
    // share.
    author->setObjectName(QStringLiteral("authorLink"));
    author->setAlignment(Qt::AlignCenter);

    // The date is when QtSystemInformation.cpp was compiled, because __DATE__ is expanded there.
    QLabel *buildDate = new QLabel(QStringLiteral("Build on %1").arg(QtSystemInformation::buildDate(m_locale)), this);
    buildDate->setObjectName(QStringLiteral("buildDateLabel"));
    buildDate->setAlignment(Qt::AlignCenter);

    QtLabelHttp *shader = new QtLabelHttp(shaderAddress, shaderText, this);
    shader->setObjectName(QStringLiteral("shaderLink"));
    shader->setAlignment(Qt::AlignCenter);

    QtFrameSeparator *separatorFacts = new QtFrameSeparator(this);
    separatorFacts->setObjectName(QStringLiteral("factsSeparator"));

    QLabel *hostName = new QLabel(QSysInfo::machineHostName(), this);
    hostName->setObjectName(QStringLiteral("hostNameLabel"));
    QLabel *machineId = new QLabel(QtSystemInformation::machineId(), this);
    machineId->setObjectName(QStringLiteral("machineIdLabel"));
    // An empty processor name leaves the speed alone; 3600 MHz reads "3.60 GHz".
    QLabel *processor = new QLabel(
        QtSystemInformation::processorText(QtSystemInformation::processorName(), QtSystemInformation::processorSpeed()),
        this);
    processor->setObjectName(QStringLiteral("processorLabel"));
    QLabel *processors = new QLabel(QtSystemInformation::logicalProcessors(m_locale), this);
    processors->setObjectName(QStringLiteral("logicalProcessorsLabel"));
    // For example, 16777216 KiB installed is divided by 1048576 and shown as "16.00 GB".
    QLabel *memory = new QLabel(QtSystemInformation::memorySize(), this);
    memory->setObjectName(QStringLiteral("memoryLabel"));
    // "Windows 10 Pro" with build 22000 or higher is shown as "Windows 11 Pro".
    QLabel *system = new QLabel(QtSystemInformation::systemName(), this);
    system->setObjectName(QStringLiteral("systemLabel"));
    // A language version of 201703 gives "ISO C++17".
    QLabel *language = new QLabel(QtSystemInformation::languageStandard(), this);
    language->setObjectName(QStringLiteral("compilerLabel"));

    QtFrameSeparator *separatorQuotation = new QtFrameSeparator(this);
    separatorQuotation->setObjectName(QStringLiteral("quotationSeparator"));

    QtLabelHttp *quotation = new QtLabelHttp(quotationAddress, quotationText, this);
    quotation->setObjectName(QStringLiteral("quotationLink"));
    quotation->setAlignment(Qt::AlignCenter);

    QDialogButtonBox *buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    QPushButton *close = buttonBox->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The box's rejected() signal isn't connected, so this connection is what closes the dialog.
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    QPushButton *logo = new QPushButton(buttonBox);
    logo->setObjectName(QStringLiteral("logoButton"));
    logo->setIcon(QIcon(QStringLiteral(":/icon/qt.png")));
    // With the action role a click neither accepts nor rejects, so the dialog stays open behind
    // the Qt box.
    buttonBox->addButton(logo, QDialogButtonBox::ActionRole);
    connect(logo, &QAbstractButton::clicked, this, [] { QApplication::aboutQt(); });

    QFormLayout *layout = new QFormLayout(this);
    // Holds the dialog at its size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Rows appear in the order added here, not in the order of creation; a row without a label
    // spans both columns.
    layout->addRow(author);
    layout->addRow(buildDate);
    layout->addRow(shader);
    layout->addRow(separatorFacts);
    layout->addRow(QStringLiteral("Host name:"), hostName);
    layout->addRow(QStringLiteral("Machine ID:"), machineId);
    layout->addRow(QStringLiteral("CPU:"), processor);
    layout->addRow(QStringLiteral("Logical processors:"), processors);
    layout->addRow(QStringLiteral("RAM:"), memory);
    layout->addRow(QStringLiteral("System:"), system);
    layout->addRow(QStringLiteral("Compiled with "), language);
    layout->addRow(separatorQuotation);
    layout->addRow(quotation);
    layout->addRow(buttonBox);
}
