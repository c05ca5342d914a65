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
};
