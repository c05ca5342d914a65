/*
 * Talks to an X server over its own xcb connection, so that tests can inspect and change windows
 * independently of the toolkit. Queries send a request and block for its reply, and a missing
 * reply becomes an empty, null or false result. Methods that change something end with sync(), so
 * the server has processed the change when they return. Root maps are the one thing gathered over
 * time: watchRootMaps() subscribes, and takeRootMaps() hands over what has come since.
 */
#include "tests/support/XcbClient.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// xcb replies and events are allocated with malloc and belong to the caller, so they need free,
// not delete.
struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// An empty display name becomes null, which makes xcb use DISPLAY. m_screen is the server's first
// screen and stays null when the connection failed, so check isConnected() before calling root()
// or anything that uses it.
XcbClient::XcbClient(const QByteArray &display)
    : m_connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    , m_screen(nullptr)
{
    if (isConnected())
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
}

XcbClient::~XcbClient()
{
    // xcb_connect() returns an object even on failure, and that one has to be disconnected as
    // well.
    xcb_disconnect(m_connection);
}

bool XcbClient::isConnected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

xcb_window_t XcbClient::root() const
{
    return m_screen->root;
}

QSize XcbClient::rootSize() const
{
    return QSize(m_screen->width_in_pixels, m_screen->height_in_pixels);
}

// The server handles a connection's requests in order, so a reply to this one shows that all sent
// before it have been processed. The focus itself is not used. What other clients do in response,
// such as a window manager, may still be under way.
void XcbClient::sync() const
{
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

xcb_window_t XcbClient::createWindow(const QRect &geometry, quint32 background)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    const quint32 values[] = { background };
    // The geometry is cut to the protocol's 16-bit fields, and the border width is 0, so the
    // window's size is its whole extent.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root(), qint16(geometry.x()),
                      qint16(geometry.y()), quint16(geometry.width()), quint16(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(m_connection, window);
    sync();
    return window;
}

// position is the left end of the text's baseline, not its top corner. The background colour fills
// the box behind the characters.
void XcbClient::drawText(xcb_window_t window, const QPoint &position, const QByteArray &text, quint32 colour,
                         quint32 background)
{
    // "fixed" is built into every X server.
    const xcb_font_t font = xcb_generate_id(m_connection);
    xcb_open_font(m_connection, font, 5, "fixed");
    const xcb_gcontext_t context = xcb_generate_id(m_connection);
    // Values must follow the order of the mask's bits, from lowest to highest: foreground,
    // background, font.
    const quint32 values[] = { colour, background, font };
    xcb_create_gc(m_connection, context, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
    // The request holds the length in one byte, so of a text of 300 bytes the first 255 are drawn.
    xcb_image_text_8(m_connection, quint8(qMin(text.size(), 255)), window, context, qint16(position.x()),
                     qint16(position.y()), text.constData());
    xcb_free_gc(m_connection, context);
    xcb_close_font(m_connection, font);
    sync();
}

// The pixmap is never freed here; the server drops it when the connection closes.
xcb_pixmap_t XcbClient::createPixmap()
{
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_screen->root_depth, pixmap, root(), 16, 16);
    sync();
    return pixmap;
}

void XcbClient::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(m_connection, window);
    sync();
}

void XcbClient::setMapped(xcb_window_t window, bool mapped)
{
    if (mapped)
        xcb_map_window(m_connection, window);
    else
        xcb_unmap_window(m_connection, window);
    sync();
}

void XcbClient::resizeWindow(xcb_window_t window, const QSize &size)
{
    // Width comes before height, as their mask bits do.
    const quint32 values[] = { quint32(size.width()), quint32(size.height()) };
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

xcb_window_t XcbClient::parent(xcb_window_t window) const
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

// The server lists children from the bottom of the stack to the top. The pointer leads into the
// reply, so the ids are copied out before it is freed.
QVector<xcb_window_t> XcbClient::children(xcb_window_t window) const
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return QVector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

// The position is relative to the parent window, which may be a window manager's frame.
QRect XcbClient::geometry(xcb_window_t window) const
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
}

// Translates the window's own origin to root coordinates. For a window at 10,20 in a frame at
// 100,50, both without borders, geometry() starts at 10,20 and this at 110,70.
QRect XcbClient::rootGeometry(xcb_window_t window) const
{
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr));
    return origin ? QRect(QPoint(origin->dst_x, origin->dst_y), geometry(window).size()) : QRect();
}

// Viewable means that the window and all its ancestors are mapped. A mapped window inside an
// unmapped one is not, and a window that is gone gives no reply and so false.
bool XcbClient::isViewable(xcb_window_t window) const
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QByteArray XcbClient::wmClass(xcb_window_t window) const
{
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, false, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!property)
        return {};
    // Instance name and class name, each ended by a zero byte.
    const QList<QByteArray> names =
        QByteArray(static_cast<const char *>(xcb_get_property_value(property.get())),
                   xcb_get_property_value_length(property.get()))
            .split('\0');
    // "rain\0Rain\0" splits into "rain", "Rain" and an empty part, so index 1 is the class.
    // value() returns an empty array when the property is absent and there is no such part.
    return names.value(1);
}

