// Draws the two icons of the resource collection and writes them as PNG files
// into the directory given on the command line:
//   qt.png    600 x 600, the toolkit's logo as we draw it for the About dialog
//   font.png  64 x 64 RGBA, two capital letters A, for the font picker button
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

const QColor logoGreen(0x41, 0xcd, 0x52);

// A glyph run as a filled outline, centred on the given point, so the result
// does not depend on text layout or hinting.
QPainterPath centredText(const QString &text, const QFont &font, const QPointF &centre)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    return path.translated(centre - bounds.center());
}

QImage drawLogo()
{
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A rounded green plate with one corner cut off.
    QPainterPath plate;
    plate.moveTo(150, 30);
    plate.lineTo(510, 30);
    plate.quadTo(570, 30, 570, 90);
    plate.lineTo(570, 450);
    plate.lineTo(450, 570);
    plate.lineTo(90, 570);
    plate.quadTo(30, 570, 30, 510);
    plate.lineTo(30, 150);
    plate.closeSubpath();
    painter.fillPath(plate, logoGreen);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(300);
    font.setWeight(QFont::Black);
    painter.fillPath(centredText(QStringLiteral("Qt"), font, QPointF(300, 300)), Qt::white);
    return image;
}

QImage drawFontIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setWeight(QFont::Bold);
    font.setPixelSize(52);
    painter.fillPath(centredText(QStringLiteral("A"), font, QPointF(24, 27)), logoGreen);
    font.setPixelSize(36);
    painter.fillPath(centredText(QStringLiteral("A"), font, QPointF(45, 45)), Qt::black);
    return image;
}

bool save(const QImage &image, const QDir &directory, const QString &name)
{
    const QString path = directory.filePath(name);
    if (image.save(path, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: " << arguments.value(0) << " [-platform offscreen] <output directory>\n";
        return 2;
    }
    const QDir directory(arguments.at(1));
    const bool written = save(drawLogo().convertToFormat(QImage::Format_ARGB32), directory, QStringLiteral("qt.png"))
        && save(drawFontIcon(), directory, QStringLiteral("font.png"));
    return written ? 0 : 1;
}
