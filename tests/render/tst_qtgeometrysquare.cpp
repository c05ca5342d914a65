/*
 * Tests the vertex, texture coordinate and index buffers of a square and the draw made from them.
 * One widget lives for the whole run and lends its context to the tests: a square is built on it,
 * filled by create, drawn through drawInto or by a test's own shader program, and the image is
 * then judged by its pixels. The GL calls need the widget's context to be current, which init sees
 * to.
 */
#include "render/QtGeometrySquare.h"
#include "render/QtRainRenderer.h"
#include "tools/render/QtOffscreenRainWidget.h"
#include "tests/support/TestMain.h"

#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <memory>

namespace {

// Opens the geometry's buffers to the test.
class OpenSquare : public QtGeometrySquare
{
public:
    using QtGeometrySquare::QtGeometrySquare;
    int indexCount() const { return m_indexCount; }
    QOpenGLBuffer *indexBuffer() const { return m_indexBuffer; }
    QOpenGLBuffer *textureCoordinateBuffer() const { return m_textureCoordinateBuffer; }
    QOpenGLBuffer *vertexBuffer() const { return m_vertexBuffer; }
};

// Reads the whole buffer back through the bind point of its own type, so index and vertex buffers
// work alike. An empty result means either a failed read or a buffer without data, so a check for
// emptiness covers both.
QByteArray contents(QOpenGLBuffer *buffer)
{
    // size and read act on the bound buffer, so the bind has to come first.
    buffer->bind();
    QByteArray bytes(buffer->size(), '\0');
    const bool read = buffer->read(0, bytes.data(), bytes.size());
    buffer->release();
    return read ? bytes : QByteArray();
}

} // namespace

// The square in a real widget's context: its GPU buffers read back, and what
// one draw puts into a framebuffer.
class tst_QtGeometrySquare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void createMakesStaticBuffers();
    void oneDrawCoversEveryPixelOnce_data();
    void oneDrawCoversEveryPixelOnce();
    void textureOriginAtTopLeft();
    void drawLeavesNoArrayOrBufferBound();
    void drawWithoutBuffersDrawsNothing();
    void destructorFreesTheGpuBuffers();
    void destroyedBeforeAnyContext();

private:
    // Draws the square into a fresh framebuffer of that size with a program
    // whose fragment stage is given; returns the framebuffer's image.
    QImage drawInto(OpenSquare &square, const QSize &size, const char *fragment, bool additive);

    std::unique_ptr<QtOffscreenRainWidget> m_widget;
    // Belongs to the widget's context and is fetched anew by init; it must not be used once the
    // widget is gone.
    QOpenGLFunctions *m_gl = nullptr;
};

void tst_QtGeometrySquare::initTestCase()
{
    m_widget.reset(new QtOffscreenRainWidget);
    m_widget->resize(64, 36);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    // Exposure alone does not prove that the context exists, and init uses context() without a
    // null check, so validity is awaited too.
    QTRY_VERIFY(m_widget->isValid());
}

void tst_QtGeometrySquare::cleanupTestCase()
{
    m_widget.reset();
}

// Runs before each test function and each data row, so a test does not depend on which context the
// one before it left current.
void tst_QtGeometrySquare::init()
{
    m_widget->makeCurrent();
    m_gl = m_widget->context()->functions();
}

// Returns a null image when the program cannot be built, so callers check for null or compare the
// size before they look at pixels.
QImage tst_QtGeometrySquare::drawInto(OpenSquare &square, const QSize &size, const char *fragment, bool additive)
{
    QOpenGLShaderProgram program;
    const bool built = program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shader/vertex.glsl"))
        && program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) && program.link() && program.bind();
    if (!built)
        return QImage();

    QOpenGLFramebufferObject target(size);
    target.bind();
    m_gl->glViewport(0, 0, size.width(), size.height());
    // Transparent black makes an undrawn pixel read as all zeros and gives additive blending a
    // base of zero.
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    if (additive) {
        m_gl->glEnable(GL_BLEND);
        m_gl->glBlendFunc(GL_ONE, GL_ONE);
    }
    QtRainRenderer::resetProjection();
    square.draw();
    // Blending is state of the context, which the tests share, so it is switched off whether or
    // not this draw used it.
    m_gl->glDisable(GL_BLEND);
    program.release();
    const QImage image = target.toImage();
    target.release();
    return image;
}

