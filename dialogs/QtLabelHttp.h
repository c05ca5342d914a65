#pragma once

#include <QLabel>

// A one-line link that hands its address to the system's handler for it.
class QtLabelHttp : public QLabel
{
    Q_OBJECT

public:
    QtLabelHttp(const QString &address, const QString &text, QWidget *parent);
};
