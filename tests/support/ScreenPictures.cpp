/*
 * Checks a stopped program's windows against frames the renderer draws for the same moments.
 * checkEachScreen leads: grabStill brings back the pictures and the last frame times,
 * matchingTimes finds the time at which each picture was drawn, and checkScreensAgree compares the
 * screens with each other. The value of screens matters at both ends, in arguments() for what to
 * draw and in checkScreensAgree for how the screens relate. Every expected frame goes through
 * render() and its one output path, so renders must follow one another. The interval and offset
 * functions work on frame log lines alone.
 */
#include "tests/support/ScreenPictures.h"
#include "tests/support/FrameLog.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <signal.h>

namespace {

// The camera's walk takes this long at the default speed: apart, the second
// of two screens flies half of it ahead.
constexpr double walkSeconds = 480.0;

} // namespace

ScreenPictures::ScreenPictures(const QString &renderer)
    : m_renderer(renderer)
{
}

bool ScreenPictures::isValid() const
{
    // False when the temporary directory that render() writes into could not be made.
    return m_files.isValid();
}

QImage ScreenPictures::render(const QStringList &arguments)
{
    const QString path = m_files.filePath(QStringLiteral("frame.png"));
    // Without this, a renderer that ends well but writes nothing would pass off the frame of the
    // call before as its own.
    QFile::remove(path);
    TestProcess renderer(m_renderer);
    renderer.setOutput(TestProcess::Kept, TestProcess::Kept);
    if (renderer.run(arguments + QStringList{ path }, 2 * TimeLimit::start()) != 0)
        return QImage();
    // The same format as the grabs in grabStill. A file that cannot be read stays a null image.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QStringList ScreenPictures::arguments(const QString &screens, const QRect &geometry, const QSize &desktop, float time)
{
    QStringList arguments;
    // A screen at (1280, 0) of a 2560x720 desktop gets "--desktop 2560x720 --screen-at 1280,0 1280
    // 720 12.5" at 12.5 s. Other values of screens leave out the first four, so the picture is
    // drawn for the screen alone.
    if (screens == QLatin1String("across"))
        arguments << QStringLiteral("--desktop") << QStringLiteral("%1x%2").arg(desktop.width()).arg(desktop.height())
                  << QStringLiteral("--screen-at") << QStringLiteral("%1,%2").arg(geometry.x()).arg(geometry.y());
    arguments << QString::number(geometry.width()) << QString::number(geometry.height()) << timeText(time);
    return arguments;
}

QVector<float> ScreenPictures::matchingTimes(const QString &screens, const QVector<Shown> &shown,
                                             const QVector<float> &times, const QSize &desktop, QString *mismatch)
{
    // -1 stands for no match, and checkEachScreen looks for exactly that value.
    QVector<float> timeOf(shown.size(), -1);
    for (int screen = 0; screen < shown.size(); ++screen) {
        // The times come without telling which window they belong to, so each screen is held
        // against each of them: two screens and two times take four renders. When several match,
        // the last one stays.
        for (const float time : times) {
            const QImage expected = render(arguments(screens, shown.at(screen).geometry, desktop, time));
            if (expected.isNull()) {
                *mismatch = QStringLiteral("the renderer drew no frame at %1 s").arg(time);
                continue;
            }
            // Zero still allows each channel to be off by one, as differingPixels counts. mismatch
            // is also written for times that fail beside one that matches, so it means something
            // only when a screen is left at -1.
            const int differing = differingPixels(shown.at(screen).image, expected);
            if (differing == 0)
                timeOf[screen] = time;
            else
                *mismatch = QStringLiteral("screen %1 at %2 s: %3 pixels differ").arg(screen).arg(time).arg(differing);
        }
    }
    return timeOf;
}

void ScreenPictures::checkScreensAgree(const QString &screens, const QVector<Shown> &shown,
                                       const QVector<float> &timeOf, const QSize &desktop, double frameSeconds)
{
    // Frames of 0.1 s give the least of 0.5 s, frames of 0.4 s give 0.8 s.
    const double moments = qMax(0.5, 2.0 * frameSeconds);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(timeOf.size(), 2);
    if (screens == QLatin1String("across")) {
        // The columns on either side of the edge are those of one picture of
        // the whole desktop.
        const QStringList whole{ QString::number(desktop.width()), QString::number(desktop.height()) };
        // Each side is drawn at the time of its own screen, since the two may show different
        // frames.
        const QImage left = render(whole + QStringList{ timeText(timeOf.at(0)) });
        const QImage right = render(whole + QStringList{ timeText(timeOf.at(1)) });
        const QRect leftScreen = shown.at(0).geometry;
        const QRect rightScreen = shown.at(1).geometry;
        // QRect::right() is the last column inside: a screen 1280 wide at x 0 gives column 1279,
        // and its neighbour starts at 1280.
        const QRect leftColumn(leftScreen.right(), leftScreen.top(), 1, leftScreen.height());
        const QRect rightColumn(rightScreen.left(), rightScreen.top(), 1, rightScreen.height());
        // A grab starts at its window's corner, the whole picture at the desktop's, so only the
        // grab's column has to be shifted back.
        QCOMPARE(differingPixels(shown.at(0).image.copy(leftColumn.translated(-leftScreen.topLeft())),
                                 left.copy(leftColumn)),
                 0);
        QCOMPARE(differingPixels(shown.at(1).image.copy(rightColumn.translated(-rightScreen.topLeft())),
                                 right.copy(rightColumn)),
                 0);
    }
    if (screens == QLatin1String("apart")) {
        // Half the walk apart, give or take the frame between.
        const double apart = std::fmod(std::fabs(double(timeOf.at(1)) - double(timeOf.at(0))), walkSeconds);
        QVERIFY2(qAbs(apart - walkSeconds / 2) < moments, qPrintable(QString::number(apart)));
        const QSize second = shown.at(1).geometry.size();
        // More than a tenth of the pixels: two screens of 1280x720 must differ in over 92160, so a
        // few stray pixels do not pass for another picture.
        QVERIFY(differingPixels(shown.at(0).image, shown.at(1).image) > second.width() * second.height() / 10);
    } else {
        // One clock for both: their frames are moments apart.
        QVERIFY2(qAbs(timeOf.at(1) - timeOf.at(0)) < moments,
                 qPrintable(QStringLiteral("%1 s against %2 s").arg(timeOf.at(0)).arg(timeOf.at(1))));
    }
}

void ScreenPictures::checkEachScreen(const QString &screens, qint64 processId, FrameLog *log,
                                     const QVector<xcb_window_t> &windows, const XcbClient &client,
                                     const QVector<QRect> &geometries, const QSize &desktop, int frameLimit)
{
    bool matched = false;
    QString mismatch;
    for (int attempt = 0; attempt < 4 && !matched; ++attempt) {
        QVector<float> times;
        // Stopping, grabbing and reading are done anew in each attempt, so pictures and times
        // belong to the same halt.
        const QVector<Shown> shown = grabStill({ processId }, { log }, windows, client, &times);
        // Each view must have logged a frame by now; matchingTimes could not find a screen's time
        // otherwise.
        QCOMPARE(times.size(), geometries.size());
        for (int screen = 0; screen < geometries.size(); ++screen)
            QCOMPARE(shown.at(screen).geometry, geometries.at(screen));
        const QVector<float> timeOf = matchingTimes(screens, shown, times, desktop, &mismatch);
        matched = !timeOf.contains(-1.0f);
        if (!matched) {
            // The program runs again here. Waiting for four more frames makes sure that the next
            // attempt looks at newer ones.
            QVERIFY(log->waitForFrames(log->frames().size() + 4, frameLimit));
            continue;
        }
        checkScreensAgree(screens, shown, timeOf, desktop, longestMedianInterval(log->frames()));
        // A failed check inside checkScreensAgree returns only from there, so the failure has to
        // be asked for before going on.
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(matched, qPrintable(mismatch));
}

// The order matters: stop, let the output settle, grab, read the logs, continue. Were a program
// still drawing, its window could be ahead of the time read for it.
QVector<ScreenPictures::Shown> ScreenPictures::grabStill(const QVector<qint64> &processIds,
                                                         const QVector<FrameLog *> &logs,
                                                         const QVector<xcb_window_t> &windows,
                                                         const XcbClient &client, QVector<float> *lastTimes)
{
    for (const qint64 processId : processIds)
        ::kill(pid_t(processId), SIGSTOP);
    // What they wrote before they stopped.
    QTest::qWait(300);
    QVector<Shown> shown;
    for (const xcb_window_t window : windows)
        shown.append(Shown{ client.rootGeometry(window), client.grab(window).convertToFormat(QImage::Format_RGB32) });
    lastTimes->clear();
    for (FrameLog *log : logs) {
        log->read();
        // Later frames replace earlier ones of the same view, which leaves the last. The map hands
        // them out by the name of the view, not by the place of its screen.
        QMap<QByteArray, float> last;
        for (const FrameLogLine &frame : log->frames())
            last.insert(frame.view, frame.time);
        for (const float time : qAsConst(last))
            lastTimes->append(time);
    }
    // Nothing between the stop and this loop returns early; a return added there would leave the
    // programs stopped.
    for (const qint64 processId : processIds)
        ::kill(pid_t(processId), SIGCONT);
    return shown;
}

QVector<xcb_window_t> ScreenPictures::windowsLeftToRight(const XcbClient &client, const QByteArray &windowClass,
                                                         int count, int timeout)
{
    QVector<xcb_window_t> windows;
    // The list is looked up anew at each poll, and the last one found is kept. The count must be
    // exact: with one window too many it goes on waiting.
    const bool shown = QTest::qWaitFor(
        [&] {
            windows = client.viewableWindowsOfClass(windowClass);
            return windows.size() == count;
        },
        timeout);
    if (!shown)
        return {};
    // By the position on the root window, so that index 0 is the left screen, as checkScreensAgree
    // takes it.
    std::sort(windows.begin(), windows.end(),
              [&client](xcb_window_t a, xcb_window_t b) { return client.rootGeometry(a).x() < client.rootGeometry(b).x(); });
    return windows;
}

QString ScreenPictures::timeText(float time)
{
    // Nine significant digits are enough to get the same float back: 0.1f is written as
    // 0.100000001.
    return QString::number(double(time), 'g', 9);
}

QMap<QByteArray, double> ScreenPictures::clockOffsets(const QVector<FrameLogLine> &frames)
{
    QMap<QByteArray, double> offsets;
    for (const FrameLogLine &frame : frames) {
        // A frame that ended at 12500000000 ns with iTime 2 gives 10.5 s. Slow drawing only adds
        // to this, which is why the least is the closest to the clock's start.
        const double offset = double(frame.ns) / 1e9 - double(frame.time);
        const auto known = offsets.find(frame.view);
        if (known == offsets.end())
            offsets.insert(frame.view, offset);
        else
            *known = qMin(*known, offset);
    }
    return offsets;
}

double ScreenPictures::medianInterval(const QVector<FrameLogLine> &frames)
{
    QVector<double> intervals;
    // One interval fewer than frames, so the list is empty for fewer than two frames, and the
    // result is 0.
    for (int k = 1; k < frames.size(); ++k)
        intervals.append(double(frames.at(k).ns - frames.at(k - 1).ns) / 1e9);
    if (intervals.isEmpty())
        return 0;
    std::sort(intervals.begin(), intervals.end());
    // With an even number this is the upper of the two middle ones: of 0.01, 0.02, 0.03 and 0.05
    // it takes 0.03.
    return intervals.at(intervals.size() / 2);
}

double ScreenPictures::longestMedianInterval(const QVector<FrameLogLine> &frames)
{
    // Sorted by view first: two views that each draw every 0.02 s in turn would otherwise seem to
    // draw every 0.01 s.
    QMap<QByteArray, QVector<FrameLogLine>> ofViews;
    for (const FrameLogLine &frame : frames)
        ofViews[frame.view].append(frame);
    double longest = 0;
    for (const QVector<FrameLogLine> &ofView : qAsConst(ofViews))
        longest = qMax(longest, medianInterval(ofView));
    return longest;
}