// What the buffers hold is what the draws below show; here, that create
// makes them once, filled, for drawing many times.
void tst_QtGeometrySquare::createMakesStaticBuffers()
{
    OpenSquare square(m_widget.get());
    QCOMPARE(square.indexCount(), 0);
    square.create();

    QVERIFY(square.indexCount() > 0);
    QCOMPARE(square.indexBuffer()->type(), QOpenGLBuffer::IndexBuffer);
    QCOMPARE(square.vertexBuffer()->type(), QOpenGLBuffer::VertexBuffer);
    QCOMPARE(square.textureCoordinateBuffer()->type(), QOpenGLBuffer::VertexBuffer);
    for (QOpenGLBuffer *buffer : { square.indexBuffer(), square.textureCoordinateBuffer(), square.vertexBuffer() }) {
        QVERIFY(buffer->isCreated());
        QVERIFY(!contents(buffer).isEmpty());
        QCOMPARE(buffer->usagePattern(), QOpenGLBuffer::StaticDraw);
    }
}

// At 1 x 1, 67 x 37 and 3 x 301 the diagonal between the triangles runs exactly through the centre
// of the middle pixel, for example (0.5, 0.5) of the single one. At 320 x 180 it meets no pixel
// centre.
void tst_QtGeometrySquare::oneDrawCoversEveryPixelOnce_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("67 x 37") << QSize(67, 37);
    QTest::newRow("320 x 180") << QSize(320, 180);
    QTest::newRow("3 x 301") << QSize(3, 301);
}

void tst_QtGeometrySquare::oneDrawCoversEveryPixelOnce()
{
    QFETCH(QSize, size);

    OpenSquare square(m_widget.get());
    square.create();
    // Added up: a pixel drawn twice, along the diagonal of the strip, would
    // come out twice as bright.
    const QImage image = drawInto(square, size, "void main() { gl_FragColor = vec4(0.25); }", true);
    // A failed build gives a null image of size 0 x 0, which is caught here.
    QCOMPARE(image.size(), size);
    // 0.25 of 255 is 63.75, stored as 64. A gap would read 0 and a pixel covered twice about 128,
    // so one comparison finds both.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            QVERIFY2(image.pixel(x, y) == qRgba(64, 64, 64, 64), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
}

void tst_QtGeometrySquare::textureOriginAtTopLeft()
{
    OpenSquare square(m_widget.get());
    square.create();
    // The vertex stage of the rain uses only positions; a stage that passes the
    // texture coordinates shows where they land.
    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                            "varying vec2 st;\n"
                                            "void main() { st = gl_MultiTexCoord0.st; gl_Position = ftransform(); }"));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                            "varying vec2 st;\nvoid main() { gl_FragColor = vec4(st, 0.0, 1.0); }"));
    QVERIFY(program.link() && program.bind());
    const QSize size(64, 36);
    QOpenGLFramebufferObject target(size);
    target.bind();
    m_gl->glViewport(0, 0, size.width(), size.height());
    // The vertex stage above calls ftransform, which reads the fixed-function matrices, so the
    // projection has to be in place before the draw.
    QtRainRenderer::resetProjection();
    square.draw();
    const QImage image = target.toImage();
    target.release();
    program.release();

    // Image rows run from the top; pixel centres lie half a pixel inside.
    const auto low = [](int value) { return value < 8; };
    // Across 64 columns the outer pixel centres give about 2 and 253 of 255, and across 36 rows
    // about 3.5 and 251.5, so the bounds 8 and 247 leave room for rounding.
    const auto high = [](int value) { return value > 247; };
    // Red carries s and green t. A vertical flip would swap the green results and a horizontal one
    // the red, so the four corners together fix the orientation.
    QVERIFY(low(qRed(image.pixel(0, 0))) && low(qGreen(image.pixel(0, 0))));
    QVERIFY(high(qRed(image.pixel(63, 0))) && low(qGreen(image.pixel(63, 0))));
    QVERIFY(low(qRed(image.pixel(0, 35))) && high(qGreen(image.pixel(0, 35))));
    QVERIFY(high(qRed(image.pixel(63, 35))) && high(qGreen(image.pixel(63, 35))));
}

