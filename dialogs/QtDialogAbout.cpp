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

    QtLabelHttp *author = new QtLabelHttp(authorAddress, authorText, this);
    author->setAlignment(Qt::AlignCenter);

    QLabel *buildDate = new QLabel(QStringLiteral("Build on %1").arg(QtSystemInformation::buildDate(m_locale)), this);
    buildDate->setAlignment(Qt::AlignCenter);

    QtLabelHttp *shader = new QtLabelHttp(shaderAddress, shaderText, this);
    shader->setAlignment(Qt::AlignCenter);

    QtFrameSeparator *separatorFacts = new QtFrameSeparator(this);

    QLabel *hostName = new QLabel(QSysInfo::machineHostName(), this);
    QLabel *machineId = new QLabel(QtSystemInformation::machineId(), this);
    QLabel *processor = new QLabel(
        QtSystemInformation::processorText(QtSystemInformation::processorName(), QtSystemInformation::processorSpeed()),
        this);
    QLabel *processors = new QLabel(QtSystemInformation::logicalProcessors(m_locale), this);
    QLabel *memory = new QLabel(QtSystemInformation::memorySize(), this);
    QLabel *system = new QLabel(QtSystemInformation::systemName(), this);
    QLabel *language = new QLabel(QtSystemInformation::languageStandard(), this);

    QtFrameSeparator *separatorQuotation = new QtFrameSeparator(this);

    QtLabelHttp *quotation = new QtLabelHttp(quotationAddress, quotationText, this);
    quotation->setAlignment(Qt::AlignCenter);

    QDialogButtonBox *buttonBox = new QDialogButtonBox(this);
    QPushButton *close = buttonBox->addButton(QDialogButtonBox::Close);
    close->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    QPushButton *logo = new QPushButton(buttonBox);
    logo->setIcon(QIcon(QStringLiteral(":/icon/qt.png")));
    buttonBox->addButton(logo, QDialogButtonBox::ActionRole);
    connect(logo, &QAbstractButton::clicked, this, [] { QApplication::aboutQt(); });

    QFormLayout *layout = new QFormLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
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
