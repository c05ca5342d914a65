#include "saver/Preview.h"

#include "app/QtLog.h"
#include "render/QtSorvex.h"

#include <QScreen>
#include <QTimer>

namespace {
constexpr int hostCheckInterval = 1000;
}

Preview::Preview(platform::NativeWindow host, QWidget *parent)
    : QtSaverWindow(parent, Qt::SubWindow | Qt::FramelessWindowHint)
    , m_host(nullptr)
    , m_embedded(false)
    , m_hostCheckTimer(nullptr)
{
    setObjectName(QStringLiteral("Preview"));
    m_host = new platform::HostWindow(host);

    // The host measures in the screen's pixels, the widget in the toolkit's
    // units, which a desktop's scale factor makes larger. The widget takes
    // the size that the toolkit will make of the host's, before its native
    // window exists; the host then gives that window its own size exactly.
    const platform::WindowSize hostSize = m_host->clientSize();
    move(0, 0);
    resize(QSize(hostSize.width, hostSize.height) / screen()->devicePixelRatio());

    m_embedded = m_host->adopt(platform::NativeWindow(winId()));
    // Without its host the toolkit would show the preview as a top-level
    // window of its own. It never reaches the screen; showEvent then ends it.
    if (!m_embedded)
        setAttribute(Qt::WA_DontShowOnScreen);

    m_hostCheckTimer = new QTimer(this);
    connect(m_hostCheckTimer, &QTimer::timeout, this, [this] {
        m_host->checkExists([this](bool exists) {
            if (!exists)
                closeSoon();
        });
    });
}

Preview::~Preview()
{
    delete m_hostCheckTimer;
    delete m_host;
}

void Preview::showEvent(QShowEvent *event)
{
    QtSaverWindow::showEvent(event);
    if (!m_embedded) {
        closeSoon();
        return;
    }
    // Decided only now: a host already gone ends the preview without the
    // time that finding out about OpenGL takes.
    if (!showsPicture()) {
        QString whyNot;
        if (QtSorvex::canDraw(&whyNot))
            showPicture();
        else
            QtLog::write(whyNot);
    }
    // Where the window system tells, the preview ends right away instead
    // of drawing into the vanished host until the next check.
    m_host->whenDestroyed([this] { closeSoon(); });
    m_host->checkExists([this](bool exists) {
        if (exists)
            m_hostCheckTimer->start(hostCheckInterval);
        else
            closeSoon();
    });
}

void Preview::closeSoon()
{
    // Queued: the answer may come while the window is still being shown, or
    // before the event loop runs, where closing the last window would not
    // end the program.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}
