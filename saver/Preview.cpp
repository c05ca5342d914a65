#include "saver/Preview.h"

Preview::Preview(platform::NativeWindow host, QWidget *parent)
    : QtSorvex(parent, Qt::SubWindow | Qt::FramelessWindowHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("Preview"));
}
