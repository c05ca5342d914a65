#include "render/QtBackgroundImage.h"

#include "platform/PlatformProgram.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace {

// Formats whose reader cannot scale while decoding (PNG, BMP, GIF) are
// decoded whole and scaled afterwards, and JPEG's reader scales by at most
// an eighth: a picture that would need more pixels than this on the way is
// refused rather than allowed to take the memory. 40 megapixels (160 MB
// for the moment of the decode) passes every photo and an 8K screenshot.
constexpr qint64 maximumDecodedPixels = 40 * 1000 * 1000;

// What the image readers said while the last picture was read.
QStringList readerMessages;

void collectReaderMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    readerMessages.append(message);
}

// The image readers' own complaints (libpng's among them) belong in the
// log line of a picture that cannot be read, not on the standard error.
class ReaderMessages
{
public:
    ReaderMessages()
        : m_previous(qInstallMessageHandler(collectReaderMessage))
    {
        readerMessages.clear();
    }
    ~ReaderMessages() { qInstallMessageHandler(m_previous); }
    ReaderMessages(const ReaderMessages &) = delete;
    ReaderMessages &operator=(const ReaderMessages &) = delete;

    static QString said() { return readerMessages.join(QStringLiteral("; ")); }

private:
    QtMessageHandler m_previous;
};

qint64 pixelCount(const QSize &size)
{
    return qint64(size.width()) * qint64(size.height());
}

// The pixels the reader holds at once while decoding a part of partSize.
qint64 decodingPixels(const QImageReader &reader, const QSize &partSize)
{
    if (reader.supportsOption(QImageIOHandler::ScaledSize) && reader.supportsOption(QImageIOHandler::ClipRect))
        return pixelCount(partSize) / 64;
    return pixelCount(reader.size());
}

} // namespace

QRect QtBackgroundImage::fillRect(const QSize &imageSize, const QSize &viewSize)
{
    if (imageSize.isEmpty() || viewSize.isEmpty())
        return QRect();
    const QSize part = viewSize.scaled(imageSize, Qt::KeepAspectRatio);
    const QSize kept = part.boundedTo(imageSize).expandedTo(QSize(1, 1));
    return QRect(QPoint((imageSize.width() - kept.width()) / 2, (imageSize.height() - kept.height()) / 2), kept);
}

QSize QtBackgroundImage::decodedSize(const QSize &partSize, const QSize &viewSize)
{
    if (partSize.width() <= viewSize.width() && partSize.height() <= viewSize.height())
        return partSize;
    return partSize.scaled(viewSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage QtBackgroundImage::read(const QString &path, const QSize &viewSize, QString *failure)
{
    const platform::SilencedStandardError quiet;
    const ReaderMessages messages;
    const auto refuse = [&](const QString &why) {
        const QString said = ReaderMessages::said();
        *failure = QStringLiteral("The background picture %1 %2%3; the rain is drawn over black.")
                           .arg(path, why, said.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(said));
        return QImage();
    };
    const QFileInfo file(path);
    if (!file.exists())
        return refuse(QStringLiteral("does not exist"));
    if (file.isDir())
        return refuse(QStringLiteral("is a folder"));
    QImageReader reader(path);
    // Asked first: the ICO reader answers from where the file stands, which
    // reading the size moves past the header.
    const bool readable = reader.canRead();
    const QSize imageSize = reader.size();
    if (!readable || imageSize.isEmpty())
        return refuse(QStringLiteral("is not an image that can be read (%1)").arg(reader.errorString()));
    const QRect part = fillRect(imageSize, viewSize);
    if (decodingPixels(reader, part.size()) > maximumDecodedPixels) {
        return refuse(QStringLiteral("is too large to decode (%1 x %2 pixels)")
                              .arg(imageSize.width())
                              .arg(imageSize.height()));
    }
    const QSize decoded = decodedSize(part.size(), viewSize);
    const bool clips = reader.supportsOption(QImageIOHandler::ClipRect);
    if (clips) {
        reader.setClipRect(part);
        reader.setScaledSize(decoded);
    } else {
        // The whole image at the scale that gives the part its decoded
        // size, then the part cut out of it.
        const double factor = double(decoded.width()) / double(part.width());
        reader.setScaledSize((QSizeF(imageSize) * factor).toSize().expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return refuse(QStringLiteral("could not be decoded (%1)").arg(reader.errorString()));
    if (!clips) {
        const QRect scaledPart = fillRect(image.size(), viewSize);
        image = image.copy(scaledPart).scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}
