#include "platform/PlatformWindow.h"

#include "platform/X11Connection.h"

#include <QByteArray>
#include <QRect>
#include <QVector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinerama.h>

#include <cstdlib>

// The host belongs to another client of the X server. It is reached through
// a connection of our own, which follows its events.
namespace platform {

namespace {

// A window placed in the root window draws the desktop's background: it
// goes below every other window, and a window manager is asked to keep it
// there, undecorated and out of the way of focus and task lists.
void placeAsDesktop(const X11Connection &x11, xcb_window_t window)
{
    const xcb_atom_t type = x11.internAtom("_NET_WM_WINDOW_TYPE", true);
    const xcb_atom_t desktop = x11.internAtom("_NET_WM_WINDOW_TYPE_DESKTOP", true);
    if (type != XCB_ATOM_NONE && desktop != XCB_ATOM_NONE)
        xcb_change_property(x11.connection(), XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &desktop);
    const uint32_t below[] = { XCB_STACK_MODE_BELOW };
    xcb_configure_window(x11.connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, below);
}

} // namespace

struct HostWindow::Private
{
    explicit Private(NativeWindow handle);

    void readEvents(xcb_generic_event_t *(*next)(xcb_connection_t *));
    void readAnswer();
    void finishCheck(bool exists);
    void reportDestroyed();
    void followSize(const xcb_configure_notify_event_t *event);

    X11Connection x11;
    xcb_window_t host;
    xcb_window_t child;
    WindowSize size;
    bool checking;
    unsigned int checkSequence;
    std::function<void(bool)> answer;
    bool destroyed;
    std::function<void()> gone;
};

HostWindow::Private::Private(NativeWindow handle)
    : host(X11Connection::windowOf(handle))
    , child(XCB_WINDOW_NONE)
    , size{ 0, 0 }
    , checking(false)
    , checkSequence(0)
    , destroyed(false)
{
    if (!x11.isConnected())
        return;
    // The server then tells this connection when the host is destroyed or
    // resized, without waiting for the next check.
    const uint32_t mask[] = { XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_change_window_attributes(x11.connection(), host, XCB_CW_EVENT_MASK, mask);
    xcb_flush(x11.connection());
    x11.whenReadable([this] { readAnswer(); });
}

void HostWindow::Private::readEvents(xcb_generic_event_t *(*next)(xcb_connection_t *))
{
    // Besides the host's destruction, the server sends some events to every
    // client (keyboard mapping changes); they are read and dropped so the
    // socket does not stay readable.
    while (xcb_generic_event_t *event = next(x11.connection())) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == host)
            destroyed = true;
        else if (type == XCB_CONFIGURE_NOTIFY)
            followSize(reinterpret_cast<xcb_configure_notify_event_t *>(event));
        std::free(event);
    }
}

void HostWindow::Private::followSize(const xcb_configure_notify_event_t *event)
{
    // A host that grows or shrinks (a daemon's preview pane as its window is
    // resized) is covered whole again, in the screen's pixels as at first.
    const bool resized = event->width != size.width || event->height != size.height;
    if (event->window != host || child == XCB_WINDOW_NONE || !resized)
        return;
    size = { event->width, event->height };
    const uint32_t values[] = { uint32_t(size.width), uint32_t(size.height) };
    xcb_configure_window(x11.connection(), child, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(x11.connection());
}

void HostWindow::Private::readAnswer()
{
    // Only a readable socket brings us here again, so nothing that has been
    // read may be left unhandled. Looking for the answer reads the socket
    // when the answer has not been read yet; the events that this read
    // brings are then taken without reading again. Whatever comes later
    // keeps the socket readable.
    readEvents(xcb_poll_for_event);
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    const bool answered = checking && xcb_poll_for_reply(x11.connection(), checkSequence, &reply, &error) != 0;
    const bool exists = reply != nullptr;
    std::free(reply);
    std::free(error);
    readEvents(xcb_poll_for_queued_event);
    reportDestroyed();
    if (!x11.isConnected()) {
        x11.stopReading();
        if (checking)
            finishCheck(false);
    } else if (answered) {
        finishCheck(exists);
    }
}

void HostWindow::Private::finishCheck(bool exists)
{
    checking = false;
    // The answer may start the next check, which sets a new answer function.
    const std::function<void(bool)> current = std::move(answer);
    answer = nullptr;
    current(exists);
}

void HostWindow::Private::reportDestroyed()
{
    if (!destroyed || !gone)
        return;
    const std::function<void()> current = std::move(gone);
    gone = nullptr;
    current();
}

// The monitors that Xinerama reports, in its order; none where it is not
// active (one monitor, or a server without it).
std::vector<WindowRect> xineramaMonitors(xcb_connection_t *connection)
{
    std::vector<WindowRect> monitors;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_xinerama_id);
    if (!extension || !extension->present)
        return monitors;
    xcb_xinerama_is_active_reply_t *active =
        xcb_xinerama_is_active_reply(connection, xcb_xinerama_is_active(connection), nullptr);
    const bool isActive = active && active->state;
    std::free(active);
    if (!isActive)
        return monitors;
    xcb_xinerama_query_screens_reply_t *screens =
        xcb_xinerama_query_screens_reply(connection, xcb_xinerama_query_screens(connection), nullptr);
    if (!screens)
        return monitors;
    const xcb_xinerama_screen_info_t *info = xcb_xinerama_query_screens_screen_info(screens);
    for (int k = 0; k < xcb_xinerama_query_screens_screen_info_length(screens); ++k)
        monitors.push_back(WindowRect{ info[k].x_org, info[k].y_org, info[k].width, info[k].height });
    std::free(screens);
    return monitors;
}

