#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end of the event loop, so that a
// daemon or a terminal ending the program still gets the normal teardown
// (and the settings dialog still stores the flag). Does nothing on Windows.
class QtSignalHandler : public QObject
{
    Q_OBJECT

public:
    explicit QtSignalHandler(QObject *parent);
    ~QtSignalHandler() override;

private:
    void quitOnSignal();

    QSocketNotifier *m_notifier;
};
