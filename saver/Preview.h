#pragma once

#include "platform/PlatformWindow.h"
#include "saver/QtSaverWindow.h"

class QTimer;

// The rain drawn inside a window of another process (the preview pane of the
// display settings), or black where the machine cannot draw it. Ends when
// that window goes away.
class Preview : public QtSaverWindow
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
