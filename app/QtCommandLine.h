#pragma once

#include "platform/PlatformWindow.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The screensaver command line as the host writes it. Pure, so that every
// argument form can be tested.
class QtCommandLine
{
    Q_GADGET

public:
    enum class Mode { FullScreen, Preview, Settings };
    Q_ENUM(Mode)
    // What a user on a Unix system may ask every program: its usage or its
    // version, as the only argument.
    enum class Question { None, Usage, Version };
    Q_ENUM(Question)

    // The exit code when there is no display to draw on.
    static constexpr int noDisplay = 2;

    // arguments as QCoreApplication::arguments() gives them, program path first.
    static Mode mode(const QStringList &arguments);
    // The host window of the preview: argument 2 as an unsigned 32-bit
    // decimal number, 0 when it is missing or does not convert.
    static platform::NativeWindow hostWindow(const QStringList &arguments);
    // The picture's settings that the daemons' adapter passes after the
    // host window, "Key=value" each, by key; empty when none are given.
    // Those of the adapter replace the stored ones: the daemon's settings,
    // not the program's, apply in its window.
    static QVariantMap previewSettings(const QStringList &arguments);

    // The question that arguments ask: --help or -h, --version.
    static Question question(const QStringList &arguments);
    // The text that --help prints, for a program named program.
    static QString usage(const QString &program);
};
