#include "tools/render/QtOffscreenRainWidget.h"
#include "render/QtRainSettings.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

// The picture's settings on the real shader: frames drawn off screen with
// chosen colours, speed and background picture, against the default frame.
class tst_RainSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void speedIsAChangeOfTime_data();
    void speedIsAChangeOfTime();
    void redColoursGiveRedGlyphsOnly();
    void eachColourChangesTheFrame_data();
    void eachColourChangesTheFrame();
    void backgroundShowsDimmedWhereTheRainLeavesThePixel();
    void changedBackgroundIsReadAgain();
    void reshapedFrameIsCutAgain();
    void unusableBackgroundGivesBlackAndOneLogLine_data();
    void unusableBackgroundGivesBlackAndOneLogLine();
    void pathWithALineBreakStaysOneLogLine();

private:
    // The frame's float pixels, rows from the top.
    static QVector<QVector4D> frame(const QtRainSettings &settings, float time);
    static QVector<QVector4D> pixelsOf(const QtOffscreenRainWidget &renderer);
    static QStringList logLines();

    QTemporaryDir m_directory;
};

namespace {

const QSize frameSize(160, 90);
// Well into the walk, with rain near and far.
const float frameTime = 52.5f;
// The share of the picture's brightness that shows behind the rain.
const float backgroundDim = 0.35f;

bool sameFloats(const QVector<QVector4D> &a, const QVector<QVector4D> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QVector4D)) == 0;
}

QVector3D red(1.0f, 0.0f, 0.0f);


} // namespace

void tst_RainSettings::initTestCase()
{
    QVERIFY(m_directory.isValid());
}

QVector<QVector4D> tst_RainSettings::pixelsOf(const QtOffscreenRainWidget &renderer)
{
    QVector<QVector4D> pixels;
    for (int y = 0; y < renderer.frameSize().height(); ++y)
        for (int x = 0; x < renderer.frameSize().width(); ++x)
            pixels.append(renderer.pixel(x, y));
    return pixels;
}

QVector<QVector4D> tst_RainSettings::frame(const QtRainSettings &settings, float time)
{
    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    if (!renderer.render(frameSize, time))
        return {};
    return pixelsOf(renderer);
}

