#include "render/QtRenderScale.h"

#include <QHash>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Seconds a frame may take at full resolution, whatever the frame rate.
constexpr double budget = 1.0 / QtRenderScale::framesPerSecond;
// A higher scale is taken only when its frames are predicted to fit this
// share of the budget: the prediction (time grows with the pixels drawn)
// overstates what a step up costs, as part of a frame's cost does not
// shrink with the scale, and the room left keeps noise from undoing it.
constexpr double roomToGrow = 0.8;
// A scale that has been too slow is taken again at once only when the
// frames leave this much room: the load must have fallen a good deal since.
constexpr double roomToReturn = 0.5;
// Otherwise it is taken again once the frames have said for this long that
// it would fit the budget: a passing load has passed.
constexpr double retryAfter = 2.0;
// Scales are whole twelfths: one step changes the pixels drawn by a sixth
// or more, which is worth a change.
constexpr double step = 1.0 / 12.0;
// The first frames are drawn at no more than this many pixels, cheap on any
// machine that runs the picture at all (640 x 360).
constexpr double probePixels = 640.0 * 360.0;
// Frames drawn before the first choice; the first of them also compiles
// the shader for the GL, so it is not taken alone as the machine's pace.
constexpr int probeFrames = 3;
constexpr double minimumInterval = 2.0;
// Frame times taken together once the choice settled: a few of the latest
// for a step down, so that a rise in load shows soon; more for a step up,
// which must hold for nearly every frame.
constexpr int framesDown = 5;
constexpr int enoughDown = 3;
constexpr int framesUp = 15;
constexpr int enoughUp = 10;

double level(double scale)
{
    // Round down to a step, without letting a value a hair under one fall.
    const double levelled = std::floor(scale / step + 1e-6) * step;
    return qBound(QtRenderScale::floor, levelled, QtRenderScale::ceiling);
}

// The value below which the given share of the values lie.
double percentile(QVector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.at(int(share * (values.size() - 1)));
}

// The latest frame cost, in seconds, of every scale whose view animates. The
// views take turns on one machine: between two frames of any one of them
// the user waits for a round over all of them, and that round is what each
// view's scale must fit.
QHash<const QtRenderScale *, double> &animating()
{
    static QHash<const QtRenderScale *, double> costs;
    return costs;
}

// The scales whose views show one picture together.
QSet<const QtRenderScale *> &sharingPicture()
{
    static QSet<const QtRenderScale *> scales;
    return scales;
}

} // namespace

QtRenderScale::QtRenderScale(QObject *parent)
    : QObject(parent)
    , m_pinned(0)
    , m_scale(ceiling)
    , m_probing(true)
    , m_lastChange(0)
    , m_tooSlow(2 * ceiling)
    , m_fitsSince(-1)
{
    setObjectName(QStringLiteral("QtRenderScale"));
}

QtRenderScale::~QtRenderScale()
{
    leaveRound();
    setSharesPicture(false);
}

void QtRenderScale::frameShown(double now, double ownSeconds)
{
    animating().insert(this, ownSeconds);
    frameDrawn(now, roundSeconds());
}

void QtRenderScale::leaveRound()
{
    animating().remove(this);
}

double QtRenderScale::roundSeconds()
{
    double sum = 0;
    for (const double seconds : qAsConst(animating()))
        sum += seconds;
    return sum;
}

void QtRenderScale::pin(double scale)
{
    m_pinned = scale > 0 ? qBound(floor, scale, ceiling) : 0;
}

double QtRenderScale::pinnedFromEnvironment()
{
    const QString text = qEnvironmentVariable("KELVANE_RENDER_SCALE");
    bool understood = true;
    const double scale = pinnedFromText(text, &understood);
    // Every view reads the variable; the user is told once.
    static QString toldAbout;
    if (!understood && text != toldAbout) {
        toldAbout = text;
        std::fprintf(stderr, "kelvane: KELVANE_RENDER_SCALE=%s is not a number from %.2f to %.0f, ignored\n",
                     qUtf8Printable(text), floor, ceiling);
    }
    return scale;
}

double QtRenderScale::pinnedFromText(const QString &text, bool *understood)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *understood = true;
        return 0;
    }
    bool ok = false;
    const double scale = trimmed.toDouble(&ok);
    *understood = ok && !std::isnan(scale);
    // Infinities too: -inf asks for as little as there is.
    return *understood ? qBound(floor, scale, ceiling) : 0;
}

