/*
 * Gives a plain QFrame its line shape and a default name that owners may replace.
 */
#include "dialogs/QtFrameSeparator.h"

QtFrameSeparator::QtFrameSeparator(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("QtFrameSeparator"));
    setFrameShadow(QFrame::Sunken);
    setFrameShape(QFrame::HLine);
}
