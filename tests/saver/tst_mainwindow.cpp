#include "app/QtApplication.h"
#include "saver/MainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

// What the full-screen window does with each kind of input, with manual close
// off and on. The windows are real, shown X windows, kept small because every
// frame runs the rain shader on software GL.
class tst_MainWindow : public QObject
{
    Q_OBJECT

public:
    enum class Input { Key, Button, DoubleClick, Wheel, Release, Moves10, Moves11, LargeJump, MovesSplit };
    Q_ENUM(Input)

private slots:
    void cleanup();
    void input_data();
    void input();
    void moveCountIsNeverReset();
    void screenCentre_data();
    void screenCentre();
    void closeRequestWithManualClose_data();
    void closeRequestWithManualClose();

private:
    MainWindow *shownWindow();
    static bool quitRequestedBy(const std::function<void()> &input);
    static void move(MainWindow *window, const QPoint &position);
    static void send(const std::vector<MainWindow *> &windows, Input input);

    std::vector<std::unique_ptr<MainWindow>> m_windows;
};

void tst_MainWindow::cleanup()
{
    m_windows.clear();
    qtApp()->setManualClose(false);
}

// The test's X server runs no window manager unless the test announces one.
// An Alt+F4 that reaches the window closes it either way: a window manager
// that binds the key takes it before the window sees it.
void tst_MainWindow::closeRequestWithManualClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier) << false << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers() << false << false;
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << false;
    QTest::newRow("Alt+Shift+F4") << int(Qt::Key_F4) << (Qt::AltModifier | Qt::ShiftModifier) << false << false;
    QTest::newRow("Alt+F3") << int(Qt::Key_F3) << Qt::KeyboardModifiers(Qt::AltModifier) << false << false;
    QTest::newRow("Alt+F4, window manager") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier) << true
                                            << true;
}

void tst_MainWindow::closeRequestWithManualClose()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, windowManager);
    QFETCH(bool, closes);

    XcbClient client;
    QVERIFY(client.isConnected());
    // What a window manager announces itself with, though none acts on it.
    xcb_window_t manager = XCB_WINDOW_NONE;
    if (windowManager) {
        manager = client.createWindow(QRect(-10, -10, 1, 1), 0);
        client.setSelectionOwner("WM_S0", manager);
    }

    qtApp()->setManualClose(true);
    MainWindow *window = shownWindow();
    // A second window, so that closing the first is not the end.
    MainWindow *other = shownWindow();
    QVERIFY(window && other);
    QVERIFY(!quitRequestedBy([&] {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window, &event);
    }));
    QCOMPARE(window->isVisible(), !closes);
    QVERIFY(other->isVisible());
    if (windowManager)
        client.destroyWindow(manager);
}

MainWindow *tst_MainWindow::shownWindow()
{
    m_windows.emplace_back(new MainWindow(nullptr));
    MainWindow *window = m_windows.back().get();
    window->resize(64, 36);
    window->move(int(m_windows.size() - 1) * 80, 0);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// Runs input inside an event loop and tells whether it asked the loop to end.
// Each call runs a fresh QCoreApplication::exec, which clears a quit request
// left over from the previous call.
bool tst_MainWindow::quitRequestedBy(const std::function<void()> &input)
{
    bool requested = false;
    QTimer::singleShot(0, qApp, [&] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            input();
            // quit() stops every running loop, this one included.
            requested = !loop.isRunning();
            loop.exit();
        });
        loop.exec();
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    return requested;
}