void QtRenderScale::start(const QSize &pixels)
{
    const double count = double(qMax(1, pixels.width())) * double(qMax(1, pixels.height()));
    m_scale = level(std::sqrt(probePixels / count));
    m_probing = true;
    m_samples.clear();
    m_lastChange = 0;
    m_tooSlow = 2 * ceiling;
    m_fitsSince = -1;
}

void QtRenderScale::frameDrawn(double now, double drawSeconds)
{
    if (m_pinned > 0)
        return;
    m_samples += Sample { now, drawSeconds };
    if (m_probing) {
        if (m_samples.size() >= probeFrames) {
            chooseAfterProbe();
            m_lastChange = now;
            m_samples.clear();
        } else {
            // A machine that draws even the first frame quickly shows the
            // full picture at once, not a blurred one for long.
            double fastest = m_samples.first().seconds;
            for (const Sample &sample : qAsConst(m_samples))
                fastest = qMin(fastest, sample.seconds);
            if (levelFor(fastest, roomToGrow) >= ceiling) {
                m_probing = false;
                change(now, ceiling);
            }
        }
        return;
    }
    if (m_samples.size() > framesUp)
        m_samples.removeFirst();
    reconsider(now);
}

void QtRenderScale::chooseAfterProbe()
{
    m_probing = false;
    double sum = 0;
    for (int k = 1; k < m_samples.size(); ++k)
        sum += m_samples.at(k).seconds;
    m_scale = levelFor(sum / (m_samples.size() - 1), roomToGrow);
}

void QtRenderScale::reconsider(double now)
{
    if (now - m_lastChange < minimumInterval || m_samples.size() < enoughDown)
        return;
    QVector<double> seconds;
    for (const Sample &sample : qAsConst(m_samples))
        seconds += sample.seconds;
    const double typical = percentile(seconds.mid(seconds.size() - qMin(framesDown, seconds.size())), 0.5);
    if (typical > budget && m_scale > floor) {
        m_tooSlow = m_scale;
        m_fitsSince = -1;
        change(now, qMin(levelFor(typical, roomToGrow), level(m_scale - step)));
        return;
    }
    if (m_samples.size() < enoughUp)
        return;
    const double slow = percentile(seconds, 0.8);
    const double higher = cappedBelowTooSlow(now, levelFor(slow, roomToGrow), slow);
    if (higher > m_scale)
        change(now, higher);
}

double QtRenderScale::cappedBelowTooSlow(double now, double higher, double slow)
{
    const double belowTooSlow = qMin(higher, level(m_tooSlow - step));
    // Predicted from below, the cost of a step up is overstated: under the
    // load that made the scale too slow, it is never predicted to fit.
    if (levelFor(slow, 1.0) < m_tooSlow) {
        m_fitsSince = -1;
        return belowTooSlow;
    }
    if (m_fitsSince < 0)
        m_fitsSince = now;
    if (levelFor(slow, roomToReturn) < m_tooSlow && now - m_fitsSince < retryAfter)
        return belowTooSlow;
    m_tooSlow = 2 * ceiling;
    m_fitsSince = -1;
    return higher;
}

double QtRenderScale::levelFor(double secondsAtCurrent, double room) const
{
    if (secondsAtCurrent <= 0)
        return ceiling;
    return level(m_scale * std::sqrt(room * budget / secondsAtCurrent));
}

void QtRenderScale::change(double now, double scale)
{
    m_scale = scale;
    m_lastChange = now;
    // Frames drawn at the old scale say nothing about the new one.
    m_samples.clear();
}

double QtRenderScale::scale() const
{
    return m_pinned > 0 ? m_pinned : m_scale;
}

void QtRenderScale::setSharesPicture(bool shares)
{
    if (shares)
        sharingPicture().insert(this);
    else
        sharingPicture().remove(this);
}

double QtRenderScale::pictureScale() const
{
    double shared = scale();
    if (!sharingPicture().contains(this))
        return shared;
    for (const QtRenderScale *other : qAsConst(sharingPicture())) {
        if (animating().contains(other))
            shared = qMin(shared, other->scale());
    }
    return shared;
}

QSize QtRenderScale::drawnSize(const QSize &pixels, double scale)
{
    return QSize(qMax(1, qRound(pixels.width() * scale)), qMax(1, qRound(pixels.height() * scale)));
}
