#include "app/QtApplication.h"
#include "tests/support/TestProcess.h"
#include "tests/support/SettingsDialogLayout.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"
#include "tests/support/Xdotool.h"

#include <QtTest>

#include <csignal>
#include <memory>

// A daemon or a terminal ends the program with SIGTERM or SIGINT in every
// mode, also while the About dialog's own event loop runs: the program
// winds down as if the user had ended it, with exit code 0, and the settings
// dialog still stores the flag.
class tst_Signals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endsEveryMode_data();
    void endsEveryMode();
    void signalDuringASaveKeepsTheFileWhole_data();
    void signalDuringASaveKeepsTheFileWhole();

private:
    QVector<xcb_window_t> windowsOfProgram() const;
    bool startProgram(const QStringList &arguments);

    std::unique_ptr<XcbClient> m_client;
    QRect m_checkBox;
    QPoint m_about;
    QTemporaryDir m_config;
    std::unique_ptr<TestProcess> m_program;
};

void tst_Signals::initTestCase()
{
    QVERIFY(!TestProcess::binary().isEmpty());
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    const SettingsDialogLayout layout = SettingsDialogLayout::measure();
    QVERIFY(!layout.size.isEmpty());
    m_checkBox = layout.checkBoxIndicator;
    m_about = layout.aboutButton;
}

void tst_Signals::init()
{
    QVERIFY(m_config.isValid());
    QFile::remove(m_config.filePath(QStringLiteral("kelvane.conf")));
}

void tst_Signals::cleanup()
{
    m_program.reset();
}

// On the settings store in the test's own directory.
bool tst_Signals::startProgram(const QStringList &arguments)
{
    m_program.reset(new TestProcess);
    m_program->environment().insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    return m_program->start(arguments);
}

// The program's viewable windows, top-level or inside a host.
QVector<xcb_window_t> tst_Signals::windowsOfProgram() const
{
    return m_client->viewableWindowsOfClass(QByteArrayLiteral("kelvane"));
}

void tst_Signals::endsEveryMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    for (const QString mode : { "saver", "preview", "settings", "settings with About open" }) {
        QTest::newRow(qPrintable(mode + QStringLiteral(", SIGTERM"))) << mode << SIGTERM;
        QTest::newRow(qPrintable(mode + QStringLiteral(", SIGINT"))) << mode << SIGINT;
    }
}

void tst_Signals::endsEveryMode()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    const bool settings = mode.startsWith(QLatin1String("settings"));
    const QString store = m_config.filePath(QStringLiteral("kelvane.conf"));
    QStringList arguments;
    xcb_window_t host = XCB_WINDOW_NONE;
    if (mode == QLatin1String("saver")) {
        arguments = QStringList{ "/s" };
    } else if (mode == QLatin1String("preview")) {
        host = m_client->createWindow(QRect(0, 0, 32, 24), 0);
        arguments = QStringList{ "/p", QString::number(host) };
    } else {
        // Stored on; the test turns it off in memory only.
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nManualClose=true\n");
    }
    QVERIFY(startProgram(arguments));

    QVector<xcb_window_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOfProgram()).isEmpty(), TimeLimit::start());
    if (settings) {
        const xcb_window_t dialog = windows.first();
        const QImage unchecked = m_client->grab(dialog).copy(m_checkBox);
        Xdotool::click(dialog, m_checkBox.center());
        // The click has landed once the box no longer looks as before; the
        // flag is then off in memory, while the file still says on.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->grab(dialog).copy(m_checkBox) != unchecked, TimeLimit::start());
        if (mode.endsWith(QLatin1String("About open"))) {
            Xdotool::click(dialog, m_about);
            QTRY_COMPARE_WITH_TIMEOUT(windowsOfProgram().size(), 2, TimeLimit::start());
        }
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(m_program->processId()), signalNumber), 0);
    QVERIFY(m_program->waitForExit(TimeLimit::endAfterSignal()));
    qInfo("ended %lld ms after the signal", clock.elapsed());
    QCOMPARE(m_program->exitCode(), 0);

    if (settings) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith("[General]\n"), "the store was saved whole");
        QCOMPARE(QSettings(store, QSettings::IniFormat).value(QStringLiteral("ManualClose")).toString(),
                 QStringLiteral("false"));
    } else {
        // Only the settings dialog writes the store.
        QVERIFY(!QFile::exists(store));
    }
    if (host != XCB_WINDOW_NONE)
        m_client->destroyWindow(host);
}

void tst_Signals::signalDuringASaveKeepsTheFileWhole_data()
{
    QTest::addColumn<bool>("closedByUser");
    QTest::newRow("closed by the user, then SIGTERM") << true;
    QTest::newRow("SIGTERM, then another") << false;
}

// A large settings file makes the save last long enough to be caught in the
// middle, which shows as the copy of the old file kept beside it. A signal
// then ends the program once the file is whole again, and leaves nothing
// beside it.
void tst_Signals::signalDuringASaveKeepsTheFileWhole()
{
    QFETCH(bool, closedByUser);
    constexpr int keys = 100000;
    const QString store = m_config.filePath(QStringLiteral("kelvane.conf"));
    QByteArray content("[General]\nManualClose=true\n\n[Other]\n");
    for (int i = 0; i < keys; ++i)
        content += "Key" + QByteArray::number(i) + "=" + QByteArray(32, 'x') + "\n";
    QFile file(store);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    QVERIFY(startProgram(QStringList()));
    QVector<xcb_window_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOfProgram()).isEmpty(), TimeLimit::start());
    // A change to save: the flag turned off.
    const QImage checked = m_client->grab(windows.first()).copy(m_checkBox);
    Xdotool::click(windows.first(), m_checkBox.center());
    QTRY_VERIFY_WITH_TIMEOUT(m_client->grab(windows.first()).copy(m_checkBox) != checked, TimeLimit::start());

    const auto besides = [&] {
        QStringList names = QDir(m_config.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeOne(QStringLiteral("kelvane.conf"));
        return names;
    };
    if (closedByUser)
        m_client->requestClose(windows.first());
    else
        QCOMPARE(::kill(pid_t(m_program->processId()), SIGTERM), 0);
    QVERIFY(QTest::qWaitFor([&] { return !besides().isEmpty() || !m_program->isRunning(); }, TimeLimit::end()));
    QVERIFY2(m_program->isRunning(), "the save was over before a signal could come");
    QCOMPARE(::kill(pid_t(m_program->processId()), SIGTERM), 0);
    QVERIFY(m_program->waitForExit(TimeLimit::end()));
    // A request after the first one takes the default action: the program
    // ends by the signal, but only once the save is over.
    if (closedByUser)
        QCOMPARE(m_program->exitCode(), 0);

    QCOMPARE(besides(), QStringList());
    const QSettings saved(store, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("ManualClose")).toString(), QStringLiteral("false"));
    // The other program's keys and ours: the one changed.
    QCOMPARE(saved.allKeys().size(), keys + 1);
}

KELVANE_TEST_MAIN(tst_Signals)

#include "tst_signals.moc"
