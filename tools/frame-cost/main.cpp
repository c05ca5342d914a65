// kelvane-frame-cost: the processor time of a full-screen frame of the rain,
// drawn four ways at one scale: as the saver's window draws it (QtRainWindow,
// the reduced frame stretched into the window's back buffer in one pass), as
// the rain view, an OpenGL widget, draws it (a reduced frame stretched into
// the view's framebuffer, which the toolkit then composes into the window),
// straight into a window's back buffer by hand, and the shader alone at the
// size it draws; then each of the first two over the shader alone. With
// --passes, the straight way also gives each pass its own figure; every pass
// then waits for the GL to finish, which costs a little of its own. The X server's share of a swap (it copies the frame
// to the screen) is the server's processor time, not counted here.

#include "render/QtRainRenderer.h"
#include "render/QtRainWindow.h"
#include "render/QtRenderScale.h"
#include "render/QtSorvex.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPalette>
#include <QScreen>
#include <QTextStream>
#include <QWindow>

#include <ctime>
#include <functional>
#include <memory>

namespace {

// Milliseconds of processor time of the whole process, every thread of the
// software rasteriser included (so on Linux; on Windows std::clock counts
// wall time).
double processorMilliseconds()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Processor milliseconds a frame, by way.
QMap<QString, double> &costs()
{
    static QMap<QString, double> byWay;
    return byWay;
}

void report(const QString &way, double processor, double seconds, int frames)
{
    costs().insert(way, processor / frames);
    out() << QStringLiteral("%1: %2 ms of processor a frame, %3 frames a second\n")
                     .arg(way, -16)
                     .arg(processor / frames, 0, 'f', 1)
                     .arg(frames / seconds, 0, 'f', 2);
    out().flush();
}

// A window of the saver: black, with the rain over all of it, which shows
// frames through frameSwapped.
template <typename Picture>
void measureWindow(const QString &way, QWidget *window, Picture *picture, int warmUp, int frames,
                   const std::function<void()> &done)
{
    QPalette black = window->palette();
    black.setColor(QPalette::Window, Qt::black);
    window->setPalette(black);
    window->setAutoFillBackground(true);
    QtRainSettings settings;
    // The picture asks for frames as fast as they come.
    settings.frameRate = 1000;
    picture->setRainSettings(settings);
    window->setGeometry(QGuiApplication::primaryScreen()->geometry());
    window->showFullScreen();

    auto shown = std::make_shared<int>(0);
    auto processor = std::make_shared<double>(0.0);
    auto clock = std::make_shared<QElapsedTimer>();
    QObject::connect(picture, &Picture::frameSwapped, window, [=] {
        if (*shown == warmUp) {
            *processor = processorMilliseconds();
            clock->start();
        }
        if (++*shown <= warmUp + frames)
            return;
        report(way, processorMilliseconds() - *processor, clock->nsecsElapsed() / 1e9, frames);
        window->hide();
        window->deleteLater();
        done();
    });
}

// The rain view, an OpenGL widget, over all of a window.
void measureView(int warmUp, int frames, const std::function<void()> &done)
{
    auto *window = new QWidget;
    auto *view = new QtSorvex(window, Qt::WindowFlags());
    view->setGeometry(QGuiApplication::primaryScreen()->geometry());
    measureWindow(QStringLiteral("rain view"), window, view, warmUp, frames, done);
}

// The saver's own: the rain's window put in a window of the saver.
void measureSaverWindow(int warmUp, int frames, const std::function<void()> &done)
{
    auto *window = new QWidget;
    auto *picture = new QtRainWindow;
    QWidget *container = QWidget::createWindowContainer(picture, window);
    container->setGeometry(QGuiApplication::primaryScreen()->geometry());
    measureWindow(QStringLiteral("saver window"), window, picture, warmUp, frames, done);
}

void measureSurface(int warmUp, int frames, double scale, bool passes)
{
    // The window's own surface, drawn by hand: no toolkit composes it.
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.showFullScreen();
    QOpenGLContext context;
    context.create();
    context.makeCurrent(&window);
    // Owns the renderer's objects only; never shown.
    QtSorvex owner(nullptr, Qt::WindowFlags());
    auto *rain = new QtRainRenderer(&owner);
    rain->create();
    QOpenGLFunctions *gl = context.functions();

    const QSize size = window.size() * window.devicePixelRatio();
    const QSize drawn = QtRenderScale::drawnSize(size, scale);
    auto *alone = new QOpenGLFramebufferObject(drawn);

    const auto run = [&](const QString &way, const std::function<void(float)> &frame) {
        double processor = 0.0;
        QElapsedTimer clock;
        for (int i = 0; i < warmUp + frames; ++i) {
            if (i == warmUp) {
                processor = processorMilliseconds();
                clock.start();
            }
            frame(20.0f + 0.04f * i);
            QCoreApplication::processEvents();
        }
        report(way, processorMilliseconds() - processor, clock.nsecsElapsed() / 1e9, frames);
    };

    run(QStringLiteral("shader alone"), [&](float time) {
        rain->draw(drawn, 1.0, time, alone);
        gl->glFinish();
    });
    run(QStringLiteral("straight"), [&](float time) {
        rain->draw(size, scale, time);
        context.swapBuffers(&window);
        context.makeCurrent(&window);
    });
    if (passes) {
        double shader = 0.0, stretch = 0.0, swap = 0.0;
        for (int i = 0; i < warmUp + frames; ++i) {
            const float time = 20.0f + 0.04f * i;
            const double begin = processorMilliseconds();
            rain->draw(drawn, 1.0, time, alone);
            gl->glFinish();
            const double drawnAt = processorMilliseconds();
            QOpenGLFramebufferObject::blitFramebuffer(nullptr, QRect(QPoint(), size), alone,
                                                      QRect(QPoint(), drawn), GL_COLOR_BUFFER_BIT, GL_LINEAR);
            gl->glFinish();
            const double stretchedAt = processorMilliseconds();
            context.swapBuffers(&window);
            context.makeCurrent(&window);
            const double swappedAt = processorMilliseconds();
            if (i >= warmUp) {
                shader += drawnAt - begin;
                stretch += stretchedAt - drawnAt;
                swap += swappedAt - stretchedAt;
            }
            QCoreApplication::processEvents();
        }
        out() << QStringLiteral("passes: reduced picture %1 ms, stretch into the back buffer %2 ms, swap %3 ms\n")
                         .arg(shader / frames, 0, 'f', 1)
                         .arg(stretch / frames, 0, 'f', 1)
                         .arg(swap / frames, 0, 'f', 1);
    }
    delete alone;
    delete rain;
    context.doneCurrent();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Prints the processor time of a full-screen frame of the rain on the primary\n"
            "screen, drawn as the saver's window draws it, as the rain view (the settings\n"
            "dialog's widget) draws it and straight into a window by hand, and of the\n"
            "shader alone at the size drawn; then the first two over the shader alone. Run it on a quiet machine, for example:\n"
            "  xvfb-run -s '-screen 0 1920x1080x24' kelvane-frame-cost --scale 0.3333"));
    parser.addHelpOption();
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Part of each side drawn."),
                                         QStringLiteral("scale"), QStringLiteral("0.3333"));
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames measured each way."),
                                          QStringLiteral("frames"), QStringLiteral("20"));
    const QCommandLineOption passesOption(QStringLiteral("passes"), QStringLiteral("Each pass of the straight way apart."));
    parser.addOptions({ scaleOption, framesOption, passesOption });
    parser.process(app);

    const double scale = qBound(0.05, parser.value(scaleOption).toDouble(), 1.0);
    const int frames = qMax(1, parser.value(framesOption).toInt());
    // The first frames build the program and settle the window.
    const int warmUp = 5;
    const bool passes = parser.isSet(passesOption);
    qputenv("KELVANE_RENDER_SCALE", QByteArray::number(scale));
    measureSaverWindow(warmUp, frames, [=] {
        measureView(warmUp, frames, [=] {
            measureSurface(warmUp, frames, scale, passes);
            for (const QString &way : { QStringLiteral("saver window"), QStringLiteral("rain view") }) {
                out() << QStringLiteral("%1 over shader alone: %2\n")
                                 .arg(way)
                                 .arg(costs().value(way) / costs().value(QStringLiteral("shader alone")), 0, 'f', 2);
            }
            out().flush();
            QCoreApplication::quit();
        });
    });
    return app.exec();
}