void tst_QtGeometrySquare::drawLeavesNoArrayOrBufferBound()
{
    OpenSquare square(m_widget.get());
    square.create();
    QVERIFY(!drawInto(square, QSize(8, 8), "void main() { gl_FragColor = vec4(1.0); }", false).isNull());

    QVERIFY(!glIsEnabled(GL_VERTEX_ARRAY));
    QVERIFY(!glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // Starting at -1 tells a query that wrote nothing from one that found no buffer bound.
    GLint arrayBuffer = -1;
    GLint elementBuffer = -1;
    m_gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    m_gl->glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    QCOMPARE(arrayBuffer, 0);
    QCOMPARE(elementBuffer, 0);
    QCOMPARE(m_gl->glGetError(), GLenum(GL_NO_ERROR));
}

void tst_QtGeometrySquare::drawWithoutBuffersDrawsNothing()
{
    // Never created: the arrays must not point into client memory.
    OpenSquare square(m_widget.get());
    const QImage image = drawInto(square, QSize(16, 9), "void main() { gl_FragColor = vec4(1.0); }", false);
    // A null image has no pixels to loop over and would pass unnoticed, so the size is compared
    // first.
    QCOMPARE(image.size(), QSize(16, 9));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgba(0, 0, 0, 0));
    }
    QVERIFY(!glIsEnabled(GL_VERTEX_ARRAY));
    QCOMPARE(m_gl->glGetError(), GLenum(GL_NO_ERROR));
}

void tst_QtGeometrySquare::destructorFreesTheGpuBuffers()
{
    OpenSquare *square = new OpenSquare(m_widget.get());
    square->create();
    // The names are kept because the buffer objects can no longer be asked once the square is
    // deleted.
    const GLuint ids[] = { square->indexBuffer()->bufferId(), square->textureCoordinateBuffer()->bufferId(),
                           square->vertexBuffer()->bufferId() };
    for (GLuint id : ids)
        QVERIFY(m_gl->glIsBuffer(id));

    // Another context is current when the square goes; the square reaches
    // its own.
    QOffscreenSurface surface;
    surface.create();
    // No share context is set, so deleting the names while this context is current would leave the
    // widget's buffers alive.
    QOpenGLContext other;
    QVERIFY(other.create());
    QVERIFY(other.makeCurrent(&surface));
    delete square;

    // glIsBuffer answers for the current context, so the widget's has to be back before the names
    // are checked.
    m_widget->makeCurrent();
    for (GLuint id : ids)
        QVERIFY(!m_gl->glIsBuffer(id));
}

void tst_QtGeometrySquare::destroyedBeforeAnyContext()
{
    // Not shown at any point, so the square is destroyed without a context to free buffers in.
    QtOffscreenRainWidget hidden;
    // The widget's own renderer has a square of its own.
    const QList<QtGeometrySquare *> others = hidden.findChildren<QtGeometrySquare *>();
    QtGeometrySquare *square = new QtGeometrySquare(&hidden);
    QCOMPARE(square->parent(), &hidden);
    delete square;
    QCOMPARE(hidden.findChildren<QtGeometrySquare *>(), others);
}

KELVANE_TEST_MAIN(tst_QtGeometrySquare)
#include "tst_qtgeometrysquare.moc"