// Walks the tree depth first and appends matches to windows. Each step costs several round trips,
// and a window that goes away meanwhile just counts as not viewable or childless.
void XcbClient::collectViewable(xcb_window_t window, const QByteArray &windowClass,
                                QVector<xcb_window_t> &windows) const
{
    for (const xcb_window_t child : children(window)) {
        // Nothing below an unviewable window can be viewable, so its whole subtree is skipped.
        if (!isViewable(child))
            continue;
        // The windows that a client keeps inside one of its own (the rain's
        // window inside a saver window) are parts of that one.
        if (wmClass(child) == windowClass) {
            windows.append(child);
            continue;
        }
        // A window manager puts client windows inside frames of its own.
        collectViewable(child, windowClass, windows);
    }
}

QVector<xcb_window_t> XcbClient::viewableWindowsOfClass(const QByteArray &windowClass) const
{
    QVector<xcb_window_t> windows;
    collectViewable(root(), windowClass, windows);
    return windows;
}

// The false argument lets the server create an atom that does not exist yet, so asking for an
// unknown name still gives a usable one.
xcb_atom_t XcbClient::atom(const char *name) const
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, false, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void XcbClient::setWindowProperty(xcb_window_t window, const char *property, xcb_window_t value)
{
    // Stores one element of 32 bits, replacing any earlier value.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_WINDOW, 32, 1, &value);
    sync();
}

void XcbClient::deleteProperty(xcb_window_t window, const char *property)
{
    xcb_delete_property(m_connection, window, atom(property));
    sync();
}

void XcbClient::setSelectionOwner(const char *selection, xcb_window_t owner)
{
    xcb_set_selection_owner(m_connection, owner, atom(selection), XCB_CURRENT_TIME);
    sync();
}

// Sends the message a window manager sends when the user closes a window. It only asks: the
// window's owner decides what to do, and may not have acted when this returns.
void XcbClient::requestClose(xcb_window_t window)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    sync();
}

// Reads at most 64 units of 32 bits, so the first 64 atoms are searched. A missing property comes
// back with format 0 and gives false.
bool XcbClient::propertyHasAtom(xcb_window_t window, const char *property, const char *name) const
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, false, window, atom(property), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes hold 3 atoms.
    const QVector<xcb_atom_t> values(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    return values.contains(atom(name));
}

// Any type is accepted and one unit is enough, because the server reports type None only when the
// property does not exist.
bool XcbClient::hasProperty(xcb_window_t window, const char *property) const
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, false, window, atom(property), XCB_ATOM_ANY, 0, 1),
        nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// Asks for the size first, since the image request needs one. The server refuses the request for a
// window that is not viewable, which gives a null image.
QImage XcbClient::grab(xcb_window_t window) const
{
    const QRect area = geometry(window);
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, quint16(area.width()),
                      quint16(area.height()), ~0u),
        nullptr));
    // A depth-24 window comes as 32-bit pixels, 0x00RRGGBB in host order.
    if (!image || image->depth != 24
        || xcb_get_image_data_length(image.get()) != area.width() * area.height() * 4)
        return {};
    // The QImage constructor only refers to the reply's memory, which is freed on return, so
    // copy() must give the result its own.
    return QImage(xcb_get_image_data(image.get()), area.width(), area.height(), QImage::Format_RGB32).copy();
}

bool XcbClient::cursorIsBlank() const
{
    // The extension answers nothing until the client has said which version it speaks.
    Reply<xcb_xfixes_query_version_reply_t>(
        xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 4, 0), nullptr));
    const Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
    // Without an answer the cursor counts as visible.
    if (!cursor)
        return false;
    const quint32 *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get());
    // Pixels are premultiplied ARGB: an invisible one is all zero.
    return std::all_of(pixels, pixels + count, [](quint32 pixel) { return pixel == 0; });
}

// Selects map events for direct children of the root, whichever client owns them. Call it before
// the windows of interest appear, as earlier maps are not reported.
void XcbClient::watchRootMaps()
{
    const quint32 values[] = { XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY };
    xcb_change_window_attributes(m_connection, root(), XCB_CW_EVENT_MASK, values);
    sync();
}

QVector<xcb_window_t> XcbClient::takeRootMaps()
{
    // The server sends events ahead of a later reply, so after this round trip the maps that have
    // happened so far are ready to be polled without waiting.
    sync();
    for (;;) {
        const Reply<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
        if (!event)
            break;
        // The top bit marks events sent by another client and is masked off: 0x93 becomes 0x13,
        // which is MapNotify. Other events and errors in the queue are discarded.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            m_rootMaps.append(reinterpret_cast<const xcb_map_notify_event_t *>(event.get())->window);
    }
    // Leaves the list empty, so each map is handed out once.
    return std::exchange(m_rootMaps, {});
}
