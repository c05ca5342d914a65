#pragma once

#include "platform/PlatformWindow.h"
#include "render/QtSorvex.h"

// The rain drawn inside a window of another process.
class Preview : public QtSorvex
{
    Q_OBJECT

public:
    Preview(platform::NativeWindow host, QWidget *parent);

private:
    platform::NativeWindow m_host;
};