void tst_MainWindow::move(MainWindow *window, const QPoint &position)
{
    QMouseEvent event(QEvent::MouseMove, position, window->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

void tst_MainWindow::send(const std::vector<MainWindow *> &windows, Input input)
{
    MainWindow *window = windows.front();
    const QPoint centre = window->rect().center();
    const auto button = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, centre, window->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    switch (input) {
    case Input::Key: {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(window, &event);
        break;
    }
    case Input::Button:
        button(QEvent::MouseButtonPress, Qt::LeftButton);
        break;
    case Input::DoubleClick:
        button(QEvent::MouseButtonDblClick, Qt::LeftButton);
        break;
    case Input::Release:
        button(QEvent::MouseButtonRelease, Qt::NoButton);
        break;
    case Input::Wheel: {
        QWheelEvent event(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &event);
        break;
    }
    case Input::Moves10:
    case Input::Moves11:
        for (int i = 0; i < (input == Input::Moves10 ? 10 : 11); ++i)
            move(window, QPoint(i % 8, 1));
        break;
    case Input::LargeJump:
        // Distance does not count: one jump across the window is one move.
        move(window, QPoint(0, 0));
        move(window, QPoint(window->width() - 1, window->height() - 1));
        for (int i = 0; i < 8; ++i)
            move(window, QPoint(i, 2));
        break;
    case Input::MovesSplit:
        for (int i = 0; i < 6; ++i) {
            move(windows.at(0), QPoint(i, 1));
            move(windows.at(1), QPoint(i, 1));
        }
        break;
    }
}

void tst_MainWindow::input_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("manualClose");
    QTest::addColumn<bool>("quits");

    const struct {
        const char *name;
        Input input;
        bool quits;
    } rows[] = {
        { "key", Input::Key, true },
        { "button", Input::Button, true },
        { "double-click", Input::DoubleClick, true },
        { "wheel", Input::Wheel, false },
        { "release", Input::Release, false },
        { "10 moves", Input::Moves10, false },
        { "11 moves", Input::Moves11, true },
        { "large jump and 9 moves", Input::LargeJump, false },
        { "6 + 6 moves over two windows", Input::MovesSplit, false },
    };
    for (const auto &row : rows) {
        QTest::addRow("%s, manual close off", row.name) << row.input << false << row.quits;
        QTest::addRow("%s, manual close on", row.name) << row.input << true << false;
    }
}

void tst_MainWindow::input()
{
    QFETCH(Input, input);
    QFETCH(bool, manualClose);
    QFETCH(bool, quits);

    qtApp()->setManualClose(manualClose);
    std::vector<MainWindow *> windows{ shownWindow() };
    if (input == Input::MovesSplit)
        windows.push_back(shownWindow());
    for (MainWindow *window : windows)
        QVERIFY(window);

    QCOMPARE(quitRequestedBy([&] { send(windows, input); }), quits);
}

void tst_MainWindow::moveCountIsNeverReset()
{
    MainWindow *window = shownWindow();
    QVERIFY(window);
    QVERIFY(!quitRequestedBy([&] { send({ window }, Input::Moves10); }));
    // Hiding and showing again does not start the count over.
    window->hide();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(quitRequestedBy([&] { move(window, QPoint(5, 5)); }));
}

void tst_MainWindow::screenCentre_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("centre");

    QTest::newRow("1920x1080 at origin") << QRect(0, 0, 1920, 1080) << QPoint(959, 539);
    QTest::newRow("1920x1080 to the left") << QRect(-1920, 0, 1920, 1080) << QPoint(-960, 539);
    QTest::newRow("odd size") << QRect(0, 0, 641, 361) << QPoint(320, 180);
    QTest::newRow("above, truncated toward zero") << QRect(100, -1024, 1280, 1024) << QPoint(739, -512);
    // Edges anywhere an int reaches: the sums must not overflow.
    QTest::newRow("whole int range") << QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX)) << QPoint(0, 0);
    QTest::newRow("at the largest int") << QRect(QPoint(INT_MAX - 1, INT_MAX - 1), QPoint(INT_MAX, INT_MAX))
                                        << QPoint(INT_MAX - 1, INT_MAX - 1);
    // The division truncates toward zero.
    QTest::newRow("at the smallest int") << QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN + 1, INT_MIN + 1))
                                         << QPoint(INT_MIN + 1, INT_MIN + 1);
}

void tst_MainWindow::screenCentre()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, centre);
    QCOMPARE(MainWindow::screenCentre(screen), centre);
}

KELVANE_TEST_MAIN(tst_MainWindow)

#include "tst_mainwindow.moc"
