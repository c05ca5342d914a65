#include "dialogs/QtLabelHttp.h"

QtLabelHttp::QtLabelHttp(const QString &address, const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("QtLabelHttp"));
    setCursor(QCursor(Qt::PointingHandCursor));
    setOpenExternalLinks(true);
    // One pass of arg(): a "%1" or "%2" inside the address or the text stays as it is.
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address, text));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
}