bool desktopPlace(NativeWindow handle, DesktopPlace *place)
{
    const X11Connection &x11 = X11Connection::shared();
    const xcb_window_t window = X11Connection::windowOf(handle);
    if (!x11.isConnected() || window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t *connection = x11.connection();
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return false;
    const xcb_window_t root = geometry->root;
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t *rootGeometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr);
    const bool known = origin && rootGeometry;
    if (known) {
        place->window = WindowRect{ origin->dst_x, origin->dst_y, geometry->width, geometry->height };
        place->monitors = xineramaMonitors(connection);
        if (place->monitors.empty())
            place->monitors.push_back(WindowRect{ 0, 0, rootGeometry->width, rootGeometry->height });
    }
    std::free(rootGeometry);
    std::free(origin);
    std::free(geometry);
    return known;
}

NativeWindow desktopWindow()
{
    return X11Connection::shared().defaultRoot();
}

bool paintBlackBeneath(NativeWindow window)
{
    const X11Connection &x11 = X11Connection::shared();
    const xcb_window_t target = X11Connection::windowOf(window);
    if (!x11.isConnected() || target == XCB_WINDOW_NONE)
        return false;
    // The server fills a window with its background pixel itself, on the
    // map and on every exposure, before any client draws. Pixel 0 is black
    // in every TrueColor visual, the only kind an OpenGL window gets.
    const uint32_t values[] = { 0 };
    if (x11.requestFailed(
            xcb_change_window_attributes_checked(x11.connection(), target, XCB_CW_BACK_PIXEL, values)))
        return false;
    // Already on the screen: filled now, and done before this returns (the
    // server may serve this connection's requests after those of others).
    x11.requestFailed(xcb_clear_area_checked(x11.connection(), false, target, 0, 0, 0, 0));
    return true;
}

bool openGLShowsInChildWindows()
{
    // A child window is a window of the X server like any other.
    return true;
}

HostWindow::HostWindow(NativeWindow handle)
    : m_private(new Private(handle))
{
}

HostWindow::~HostWindow() = default;

bool HostWindow::adopt(NativeWindow child)
{
    const X11Connection &x11 = m_private->x11;
    const xcb_window_t adopted = X11Connection::windowOf(child);
    if (!x11.isConnected() || adopted == XCB_WINDOW_NONE)
        return false;
    const WindowSize size = clientSize();
    // The request fails with an error, and changes nothing, when either
    // window is missing; an error is just a value on this connection.
    if (x11.requestFailed(xcb_reparent_window_checked(x11.connection(), adopted, m_private->host, 0, 0)))
        return false;
    // Sized here in the screen's pixels: the toolkit's units, scaled, may
    // come to no whole number of them.
    if (size.width > 0 && size.height > 0) {
        const uint32_t values[] = { uint32_t(size.width), uint32_t(size.height) };
        xcb_configure_window(x11.connection(), adopted, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }
    if (x11.isRootWindow(m_private->host))
        placeAsDesktop(x11, adopted);
    xcb_flush(x11.connection());
    m_private->child = adopted;
    m_private->size = size;
    return true;
}

WindowSize HostWindow::clientSize() const
{
    xcb_connection_t *connection = m_private->x11.connection();
    if (!m_private->x11.isConnected())
        return { 0, 0 };
    // Any drawable has a geometry; only a window has attributes too.
    const xcb_get_window_attributes_cookie_t attributesCookie =
        xcb_get_window_attributes(connection, m_private->host);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, m_private->host);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    // An X window has no frame of its own: all of it is client area.
    const WindowSize size =
        attributes && geometry ? WindowSize{ geometry->width, geometry->height } : WindowSize{ 0, 0 };
    std::free(geometry);
    std::free(attributes);
    return size;
}

