#include "render/QtBackgroundImage.h"

#include "render/QtJpegHeader.h"
#include "render/QtPngChunks.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

#include <cmath>

// 96 MB: a 24-megapixel photo decodes within it, progressive or not, and
// with the rest of the picture's way to the screen the saver stays within
// 100 MB of what it takes without a picture.
const qint64 QtBackgroundImage::maximumDecoderBytes = 96 * 1000 * 1000;

namespace {

// What the image readers said on this thread while it reads a picture;
// null on every other thread, whose messages go where they always go.
thread_local QStringList *readerMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

void collectReaderMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The toolkit gives its own default handler as the previous one when
    // none was installed.
    if (readerMessages)
        readerMessages->append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

// The image readers' own complaints (libpng's and libjpeg's among them)
// belong in the log line of a picture that cannot be read, not on the
// standard error. Installed once, for the reading threads only: the other
// threads' messages pass on untouched.
class ReaderMessages
{
public:
    ReaderMessages()
    {
        static const bool installed = (previousHandler = qInstallMessageHandler(collectReaderMessage), true);
        Q_UNUSED(installed)
        readerMessages = &m_said;
    }
    ~ReaderMessages() { readerMessages = nullptr; }
    ReaderMessages(const ReaderMessages &) = delete;
    ReaderMessages &operator=(const ReaderMessages &) = delete;

    QString said() const { return m_said.join(QStringLiteral("; ")); }

private:
    QStringList m_said;
};

qint64 pixelBytes(const QSize &size, int bytesPerPixel)
{
    return qint64(size.width()) * qint64(size.height()) * bytesPerPixel;
}

int bytesPerPixel(QImage::Format format)
{
    // Where the reader does not say, the widest it uses (16 bits a channel).
    if (format == QImage::Format_Invalid)
        return 8;
    return qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The whole picture at the scale that gives its part the decoded size.
QSize wholeScaled(const QSize &imageSize, const QSize &part, const QSize &decoded)
{
    const double factor = double(decoded.width()) / double(part.width());
    return QSize(qMax(1, int(std::lround(imageSize.width() * factor))),
                 qMax(1, int(std::lround(imageSize.height() * factor))));
}

// An image whose transparent parts are black, as the rain's dark shows them.
QImage overBlack(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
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

qint64 QtBackgroundImage::decoderBytes(const QByteArray &format, const QSize &imageSize, QImage::Format pixelFormat,
                                       const QSize &scaledSize, qint64 coefficientBytes)
{
    if (imageSize.isEmpty() || scaledSize.isEmpty())
        return 0;
    const int bytes = bytesPerPixel(pixelFormat);
    const qint64 scaled = pixelBytes(scaledSize, bytes);
    if (format != "jpeg")
        return pixelBytes(imageSize, bytes) + scaled;
    // libjpeg decodes at the smallest eighth no smaller than asked for,
    // a row of blocks at a time at the picture's width (or every
    // coefficient at once); the reader then scales that to the size asked.
    const double factor = qMin(double(imageSize.width()) / scaledSize.width(),
                               double(imageSize.height()) / scaledSize.height());
    const int eighths = qBound(1, int(std::ceil(8.0 / factor)), 8);
    const QSize decoded((imageSize.width() * eighths + 7) / 8, (imageSize.height() * eighths + 7) / 8);
    const qint64 rows = qint64(imageSize.width()) * 16 * 4;
    return coefficientBytes + rows + pixelBytes(decoded, bytes) + scaled;
}

QImage QtBackgroundImage::read(const QString &path, const QSize &viewSize, QString *failure)
{
    const ReaderMessages messages;
    const auto refuse = [&](const QString &why) {
        const QString said = messages.said();
        *failure = QStringLiteral("The background picture %1 %2%3; the rain is drawn over black.")
                           .arg(path, why, said.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(said));
        return QImage();
    };
    const QFileInfo file(path);
    if (!file.exists())
        return refuse(QStringLiteral("does not exist"));
    if (file.isDir())
        return refuse(QStringLiteral("is a folder"));
    // A pipe or a device would keep the reader waiting on data that may
    // never come.
    if (!file.isFile())
        return refuse(QStringLiteral("is not a regular file"));
    QFile device(path);
    if (!device.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened (%1)").arg(device.errorString()));
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // Which reader the file's first bytes call for; no decoder has seen it.
    const QByteArray format = reader.format();
    qint64 coefficientBytes = 0;
    QFile whole(path);
    if (format == "jpeg") {
        const QtJpegHeader header = whole.open(QIODevice::ReadOnly) ? QtJpegHeader::read(&whole) : QtJpegHeader();
        if (!header.isComplete())
            return refuse(QStringLiteral("is damaged: it ends before the picture does"));
        coefficientBytes = header.coefficientBytes();
    } else if (format == "png" && !(whole.open(QIODevice::ReadOnly) && QtPngChunks::isComplete(&whole))) {
        return refuse(QStringLiteral("is damaged: a part of it is missing or altered"));
    }
    // Asked before the size: the ICO reader answers from where the file
    // stands, which reading the size moves past the header.
    const bool readable = !format.isEmpty() && reader.canRead();
    const QSize imageSize = reader.size();
    if (!readable || imageSize.isEmpty())
        return refuse(QStringLiteral("is not an image that can be read (%1)").arg(reader.errorString()));
    // The reader cuts and scales the picture as the file stores it; a
    // picture turned a quarter shows the view's height across.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize storedView = turned ? viewSize.transposed() : viewSize;
    const QRect part = fillRect(imageSize, storedView);
    const QSize decoded = decodedSize(part.size(), storedView);
    const QSize scaled = wholeScaled(imageSize, part.size(), decoded);
    if (decoderBytes(format, imageSize, reader.imageFormat(), scaled, coefficientBytes) > maximumDecoderBytes) {
        return refuse(QStringLiteral("is too large to decode (%1 x %2 pixels)")
                              .arg(imageSize.width())
                              .arg(imageSize.height()));
    }
    // The whole picture, scaled while it is decoded where the reader can:
    // a JPEG reader asked for a part as well decodes that part at full size.
    const bool scalesWhileDecoding = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (scalesWhileDecoding)
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull())
        return refuse(QStringLiteral("could not be decoded (%1)").arg(reader.errorString()));
    // libjpeg warns only of damage, and decodes what it can around it.
    if (format == "jpeg" && !messages.said().isEmpty())
        return refuse(QStringLiteral("is damaged"));
    if (!scalesWhileDecoding)
        image = image.scaled(turned ? scaled.transposed() : scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QSize shown = turned ? decoded.transposed() : decoded;
    const QImage cut = image.copy(fillRect(image.size(), viewSize));
    return overBlack(cut.size() == shown ? cut : cut.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
