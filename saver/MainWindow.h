#pragma once

#include "render/QtSorvex.h"

// The full-screen saver window of one screen.
class MainWindow : public QtSorvex
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent);
};
