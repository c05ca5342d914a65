#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The probe of tests/app/appprobe.cpp: the real application object in a
// process of its own, under whatever file name a copy of it has. It prints
// the log-file path and the flag it loaded; with "set 0|1" it then sets the
// flag in memory only, with "save 0|1" it also saves it.
namespace AppProbe {

struct Run
{
    // Whether it ended by itself in time.
    bool finished = false;
    // -1 when it crashed or did not end.
    int exitCode = -1;
    QString logFilePath;
    bool manualClose = false;
};

// Copies the built probe to path, making its folder; false when that fails.
bool copyTo(const QString &path);
// Runs program, a copy of the probe, in environment; behind wrapper when one
// is given, a command that runs the rest of its command line (prlimit,
// setpriv). A run that does not end in time is killed.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QStringList &wrapper = {});

} // namespace AppProbe
