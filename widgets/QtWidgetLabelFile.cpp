#include "widgets/QtWidgetLabelFile.h"

#include "widgets/QtDialogFileOpen.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>

#include <set>

namespace {

const QString noFileText = QStringLiteral("None");

} // namespace

QtWidgetLabelFile::QtWidgetLabelFile(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_label(nullptr)
{
    setObjectName(QStringLiteral("QtWidgetLabelFile"));

    m_label = new QLabel(text.isEmpty() ? noFileText : text, this);
    // The label takes whatever room the row leaves it, however long the
    // path, and shows the path elided to it again whenever it changes.
    m_label->setSizePolicy(QSizePolicy::Ignored, m_label->sizePolicy().verticalPolicy());
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(noFileText));
    m_label->installEventFilter(this);

    // A new child widget is 100 x 30, so both buttons come out square at 30.
    auto *openButton = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton),
                                       QString(), this);
    openButton->setObjectName(QStringLiteral("openImageButton"));
    openButton->setFixedWidth(openButton->height());
    openButton->setToolTip(QStringLiteral("Open image..."));
    openButton->setAccessibleName(QStringLiteral("Open image..."));
    connect(openButton, &QAbstractButton::clicked, this, [this] { openFile(); });

    auto *removeButton = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_TrashIcon),
                                         QString(), this);
    removeButton->setObjectName(QStringLiteral("removeImageButton"));
    removeButton->setToolTip(QStringLiteral("Remove image"));
    removeButton->setAccessibleName(QStringLiteral("Remove image"));
    removeButton->setFixedWidth(openButton->height());
    connect(removeButton, &QAbstractButton::clicked, this, [this] { removeFile(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(openButton);
    layout->addWidget(removeButton);
}

QtWidgetLabelFile::~QtWidgetLabelFile() = default;

QString QtWidgetLabelFile::imageNameFilter(const QList<QByteArray> &readableFormats)
{
    // Sorted and each once: the reader names some formats twice ("jpg",
    // "jpeg") and in no promised order.
    std::set<QString> extensions;
    for (const QByteArray &format : readableFormats) {
        if (!format.isEmpty())
            extensions.insert(QStringLiteral("*.") + QString::fromLatin1(format).toLower());
    }
    QStringList patterns(extensions.begin(), extensions.end());
    return QStringLiteral("Image files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString QtWidgetLabelFile::startFolder(const QString &chosenPath)
{
    if (!chosenPath.isEmpty()) {
        const QDir chosenFolder = QFileInfo(chosenPath).absoluteDir();
        if (chosenFolder.exists())
            return chosenFolder.path();
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

bool QtWidgetLabelFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        showPath();
    return QWidget::eventFilter(watched, event);
}

void QtWidgetLabelFile::openFile()
{
    // The dialog's event loop may delete this field, and the dialog with it.
    const QPointer<QtWidgetLabelFile> self(this);
    const QPointer<QtDialogFileOpen> dialog(new QtDialogFileOpen(this));
    dialog->setWindowTitle(QStringLiteral("Open image..."));
    dialog->setNameFilter(imageNameFilter(QImageReader::supportedImageFormats()));
    // Never the working directory, which is "/" for a saver the system starts.
    dialog->setDirectory(startFolder(m_path));
    if (!m_path.isEmpty() && QFileInfo(m_path).isFile())
        dialog->selectFile(m_path);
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
    m_path = path;
    if (m_path.isEmpty()) {
        m_label->setText(noFileText);
        m_label->setToolTip(QString());
        return;
    }
    m_label->setToolTip(m_path);
    showPath();
}

void QtWidgetLabelFile::showPath()
{
    // Until a file is chosen, the label keeps the text the field was made with.
    if (m_path.isEmpty())
        return;
    // The beginning and the end of the path around an ellipsis; the signal
    // and the tool tip carry the whole path.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(m_path, Qt::ElideMiddle, m_label->width(), 0));
}

void QtWidgetLabelFile::removeFile()
{
    setFile(QString());
    emit fileChanged(QString());
}
