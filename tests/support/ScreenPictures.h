#pragma once

#include "tests/support/FrameLog.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <xcb/xcb.h>

class XcbClient;

// What the screens of a desktop show while a program draws on each, held
// still, against the frames kelvane-render draws for them at the times the
// program's frame log gives: the whole picture (same), the screen's part of
// the desktop's (across), or the whole from the screen's own stretch of the
// walk (apart). The screens lie side by side, left to right.
class ScreenPictures
{
public:
    // What one window showed while its program stood still.
    struct Shown {
        QRect geometry;
        QImage image;
    };

    // renderer: the kelvane-render to draw the expected frames with.
    explicit ScreenPictures(const QString &renderer);
    bool isValid() const;

    // The renderer's frame with arguments (all but the output file); null
    // when it failed.
    QImage render(const QStringList &arguments);
    // The renderer's arguments for what a screen at geometry of a desktop
    // of size desktop shows at time with the Screens value screens.
    static QStringList arguments(const QString &screens, const QRect &geometry, const QSize &desktop, float time);
    // For each screen of shown, the one of times at which the renderer's
    // frame for it equals its grab, or -1 (then mismatch says why).
    QVector<float> matchingTimes(const QString &screens, const QVector<Shown> &shown, const QVector<float> &times,
                                 const QSize &desktop, QString *mismatch);
    // With each screen matched at its time: the screens agree as screens
    // says they do. Across, the columns on either side of the edge between
    // the first two are those of one picture of the whole desktop; apart,
    // the two are half the walk apart and differ; otherwise both draw
    // moments apart. Moments: the frames shown last may be a round apart,
    // so two of the views' frames (frameSeconds each, as measured) on a
    // machine that draws slowly, half a second at least. Fails the current
    // test when they do not.
    void checkScreensAgree(const QString &screens, const QVector<Shown> &shown, const QVector<float> &timeOf,
                           const QSize &desktop, double frameSeconds);

    // The program of processId, whose frames log tells, shows on each of
    // windows (at geometries) the renderer's frame for its screen at a time
    // the log gives, and its screens agree (checkScreensAgree). The frame on
    // screen may be one the log has not told yet when the program stops:
    // then it is looked at again, after frameLimit ms for more frames.
    // Fails the current test when they do not.
    void checkEachScreen(const QString &screens, qint64 processId, FrameLog *log, const QVector<xcb_window_t> &windows,
                         const XcbClient &client, const QVector<QRect> &geometries, const QSize &desktop,
                         int frameLimit);

    // Stops the programs, grabs the windows and reads the last frame time of
    // each view of them; the programs go on afterwards.
    static QVector<Shown> grabStill(const QVector<qint64> &processIds, const QVector<FrameLog *> &logs,
                                    const QVector<xcb_window_t> &windows, const XcbClient &client,
                                    QVector<float> *lastTimes);
    // The viewable windows of the class once there are count of them, left
    // to right; empty when there are not within timeout ms.
    static QVector<xcb_window_t> windowsLeftToRight(const XcbClient &client, const QByteArray &windowClass, int count,
                                                    int timeout);

    // A frame time as the renderer takes it, to every digit it has.
    static QString timeText(float time);
    // Seconds from iTime to the frame's end on the frame clock, the least
    // over a view's frames: where a frame's time was read, in effect. Views
    // on one clock agree on it to within a frame.
    static QMap<QByteArray, double> clockOffsets(const QVector<FrameLogLine> &frames);
    // Seconds between one frame and the next, the median over frames of one view.
    static double medianInterval(const QVector<FrameLogLine> &frames);
    // The longest of the views' median intervals, over frames of several.
    static double longestMedianInterval(const QVector<FrameLogLine> &frames);

private:
    QString m_renderer;
    QTemporaryDir m_files;
};
