#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QVector>
#include <QString>

#include <optional>

// Where one view stands among the screens of a desktop: the rectangle that
// holds every screen, the view's own rectangle in it (both in the window
// system's coordinates, y down) and which screen of how many it is. What a
// view does with it follows the Screens setting: across, it shows its part
// of one picture of the whole desktop; apart, it flies its own stretch of
// the path. A view that is given none is a desktop of its own.
class QtScreenPlace
{
    Q_GADGET

public:
    QRect desktop;
    QRect screen;
    int index = 0;
    int count = 1;

    // One screen of screens, in the order given; the desktop is their union.
    // A lone view (no place) when index is not one of them.
    static QtScreenPlace among(const QVector<QRect> &screens, int index);
    // A window of another program's on the desktop whose monitors are
    // given: its own rectangle, the monitors' union (with the window, were
    // it to reach beyond them) and the monitor that holds its centre, else
    // the one it overlaps most.
    static QtScreenPlace ofWindow(const QRect &window, const QVector<QRect> &monitors);
    // Whether the view has a part of a larger picture to show: a desktop
    // that holds its screen.
    bool isPartOfDesktop() const;

    // For a frame drawn at drawn pixels for a view of size pixels: the
    // desktop's size, and where the view's lower left corner lies from the
    // desktop's lower left corner (OpenGL counts rows from the bottom), in
    // the pixels drawn. A lone view is its own desktop: size drawn, (0, 0).
    QSizeF drawnDesktopSize(const QSize &size, const QSize &drawn) const;
    QPointF drawnOffset(const QSize &size, const QSize &drawn) const;

    // Milliseconds of the view's clock that put screen index of count on its
    // own stretch of the camera's walk, index / count of the walk ahead, at
    // speed (which multiplies the walk's pace).
    static qint64 apartMilliseconds(int index, int count, double speed);
    qint64 apartMilliseconds(double speed) const { return apartMilliseconds(index, count, speed); }

    // As the daemons' adapter passes it to the program that draws:
    // "X,Y,WxH X,Y,WxH I/N", the desktop, the screen, the index and count.
    QString text() const;
    static std::optional<QtScreenPlace> fromText(const QString &text);
    // The key it goes under on the preview's command line.
    static const QString key;

    bool operator==(const QtScreenPlace &other) const;
    bool operator!=(const QtScreenPlace &other) const { return !(*this == other); }
};
