#pragma once

#include <QFrame>

// A sunken horizontal line between groups of dialog rows.
class QtFrameSeparator : public QFrame
{
    Q_OBJECT

public:
    explicit QtFrameSeparator(QWidget *parent);
};
