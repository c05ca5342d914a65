#include "tests/support/FrameLog.h"

#include <QList>
#include <QProcess>

bool parseFrameLogLine(const QByteArray &line, FrameLogLine *frame)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 6 || fields.at(0) != "kelvane-frame" || fields.at(2) != "view" || fields.at(4) != "scale")
        return false;
    bool nsOk = false;
    bool scaleOk = false;
    frame->ns = fields.at(1).toLongLong(&nsOk);
    frame->view = fields.at(3);
    frame->scale = fields.at(5).toDouble(&scaleOk);
    return nsOk && scaleOk;
}

FrameLog::FrameLog(QProcess *program)
    : m_program(program)
{
}

void FrameLog::read()
{
    m_pending += m_program->readAllStandardError();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        FrameLogLine frame;
        if (parseFrameLogLine(m_pending.left(end), &frame))
            m_frames += frame;
        m_pending.remove(0, end + 1);
    }
}

const QVector<FrameLogLine> &FrameLog::frames() const
{
    return m_frames;
}
