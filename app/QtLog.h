#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The program's log: why something could not be done, a line each. A run
// starts the file afresh with its first line and adds every later line after
// it, so the file holds the lines of the latest run that had any, all of
// them, in order, and cannot grow from run to run. A line that cannot be
// written goes to the standard error instead, once.
//
// The log that exists is the process's: whatever reports a failure writes
// through write() and needs to know nothing of the program around it. With
// no log (a tool, a test), lines go to the standard error.
class QtLog : public QObject
{
    Q_OBJECT

public:
    // The process's log from now on, at path, until it is destroyed.
    explicit QtLog(const QString &path, QObject *parent = nullptr);
    ~QtLog() override;

    QString path() const;

    // One line. Whatever it quotes (a path, a stored value) cannot split
    // it: line breaks and other control characters are escaped.
    static void write(const QString &line);
    // Several lines that belong together, each as write() takes it: a
    // driver's build log.
    static void write(const QStringList &lines);

    // text as one line of the log: "\n", "\r" and other control
    // characters as escapes ("\x1b"). Pure.
    static QString oneLine(const QString &text);

private:
    void append(const QStringList &lines);

    QString m_path;
    // Whether this run has written its first line.
    bool m_started;
};