void HostWindow::checkExists(std::function<void(bool exists)> answer)
{
    m_private->answer = std::move(answer);
    if (!m_private->x11.isConnected()) {
        m_private->finishCheck(false);
        return;
    }
    if (m_private->checking)
        return;
    // Only windows have attributes: a pixmap or any other id fails too.
    xcb_connection_t *connection = m_private->x11.connection();
    m_private->checkSequence = xcb_get_window_attributes(connection, m_private->host).sequence;
    m_private->checking = true;
    xcb_flush(connection);
}

void HostWindow::whenDestroyed(std::function<void()> gone)
{
    m_private->gone = std::move(gone);
    m_private->reportDestroyed();
}

} // namespace platform

// Another connection of our own: the toolkit's does not ask about covered
// windows, nor about the windows that ours lies in, which belong to other
// clients (a preview's host, a window manager's frame).
namespace platform {

namespace {

// What is left of each area once cover is taken away.
QVector<QRect> subtract(const QVector<QRect> &areas, const QRect &cover)
{
    QVector<QRect> left;
    for (const QRect &area : areas) {
        const QRect common = area & cover;
        if (common.isEmpty()) {
            left += area;
            continue;
        }
        // The bands above and below the cover, then what is beside it.
        const QRect bands[] = {
            QRect(QPoint(area.left(), area.top()), QPoint(area.right(), common.top() - 1)),
            QRect(QPoint(area.left(), common.bottom() + 1), QPoint(area.right(), area.bottom())),
            QRect(QPoint(area.left(), common.top()), QPoint(common.left() - 1, common.bottom())),
            QRect(QPoint(common.right() + 1, common.top()), QPoint(area.right(), common.bottom())),
        };
        for (const QRect &band : bands) {
            if (!band.isEmpty())
                left += band;
        }
    }
    return left;
}

} // namespace

struct WindowVisibility::Private
{
    Private(NativeWindow handle, std::function<void(bool)> changed);

    void watchAncestors();
    bool viewable() const;
    // True when anything came that may change whether the window is seen.
    bool takeEvents(xcb_generic_event_t *(*next)(xcb_connection_t *));
    void readEvents();
    void lookAgain();
    void update();
    // Whether a compositing manager runs: it redirects every window, and
    // the server then reports none as obscured.
    bool compositing() const;
    // Whether the window manager says the window is hidden (minimised, on
    // another desktop, or shaded).
    bool markedHidden() const;
    // Whether the windows stacked above ours leave nothing of it.
    bool coveredByWindowsAbove() const;

    X11Connection x11;
    xcb_window_t window;
    xcb_window_t root;
    xcb_atom_t compositorSelection;
    xcb_atom_t wmState;
    xcb_atom_t wmStateHidden;
    std::function<void(bool)> changed;
    bool mapped;
    // As the server reports it, which is never under a compositor.
    bool obscured;
    bool covered;
    bool seen;
};

WindowVisibility::Private::Private(NativeWindow handle, std::function<void(bool)> changedFunction)
    : window(X11Connection::windowOf(handle))
    , root(XCB_WINDOW_NONE)
    , compositorSelection(XCB_ATOM_NONE)
    , wmState(XCB_ATOM_NONE)
    , wmStateHidden(XCB_ATOM_NONE)
    , changed(std::move(changedFunction))
    , mapped(true)
    , obscured(false)
    , covered(false)
    , seen(true)
{
    // A window this server does not know (the toolkit on another window
    // system) is taken as seen: better drawn for nobody than never drawn.
    const uint32_t mask[] = { XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                              | XCB_EVENT_MASK_PROPERTY_CHANGE };
    xcb_connection_t *connection = x11.connection();
    if (!x11.isConnected()
        || x11.requestFailed(xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, mask)))
        return;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(geometry);
    int screenNumber = 0;
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screens.rem > 0 && screens.data->root != root; xcb_screen_next(&screens))
        ++screenNumber;
    // Made if need be: a compositor or a window manager may start later.
    compositorSelection = x11.internAtom("_NET_WM_CM_S" + QByteArray::number(screenNumber), false);
    wmState = x11.internAtom("_NET_WM_STATE", false);
    wmStateHidden = x11.internAtom("_NET_WM_STATE_HIDDEN", false);
    // Under a compositor the windows above are looked at: the root tells
    // of every top-level window mapped, moved, restacked, made or
    // destroyed, the compositor's own among them.
    const uint32_t rootMask[] = { XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY };
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, rootMask);
    watchAncestors();
    takeEvents(xcb_poll_for_queued_event);
    lookAgain();
    seen = mapped && !covered;
    x11.whenReadable([this] { readEvents(); });
}

void WindowVisibility::Private::watchAncestors()
{
    xcb_connection_t *connection = x11.connection();
    // Hiding any window above ours hides ours without a word to it; each of
    // them tells of its own mapping and unmapping.
    const uint32_t mask[] = { XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_window_t current = window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        const bool top = !tree || parent == XCB_WINDOW_NONE || parent == tree->root;
        std::free(tree);
        if (top)
            break;
        xcb_change_window_attributes(connection, parent, XCB_CW_EVENT_MASK, mask);
        current = parent;
    }
    xcb_flush(connection);
}

