/*
 * Works out where one view lies in a desktop of several screens, and turns that into pixels of a
 * drawn frame, a delay on the walk or one line of text. A place built from screens, a window or
 * text feeds the two drawn functions, which share isPartOfDesktop as their gate, so a lone view
 * gets its own frame at offset zero.
 */
#include "render/QtScreenPlace.h"

#include <QRegularExpression>
#include <QVector>

#include <cmath>

namespace {

// Seconds of the shader's time the camera takes for one walk round its loop.
constexpr double walkSeconds = 480.0;

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2,%3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

const QString QtScreenPlace::key = QStringLiteral("ScreenPlace");

QtScreenPlace QtScreenPlace::among(const QVector<QRect> &screens, int index)
{
    QtScreenPlace place;
    if (index < 0 || index >= screens.size())
        return place;
    for (const QRect &screen : screens)
        place.desktop |= screen;
    place.screen = screens.at(index);
    place.index = index;
    place.count = screens.size();
    return place;
}

QtScreenPlace QtScreenPlace::ofWindow(const QRect &window, const QVector<QRect> &monitors)
{
    QtScreenPlace place;
    place.screen = window;
    place.desktop = window;
    place.count = qMax(1, monitors.size());
    // The overlap is the fallback: it sets the index first, and the centre test below overrides
    // it. Disjoint rectangles give area 0, so index stays 0 where nothing overlaps, and the first
    // monitor wins a tie.
    qint64 largestOverlap = 0;
    for (int k = 0; k < monitors.size(); ++k) {
        const QRect &monitor = monitors.at(k);
        place.desktop |= monitor;
        const QRect overlap = monitor & window;
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > largestOverlap) {
            largestOverlap = area;
            place.index = k;
        }
    }
    for (int k = 0; k < monitors.size(); ++k) {
        if (monitors.at(k).contains(window.center())) {
            place.index = k;
            break;
        }
    }
    return place;
}

bool QtScreenPlace::isPartOfDesktop() const
{
    // The empty test also keeps the divisions by the screen's width and height below from dividing
    // by zero.
    return !screen.isEmpty() && desktop.contains(screen) && desktop != screen;
}

QSizeF QtScreenPlace::drawnDesktopSize(const QSize &size, const QSize &drawn) const
{
    if (!isPartOfDesktop() || size.isEmpty())
        return QSizeF(drawn);
    // The screen's size in the window system's units stands for the view's
    // size in pixels, whatever the device pixel ratio.
    return QSizeF(double(desktop.width()) * drawn.width() / screen.width(),
                  double(desktop.height()) * drawn.height() / screen.height());
}

QPointF QtScreenPlace::drawnOffset(const QSize &size, const QSize &drawn) const
{
    if (!isPartOfDesktop() || size.isEmpty())
        return QPointF(0, 0);
    const double fromLeft = double(screen.left() - desktop.left());
    // Rows counted up from the desktop's bottom edge to the screen's.
    const double fromBottom = double((desktop.y() + desktop.height()) - (screen.y() + screen.height()));
    return QPointF(fromLeft * drawn.width() / screen.width(), fromBottom * drawn.height() / screen.height());
}

qint64 QtScreenPlace::apartMilliseconds(int index, int count, double speed)
{
    if (count <= 1 || index <= 0 || index >= count || speed <= 0)
        return 0;
    // The product is a double before index and count enter, so no integer division truncates the
    // share. Screen 1 of 3 at speed 2 gets 480000 / 3 / 2 = 80000 ms.
    return qint64(std::llround(walkSeconds * 1000.0 * index / count / speed));
}

QString QtScreenPlace::text() const
{
    return QStringLiteral("%1 %2 %3/%4").arg(rectText(desktop), rectText(screen)).arg(index).arg(count);
}

std::optional<QtScreenPlace> QtScreenPlace::fromText(const QString &text)
{
    // The digit limits keep each number, and the sum of a position and a size, within int.
    static const QRegularExpression form(QStringLiteral(
        "^(-?\\d{1,6}),(-?\\d{1,6}),(\\d{1,6})x(\\d{1,6}) (-?\\d{1,6}),(-?\\d{1,6}),(\\d{1,6})x(\\d{1,6}) (\\d{1,3})/(\\d{1,3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    QtScreenPlace place;
    place.desktop = QRect(number(1), number(2), number(3), number(4));
    place.screen = QRect(number(5), number(6), number(7), number(8));
    place.index = number(9);
    place.count = number(10);
    // The form admits no minus sign in the index, so only its upper bound is tested. A default
    // place has empty rectangles, so its text is refused here.
    if (place.desktop.isEmpty() || place.screen.isEmpty() || !place.desktop.contains(place.screen)
        || place.count < 1 || place.index >= place.count)
        return std::nullopt;
    return place;
}

bool QtScreenPlace::operator==(const QtScreenPlace &other) const
{
    return desktop == other.desktop && screen == other.screen && index == other.index && count == other.count;
}
