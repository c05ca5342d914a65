#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QVector>

#include <xcb/xcb.h>

// A test's own client of an X server: makes host windows for the preview and
// looks at the windows, pixels and pointer that the saver leaves on screen.
class XcbClient
{
public:
    // display as in DISPLAY; empty for the one in the environment.
    explicit XcbClient(const QByteArray &display = QByteArray());
    ~XcbClient();
    XcbClient(const XcbClient &) = delete;
    XcbClient &operator=(const XcbClient &) = delete;

    bool isConnected() const;
    xcb_window_t root() const;
    QSize rootSize() const;

    // A mapped top-level window filled with background (0xRRGGBB).
    xcb_window_t createWindow(const QRect &geometry, quint32 background);
    // Writes text in the server's own font, in colour (0xRRGGBB) on
    // background, with its baseline starting at position.
    void drawText(xcb_window_t window, const QPoint &position, const QByteArray &text, quint32 colour,
                  quint32 background);
    // An id that names a drawable but not a window.
    xcb_pixmap_t createPixmap();
    void destroyWindow(xcb_window_t window);
    // Hides or shows a window with all that lies in it.
    void setMapped(xcb_window_t window, bool mapped);
    void resizeWindow(xcb_window_t window, const QSize &size);

    xcb_window_t parent(xcb_window_t window) const;
    QVector<xcb_window_t> children(xcb_window_t window) const;
    // Relative to the parent.
    QRect geometry(xcb_window_t window) const;
    // In root coordinates.
    QRect rootGeometry(xcb_window_t window) const;
    bool isViewable(xcb_window_t window) const;
    // Viewable windows anywhere below the root whose WM_CLASS names the class,
    // but for those inside one of them.
    QVector<xcb_window_t> viewableWindowsOfClass(const QByteArray &windowClass) const;
    // What a window manager sets up to announce itself: a property naming a
    // window (_NET_SUPPORTING_WM_CHECK), ownership of a selection (WM_S0).
    void setWindowProperty(xcb_window_t window, const char *property, xcb_window_t value);
    void deleteProperty(xcb_window_t window, const char *property);
    void setSelectionOwner(const char *selection, xcb_window_t owner);
    // Asks the window's client to close it, as a window manager does.
    void requestClose(xcb_window_t window);
    bool propertyHasAtom(xcb_window_t window, const char *property, const char *atom) const;
    bool hasProperty(xcb_window_t window, const char *property) const;
    QImage grab(xcb_window_t window) const;
    // Whether the pointer's current image shows nothing at all.
    bool cursorIsBlank() const;

    // From now on remembers every window mapped as a child of the root.
    void watchRootMaps();
    QVector<xcb_window_t> takeRootMaps();

    // Waits until the server has carried out every request sent so far.
    void sync() const;

private:
    xcb_atom_t atom(const char *name) const;
    QByteArray wmClass(xcb_window_t window) const;
    void collectViewable(xcb_window_t window, const QByteArray &windowClass,
                         QVector<xcb_window_t> &windows) const;

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen;
    QVector<xcb_window_t> m_rootMaps;
};
