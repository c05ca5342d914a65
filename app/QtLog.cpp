/*
 * Writes escaped lines to the log file, or to the standard error when that fails. Both forms of
 * write() lead to the log that processLog points to, whose append() opens the file anew for each
 * call. With no log, or when append() fails, tellStandardError() takes the lines and drops those
 * it has told before.
 */
#include "app/QtLog.h"

#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <cstdio>

namespace {

QtLog *processLog = nullptr;

// Lines that did not reach the log, each said once, however many views
// fail alike; and whether the standard error has heard why.
QSet<QString> &toldLines()
{
    static QSet<QString> told;
    return told;
}

void tellStandardError(const QString &why, const QStringList &lines)
{
    static QString toldWhy;
    const QString program = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("kelvane")
                                                                            : QCoreApplication::applicationName();
    QByteArray said;
    // A reason is repeated only when it differs from the last one told. With the same reason and
    // no new line, said stays empty and nothing is printed.
    if (!why.isEmpty() && why != toldWhy) {
        toldWhy = why;
        said += QStringLiteral("%1: %2:\n").arg(program, why).toUtf8();
    }
    for (const QString &line : lines) {
        if (toldLines().contains(line))
            continue;
        toldLines().insert(line);
        said += QStringLiteral("%1: %2\n").arg(program, line).toUtf8();
    }
    std::fputs(said.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QtLog::QtLog(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_started(false)
{
    setObjectName(QStringLiteral("QtLog"));
    processLog = this;
}

QtLog::~QtLog()
{
    // A log built later may have taken over; destroying the older one must not cut it off.
    if (processLog == this)
        processLog = nullptr;
}

QString QtLog::path() const
{
    return m_path;
}

void QtLog::write(const QString &line)
{
    write(QStringList{ line });
}

void QtLog::write(const QStringList &lines)
{
    QStringList oneLineEach;
    for (const QString &line : lines)
        oneLineEach << oneLine(line);
    if (processLog)
        processLog->append(oneLineEach);
    else
        tellStandardError(QString(), oneLineEach);
}

QString QtLog::oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            line += QLatin1String("\\n");
        else if (u == '\r')
            line += QLatin1String("\\r");
        else if (u < 0x20 && u != '\t')
            line += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0x85)
            line += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void QtLog::append(const QStringList &lines)
{
    platform::prepareLogDirectory(m_path);
    QFile file(m_path);
    // The run's first line starts the file afresh: it holds this run's lines.
    const QIODevice::OpenMode mode = m_started ? QIODevice::WriteOnly | QIODevice::Append
                                               : QIODevice::WriteOnly | QIODevice::Truncate;
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    // flush() belongs to the test because a full disk may show only when the buffered bytes go
    // out. m_started is set only on success, so after a failed first write the next one still
    // truncates.
    if (file.open(mode) && file.write(text) == text.size() && file.flush()) {
        m_started = true;
        return;
    }
    tellStandardError(QStringLiteral("the log %1 cannot be written (%2); it would say").arg(m_path, file.errorString()),
                      lines);
}
