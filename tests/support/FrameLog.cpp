/*
 * Turns a program's standard error into a growing list of frames. Both waits call read()
 * repeatedly until their condition holds or time runs out, and the frames gathered stay available
 * through frames().
 */
#include "tests/support/FrameLog.h"
#include "tests/support/TestProcess.h"

#include <QList>
#include <QTest>

bool parseFrameLogLine(const QByteArray &line, FrameLogLine *frame)
{
    // Splitting at single spaces makes a doubled space yield an empty field, which changes the
    // count and rejects the line.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 8 || fields.at(0) != "kelvane-frame" || fields.at(2) != "view" || fields.at(4) != "scale"
        || fields.at(6) != "time")
        return false;
    bool nsOk = false;
    bool scaleOk = false;
    bool timeOk = false;
    // The frame is written even when a number fails to parse, so use it only after a true result.
    frame->ns = fields.at(1).toLongLong(&nsOk);
    frame->view = fields.at(3);
    frame->scale = fields.at(5).toDouble(&scaleOk);
    frame->time = fields.at(7).toFloat(&timeOk);
    return nsOk && scaleOk && timeOk;
}

FrameLog::FrameLog(TestProcess *program)
    : m_program(program)
{
}

void FrameLog::read()
{
    const QByteArray written = m_program->standardError();
    int end;
    // A line without its newline yet stays unread for the next call: after "ab\ncd", m_unread is 3
    // and "cd" waits.
    while ((end = written.indexOf('\n', m_unread)) >= 0) {
        FrameLogLine frame;
        if (parseFrameLogLine(written.mid(m_unread, end - m_unread), &frame))
            m_frames += frame;
        m_unread = end + 1;
    }
}

bool FrameLog::waitForFrames(int count, int timeout)
{
    return QTest::qWaitFor(
        [this, count] {
            read();
            return m_frames.size() >= count;
        },
        timeout);
}

bool FrameLog::waitForFrameAt(qint64 ns, int timeout)
{
    return QTest::qWaitFor(
        [this, ns] {
            read();
            // Looks at the newest frame only; the first one at or after ns may lie further back in
            // the list.
            return !m_frames.isEmpty() && m_frames.last().ns >= ns;
        },
        timeout);
}

const QVector<FrameLogLine> &FrameLog::frames() const
{
    return m_frames;
}
