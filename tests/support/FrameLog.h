#pragma once

#include <QByteArray>
#include <QVector>

class TestProcess;

// The frames that a program run with KELVANE_FRAME_LOG shows, one line each
// on its standard error: "kelvane-frame <ns> view <id> scale <scale> time <iTime>".
struct FrameLogLine {
    // On the monotonic clock, as QDeadlineTimer's precise one reads it.
    qint64 ns = 0;
    QByteArray view;
    double scale = 0;
    // The shader's iTime of the frame.
    float time = 0;
};

// False for any other line.
bool parseFrameLogLine(const QByteArray &line, FrameLogLine *frame);

// Reads the frame lines of a running program as they come.
class FrameLog
{
public:
    // Of a program whose standard error is Kept.
    explicit FrameLog(TestProcess *program);

    // Takes what the program has written so far.
    void read();
    // Reads until the program has shown count frames in all; false when
    // timeout ms pass first.
    bool waitForFrames(int count, int timeout);
    // Reads until it has shown a frame at or after ns on the frame clock;
    // false when timeout ms pass first.
    bool waitForFrameAt(qint64 ns, int timeout);
    const QVector<FrameLogLine> &frames() const;

private:
    TestProcess *m_program;
    // Where the first line not yet read starts in the program's standard error.
    int m_unread = 0;
    QVector<FrameLogLine> m_frames;
};
