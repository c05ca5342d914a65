#pragma once

#include <QObject>
#include <QSize>
#include <QVector>

// How much of a view's resolution its frames are drawn at, chosen from how
// long its frames take: full resolution while the machine draws them at
// least 24 times a second, less (down to a third of each axis) where it
// cannot. Only the frame times it is given decide, so the same times give
// the same choices.
//
// The first frames are drawn at a size known to be cheap, until the view
// has seen what the machine can do. After that first choice the scale
// changes at most once every two seconds, and only on evidence that leaves
// no reason to change back under the same load. A scale found too slow is
// tried again once the frames have shown for a while that the load which
// made it too slow has passed.
//
// The allowance is that of 24 frames a second whatever the frame rate the
// user chose: a lower rate gives fewer frames of the same cost, so it saves
// the machine's time in proportion instead of buying larger frames with it.
//
// The frame times given are what stands between the user and the next
// frame: where several views share the machine, each view's round over all
// of them, not its own frame alone. The round is kept here, over every
// scale of the process whose view animates.
class QtRenderScale : public QObject
{
    Q_OBJECT

public:
    static constexpr double floor = 1.0 / 3.0;
    static constexpr double ceiling = 1.0;
    // Frames a second below which a view draws less than its full size.
    static constexpr double framesPerSecond = 24.0;

    explicit QtRenderScale(QObject *parent = nullptr);
    ~QtRenderScale() override;

    // A scale kept whatever the frames take, held to floor..ceiling; 0
    // lets the frame times decide again.
    void pin(double scale);
    // The pinned scale that KELVANE_RENDER_SCALE asks for; 0 when it is
    // not set or not a number, which the standard error is told once.
    static double pinnedFromEnvironment();
    // The pinned scale a value of KELVANE_RENDER_SCALE asks for: any number
    // held to floor..ceiling. 0, with understood false, for text that is
    // no number; 0 for no text.
    static double pinnedFromText(const QString &text, bool *understood);

    // Starts over for a view of this many pixels, before its first frame.
    void start(const QSize &pixels);
    // A frame drawn at scale() took drawSeconds and ended at the time now
    // (seconds on any steady clock). The next frame's scale may differ.
    void frameDrawn(double now, double drawSeconds);

    // The view's frame that ended at the time now took ownSeconds: it joins
    // the round, and the round decides (frameDrawn).
    void frameShown(double now, double ownSeconds);
    // The view no longer animates: its frames no longer take the machine's
    // time from the other views.
    void leaveRound();
    // Seconds of the latest frame of every scale in the round, together.
    static double roundSeconds();

    double scale() const;
    // Views that show one picture together (the screens of one desktop
    // across) draw at one scale, the lowest of theirs among those that
    // animate, so that the edge between two screens never shows a sharper
    // and a softer half.
    void setSharesPicture(bool shares);
    // The scale to draw at: scale(), or the one shared.
    double pictureScale() const;
    // The size a frame for a view of pixels is drawn at, for scale.
    static QSize drawnSize(const QSize &pixels, double scale);

private:
    struct Sample {
        double end;
        double seconds;
    };

    void chooseAfterProbe();
    void reconsider(double now);
    // The highest level whose frames, predicted from frames of
    // secondsAtCurrent at the current scale, fit this share of the budget.
    double levelFor(double secondsAtCurrent, double room) const;
    void change(double now, double scale);
    // Caps a step up at the scale below the one found too slow, until the
    // frames say that the load which made it too slow has passed.
    double cappedBelowTooSlow(double now, double higher, double slow);

    double m_pinned;
    double m_scale;
    bool m_probing;
    QVector<Sample> m_samples;
    double m_lastChange;
    // The lowest scale found too slow under the present load; above the
    // ceiling while none is.
    double m_tooSlow;
    // Since when the frames have said, without a break, that the scale
    // found too slow would now fit; below 0 while they do not.
    double m_fitsSince;
};
