#include "app/QtApplication.h"
#include "tests/dialogs/SettingsDialogLayout.h"
#include "tests/reliability/Sanitizers.h"
#include "tests/saver/XcbClient.h"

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

private:
    QVector<xcb_window_t> windowsOfProgram() const;
    void click(xcb_window_t window, const QPoint &position) const;

    std::unique_ptr<XcbClient> m_client;
    QRect m_checkBox;
    QPoint m_about;
    QTemporaryDir m_config;
    QProcess m_program;
};

namespace {

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Starting the program and drawing its first frames on software GL.
constexpr int startTimeout = 30000;
// From the signal to the end of the process.
constexpr qint64 promptly = 3000 * kelvaneSlowdown;

} // namespace

void tst_Signals::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("KELVANE_BINARY"));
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
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

// The program's viewable windows, top-level or inside a host.
QVector<xcb_window_t> tst_Signals::windowsOfProgram() const
{
    return m_client->viewableWindowsOfClass(QByteArrayLiteral("kelvane"));
}

void tst_Signals::click(xcb_window_t window, const QPoint &position) const
{
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
              QString::number(position.x()),
              QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1") });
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(qEnvironmentVariable("KELVANE_BINARY"), arguments);
    QVERIFY(m_program.waitForStarted());

    QVector<xcb_window_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOfProgram()).isEmpty(), startTimeout);
    if (settings) {
        const xcb_window_t dialog = windows.first();
        const QImage unchecked = m_client->grab(dialog).copy(m_checkBox);
        click(dialog, m_checkBox.center());
        // The click has landed once the box no longer looks as before; the
        // flag is then off in memory, while the file still says on.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->grab(dialog).copy(m_checkBox) != unchecked, startTimeout);
        if (mode.endsWith(QLatin1String("About open"))) {
            click(dialog, m_about);
            QTRY_COMPARE_WITH_TIMEOUT(windowsOfProgram().size(), 2, startTimeout);
        }
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(m_program.processId()), signalNumber), 0);
    QVERIFY(m_program.waitForFinished(int(promptly)));
    qInfo("ended %lld ms after the signal", clock.elapsed());
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);

    if (settings) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[General]\nManualClose=false\n"));
    } else {
        // Only the settings dialog writes the store.
        QVERIFY(!QFile::exists(store));
    }
    if (host != XCB_WINDOW_NONE)
        m_client->destroyWindow(host);
}

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    tst_Signals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signals.moc"