QStringList tst_RainSettings::logLines()
{
    QFile log(qtApp()->logFilePath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void tst_RainSettings::speedIsAChangeOfTime_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<float>("time");

    // Products exact in single precision.
    QTest::newRow("2 x 7.5") << 2.0 << 7.5f;
    QTest::newRow("0.25 x 52") << 0.25 << 52.0f;
    QTest::newRow("4 x 113.25") << 4.0 << 113.25f;
    QTest::newRow("1.5 x 21") << 1.5 << 21.0f;
}

void tst_RainSettings::speedIsAChangeOfTime()
{
    QFETCH(double, speed);
    QFETCH(float, time);

    QtRainSettings faster;
    faster.speed = speed;
    const QVector<QVector4D> atSpeed = frame(faster, time);
    const QVector<QVector4D> later = frame(QtRainSettings(), float(speed) * time);
    QVERIFY(!atSpeed.isEmpty());
    QVERIFY(sameFloats(atSpeed, later));
    // And not the frame of the unscaled time.
    QVERIFY(!sameFloats(atSpeed, frame(QtRainSettings(), time)));
}

void tst_RainSettings::redColoursGiveRedGlyphsOnly()
{
    QtRainSettings settings;
    settings.headColor = red;
    settings.tailColor = red;
    const QVector<QVector4D> pixels = frame(settings, frameTime);
    QCOMPARE(pixels.size(), frameSize.width() * frameSize.height());
    int lit = 0;
    for (const QVector4D &pixel : pixels) {
        QCOMPARE(pixel.y(), 0.0f);
        QCOMPARE(pixel.z(), 0.0f);
        lit += pixel.x() > 0.25f ? 1 : 0;
    }
    QVERIFY2(lit > pixels.size() / 50, qPrintable(QString::number(lit)));
}

void tst_RainSettings::eachColourChangesTheFrame_data()
{
    QTest::addColumn<bool>("head");

    QTest::newRow("head") << true;
    QTest::newRow("tail") << false;
}

void tst_RainSettings::eachColourChangesTheFrame()
{
    QFETCH(bool, head);

    QtRainSettings settings;
    (head ? settings.headColor : settings.tailColor) = red;
    const QVector<QVector4D> defaultFrame = frame(QtRainSettings(), frameTime);
    const QVector<QVector4D> changed = frame(settings, frameTime);
    QCOMPARE(changed.size(), defaultFrame.size());
    int differing = 0;
    for (int k = 0; k < changed.size(); ++k)
        differing += changed.at(k) != defaultFrame.at(k) ? 1 : 0;
    // Heads are few, tails many: either shows in a good number of pixels.
    QVERIFY2(differing > 20, qPrintable(QString::number(differing)));
}

void tst_RainSettings::backgroundShowsDimmedWhereTheRainLeavesThePixel()
{
    // Red above, blue below: a picture drawn upside down shows too.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = m_directory.filePath(QStringLiteral("halves.png"));
    QVERIFY(picture.save(path));

    QtRainSettings settings;
    settings.background = path;
    const QVector<QVector4D> over = frame(settings, frameTime);
    const QVector<QVector4D> black = frame(QtRainSettings(), frameTime);
    QCOMPARE(over.size(), black.size());
    int uncovered = 0;
    int covered = 0;
    for (int k = 0; k < over.size(); ++k) {
        const int row = k / frameSize.width();
        // Rows next to the seam mix both halves.
        if (qAbs(row - frameSize.height() / 2) <= 1)
            continue;
        const bool top = row < frameSize.height() / 2;
        const QVector4D &rain = black.at(k);
        const QVector4D &pixel = over.at(k);
        // The picture adds to its own channel only: the glyph's green is
        // untouched everywhere.
        QCOMPARE(pixel.y(), rain.y());
        if (rain.toVector3D().isNull()) {
            ++uncovered;
            const QVector3D expected = top ? QVector3D(backgroundDim, 0, 0) : QVector3D(0, 0, backgroundDim);
            QVERIFY2((pixel.toVector3D() - expected).length() < 1e-5f,
                     qPrintable(QStringLiteral("pixel %1: %2 %3 %4").arg(k).arg(pixel.x()).arg(pixel.y()).arg(pixel.z())));
        } else if (rain.y() > 0.5f) {
            // A bright glyph shows over the picture: most of its light is
            // the glyph's.
            ++covered;
            QVERIFY(pixel.y() > (top ? pixel.x() - rain.x() : pixel.z() - rain.z()));
        }
    }
    QVERIFY2(uncovered > 100 && covered > 10, qPrintable(QStringLiteral("%1 %2").arg(uncovered).arg(covered)));
}

// One renderer, as one view: a new path is read at the next frame, and no
// path gives black again.
void tst_RainSettings::changedBackgroundIsReadAgain()
{
    QImage picture(32, 18, QImage::Format_RGB32);
    const QString red = m_directory.filePath(QStringLiteral("red.png"));
    const QString blue = m_directory.filePath(QStringLiteral("blue.png"));
    picture.fill(Qt::red);
    QVERIFY(picture.save(red));
    picture.fill(Qt::blue);
    QVERIFY(picture.save(blue));

    // A pixel that no rain covers.
    const QVector<QVector4D> black = frame(QtRainSettings(), frameTime);
    const int uncovered = black.indexOf(QVector4D(0, 0, 0, 1));
    QVERIFY(uncovered >= 0);
    const QPoint at(uncovered % frameSize.width(), uncovered / frameSize.width());

    QtOffscreenRainWidget renderer;
    const auto pixelWith = [&](const QString &background) {
        QtRainSettings settings;
        settings.background = background;
        renderer.setRainSettings(settings);
        return renderer.render(frameSize, frameTime) ? renderer.pixel(at.x(), at.y()) : QVector4D(-1, -1, -1, -1);
    };
    QCOMPARE(pixelWith(red), QVector4D(backgroundDim, 0, 0, 1));
    QCOMPARE(pixelWith(blue), QVector4D(0, 0, backgroundDim, 1));
    QCOMPARE(pixelWith(QString()), QVector4D(0, 0, 0, 1));
}

void tst_RainSettings::reshapedFrameIsCutAgain()
{
    // A red band down the middle of a square picture, blue beside it: a
    // wide frame shows the whole width, blue at the sides; a tall one only
    // the middle, all red.
    QImage picture(360, 360, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 360; ++y)
        for (int x = 60; x < 300; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = m_directory.filePath(QStringLiteral("band.png"));
    QVERIFY(picture.save(path));

    const QSize tall(90, 160);
    QtRainSettings settings;
    const QVector<QVector4D> bare = [&] {
        QtOffscreenRainWidget renderer;
        renderer.setRainSettings(settings);
        return renderer.render(tall, frameTime) ? pixelsOf(renderer) : QVector<QVector4D>();
    }();
    QCOMPARE(bare.size(), tall.width() * tall.height());

    settings.background = path;
    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    QVERIFY(renderer.render(frameSize, frameTime));
    QVERIFY(pixelsOf(renderer).contains(QVector4D(0, 0, backgroundDim, 1)));
    QVERIFY(renderer.render(tall, frameTime));
    const QVector<QVector4D> reshaped = pixelsOf(renderer);
    int uncovered = 0;
    for (int k = 0; k < bare.size(); ++k) {
        if (bare.at(k) != QVector4D(0, 0, 0, 1))
            continue;
        ++uncovered;
        QVERIFY2(reshaped.at(k) == QVector4D(backgroundDim, 0, 0, 1),
                 qPrintable(QStringLiteral("%1,%2").arg(k % tall.width()).arg(k / tall.width())));
    }
    QVERIFY(uncovered > tall.width() * tall.height() / 10);
}

void tst_RainSettings::unusableBackgroundGivesBlackAndOneLogLine_data()
{
    addUnusableImageRows();
}

void tst_RainSettings::unusableBackgroundGivesBlackAndOneLogLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    const QString path = m_directory.filePath(name);
    QVERIFY(makeUnusableImage(path, name, content));
    QFile::remove(qtApp()->logFilePath());

    QtRainSettings settings;
    settings.background = path;
    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    // Several frames: the file is tried once.
    for (int k = 0; k < 3; ++k)
        QVERIFY(renderer.render(frameSize, frameTime));
    QVERIFY(sameFloats(pixelsOf(renderer), frame(QtRainSettings(), frameTime)));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
}

// A file name may hold a line break; the log's line about it stays one.
void tst_RainSettings::pathWithALineBreakStaysOneLogLine()
{
#ifdef Q_OS_WIN
    QSKIP("A Windows file name cannot hold a line break");
#endif
    const QString path = m_directory.filePath(QStringLiteral("first\nsecond.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no image");
    file.close();
    QFile::remove(qtApp()->logFilePath());

    QtRainSettings settings;
    settings.background = path;
    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    QVERIFY(renderer.render(frameSize, frameTime));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(m_directory.filePath(QStringLiteral("first\\nsecond.png"))), qPrintable(lines.first()));
}

KELVANE_TEST_MAIN(tst_RainSettings)

#include "tst_rainsettings.moc"
