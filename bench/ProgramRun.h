#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Frames a view drew at one size, in pixels.
struct DrawnFrames {
    QSize size;
    int frames = 0;
};

// Figures of one run of the built program on a private Xvfb screen.
struct ProgramRun {
    bool ok = false;
    QString error;
    // From just before the process starts to its first frame shown.
    double firstFrameMs = 0;
    // Frames shown over the counting interval, which starts with the first
    // frame shown a second or more after the first one: by then the start-up
    // has settled. Per second, each screen's.
    int frames = 0;
    double framesPerSecond = 0;
    // The scale each view drew its last frame at, and the seconds from the
    // start to the last change of scale of any view (0 when none changed).
    QList<double> settledScales;
    double settleSeconds = 0;
    // The frames shown over the interval by the size their view drew them
    // at: its screen's size at the scale the frame log gives. The views are
    // taken in the order of their first frames, as the screens' in order.
    QVector<DrawnFrames> drawnFrames;
    // Processor seconds a second over the interval: the program's.
    double programCpuLoad = 0;
    // Processor time per frame shown over the interval: the program (all its
    // threads) and the X server that presents its frames.
    double programCpuMsPerFrame = 0;
    double serverCpuMsPerFrame = 0;
    // Seconds from the first frame to the start and the end of the interval.
    double intervalBegin = 0;
    double intervalEnd = 0;
    // The program's peak resident memory, read before it is ended.
    double peakResidentMb = 0;
};

// Starts binary with arguments on a fresh X server with screens of the given
// sizes (one: an Xvfb; more: an Xephyr with Xinerama on the display the
// benchmark runs on) and KELVANE_FRAME_LOG set, so that every view writes a
// line for each frame it shows. Counts frames for intervalSeconds once the
// start-up has settled (none when 0: then the run ends after settleFrames
// frames), then ends the program with SIGTERM. settings, when not empty,
// is the program's settings file in its private configuration directory.
ProgramRun runProgram(const QString &binary, const QStringList &arguments, const QList<QSize> &screens,
                      double intervalSeconds, int settleFrames, const QByteArray &settings = QByteArray());

// Figures of the built program while the X server's own screen saver blanks
// the display.
struct BlankedRun {
    bool ok = false;
    QString error;
    // Frames shown and processor seconds taken (all the program's threads)
    // over the seconds from the blanking on.
    int frames = 0;
    double programCpuSeconds = 0;
};

// Starts binary with arguments on a fresh Xvfb screen of the given size, as
// runProgram does, and once it shows frames has the server's screen saver
// blank the display (xset s activate) for seconds.
BlankedRun runBlanked(const QString &binary, const QStringList &arguments, const QSize &screen, double seconds);
