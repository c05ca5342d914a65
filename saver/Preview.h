#pragma once

#include "platform/PlatformWindow.h"
#include "render/QtSorvex.h"

class QTimer;

// The rain drawn inside a window of another process (the preview pane of the
// display settings). Ends when that window goes away.
class Preview : public QtSorvex
{
    Q_OBJECT

public:
    Preview(platform::NativeWindow host, QWidget *parent);
    ~Preview() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void closeSoon();

    platform::HostWindow *m_host;
    bool m_embedded;
    QTimer *m_hostCheckTimer;
};
