#include "widgets/QtWidgetLabelFile.h"

#include "widgets/QtDialogFileOpen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

QtWidgetLabelFile::QtWidgetLabelFile(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_label(nullptr)
{
    setObjectName(QStringLiteral("QtWidgetLabelFile"));

    m_label = new QLabel(text, this);

    // A new child widget is 100 x 30, so both buttons come out square at 30.
    auto *openButton = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton),
                                       QString(), this);
    openButton->setFixedWidth(openButton->height());
    openButton->setToolTip(QStringLiteral("Open image..."));
    connect(openButton, &QAbstractButton::clicked, this, [this] { openFile(); });

    auto *removeButton = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_TrashIcon),
                                         QString(), this);
    removeButton->setToolTip(QStringLiteral("Remove image"));
    removeButton->setFixedWidth(openButton->height());
    connect(removeButton, &QAbstractButton::clicked, this, [this] { removeFile(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(openButton);
    layout->addWidget(removeButton);
}

QtWidgetLabelFile::~QtWidgetLabelFile() = default;

void QtWidgetLabelFile::openFile()
{
    // The dialog's event loop may delete this field, and the dialog with it.
    const QPointer<QtWidgetLabelFile> self(this);
    const QPointer<QtDialogFileOpen> dialog(new QtDialogFileOpen(this));
    dialog->setWindowTitle(QStringLiteral("Open image..."));
    dialog->setNameFilter(QStringLiteral("Image files (*.bmp *.jpg *.jpeg *.png *.tif *.tiff *.webp)"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (self && accepted) {
        const QString path = dialog->selectedFile();
        setFile(path);
        emit fileChanged(path);
    }
    delete dialog;
}

void QtWidgetLabelFile::setFile(const QString &path)
{
    // Elided once, for the width the label has now; the signal carries the
    // whole path.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(path, Qt::ElideMiddle, m_label->width(), 0));
}

void QtWidgetLabelFile::removeFile()
{
    m_label->setText(QString());
    emit fileChanged(QString());
}