bool WindowVisibility::Private::viewable() const
{
    xcb_connection_t *connection = x11.connection();
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // Viewable: mapped, and so is every window above it.
    const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return result;
}

bool WindowVisibility::Private::compositing() const
{
    if (compositorSelection == XCB_ATOM_NONE)
        return false;
    xcb_connection_t *connection = x11.connection();
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, compositorSelection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

bool WindowVisibility::Private::markedHidden() const
{
    if (wmState == XCB_ATOM_NONE || wmStateHidden == XCB_ATOM_NONE)
        return false;
    xcb_connection_t *connection = x11.connection();
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, wmState, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool hidden = false;
    if (property && property->format == 32) {
        const auto *states = static_cast<const xcb_atom_t *>(xcb_get_property_value(property));
        const int count = xcb_get_property_value_length(property) / int(sizeof(xcb_atom_t));
        for (int k = 0; k < count && !hidden; ++k)
            hidden = states[k] == wmStateHidden;
    }
    std::free(property);
    return hidden;
}

bool WindowVisibility::Private::coveredByWindowsAbove() const
{
    xcb_connection_t *connection = x11.connection();
    // Our window's area on the screen, and the window of ours or of the
    // window manager's frame that is stacked among the others.
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    const QRect area = geometry && origin ? QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                                          : QRect();
    std::free(origin);
    std::free(geometry);
    xcb_window_t stacked = window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, stacked), nullptr);
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
        if (parent == XCB_WINDOW_NONE || parent == root)
            break;
        stacked = parent;
    }
    // From the bottom up: the windows after ours are above it.
    QVector<xcb_get_window_attributes_cookie_t> attributeCookies;
    QVector<xcb_get_geometry_cookie_t> geometryCookies;
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        int first = 0;
        while (first < count && children[first] != stacked)
            ++first;
        for (int k = first + 1; k < count; ++k) {
            attributeCookies += xcb_get_window_attributes(connection, children[k]);
            geometryCookies += xcb_get_geometry(connection, children[k]);
        }
        std::free(tree);
    }
    QVector<QRect> uncovered { area };
    for (int k = 0; k < attributeCookies.size(); ++k) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(connection, attributeCookies.at(k), nullptr);
        xcb_get_geometry_reply_t *other = xcb_get_geometry_reply(connection, geometryCookies.at(k), nullptr);
        // A window that hides what lies below: shown, drawn in (not for
        // input only), and of no depth that may hold translucent pixels.
        if (attributes && other && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && other->depth != 32) {
            const int border = other->border_width;
            uncovered = subtract(uncovered, QRect(other->x, other->y, other->width + 2 * border,
                                                  other->height + 2 * border));
        }
        std::free(other);
        std::free(attributes);
    }
    return !area.isEmpty() && uncovered.isEmpty();
}

bool WindowVisibility::Private::takeEvents(xcb_generic_event_t *(*next)(xcb_connection_t *))
{
    bool news = false;
    while (xcb_generic_event_t *event = next(x11.connection())) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_VISIBILITY_NOTIFY) {
            const auto *visibility = reinterpret_cast<xcb_visibility_notify_event_t *>(event);
            if (visibility->window == window)
                obscured = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
        } else if (type == XCB_REPARENT_NOTIFY) {
            watchAncestors();
        }
        // Anything else said about our windows, or about the windows of the
        // screen, may have shown or hidden ours.
        news = news || type != 0;
        std::free(event);
    }
    return news;
}

void WindowVisibility::Private::lookAgain()
{
    mapped = viewable();
    covered = compositing() ? markedHidden() || coveredByWindowsAbove() : obscured;
}

void WindowVisibility::Private::readEvents()
{
    bool news = takeEvents(xcb_poll_for_event);
    // Waiting for a reply reads what came before it, events too, which the
    // socket then no longer shows: those are taken from the queue.
    while (news) {
        lookAgain();
        news = takeEvents(xcb_poll_for_queued_event);
    }
    if (!x11.isConnected()) {
        x11.stopReading();
        return;
    }
    update();
}

void WindowVisibility::Private::update()
{
    const bool now = mapped && !covered;
    if (now == seen)
        return;
    seen = now;
    changed(seen);
}

WindowVisibility::WindowVisibility(NativeWindow window, std::function<void(bool seen)> changed)
    : m_private(new Private(window, std::move(changed)))
{
}

WindowVisibility::~WindowVisibility() = default;

bool WindowVisibility::seen() const
{
    return m_private->seen;
}

} // namespace platform
