/*
 * Takes the settings dialog of the running program through one session: find its window, see the
 * preview move, tick a check box, close, and read the stored file. The program is another process,
 * so the test knows it only by xdotool, screen grabs, its exit code and its configuration
 * directory. Where to look and click comes from a layout measured beforehand in initTestCase().
 * The steps build on each other and cannot be reordered.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/SettingsDialogLayout.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/Xdotool.h"

#include <QScreen>
#include <QtTest>

// Runs the program with no arguments on this test's Xvfb, watches its
// settings dialog from outside and works it with the pointer like a user.
class tst_SettingsMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsAnimatesClosesAndStores();

private:
    static QImage grab(const QRect &area);

    SettingsDialogLayout m_layout;
};

void tst_SettingsMode::initTestCase()
{
    QVERIFY(!TestProcess::binary().isEmpty());
    m_layout = SettingsDialogLayout::measure();
    QVERIFY(!m_layout.size.isEmpty());
}

QImage tst_SettingsMode::grab(const QRect &area)
{
    // Window 0 is the whole screen, so the area is in screen coordinates. The fixed format lets
    // two grabs be compared pixel by pixel.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void tst_SettingsMode::showsAnimatesClosesAndStores()
{
    // Declared before the program, so it is destroyed after it and the directory outlasts the
    // process that writes there.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    TestProcess program;
    program.environment().insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QVERIFY(program.start());

    // Polled rather than --sync: a search that meets a window while it is
    // being destroyed gives up.
    const QStringList search = { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(program.processId()) };
    QString window;
    // The search may print several ids, one per line; the first is taken.
    QTRY_VERIFY_WITH_TIMEOUT(!(window = Xdotool::output(search).section(QLatin1Char('\n'), 0, 0)).isEmpty(),
                             TimeLimit::start());
    const QString geometry =
        Xdotool::output({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
    QMap<QString, int> values;
    // Each line has the form NAME=number: "WIDTH=640" is stored as 640 under "WIDTH".
    for (const QString &line : geometry.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    // The measured positions are valid for this dialog only if it has the measured size.
    QCOMPARE(QSize(values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT"))), m_layout.size);
    const QPoint origin(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")));

    // The preview draws the rain and keeps it moving.
    const QRect preview = m_layout.preview.translated(origin);
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(grab(preview)), TimeLimit::start());
    const QImage first = grab(preview);
    // Rain alone could be a still picture; a second grab that differs shows that it moves.
    QTRY_VERIFY_WITH_TIMEOUT(grab(preview) != first, TimeLimit::frame());

    const QRect indicator = m_layout.checkBoxIndicator.translated(origin);
    const QImage unchecked = grab(indicator);
    // The click takes a position inside the window, so the layout's point is not translated as it
    // is for grab().
    Xdotool::click(window.toULongLong(), m_layout.checkBoxIndicator.center());
    QTRY_VERIFY_WITH_TIMEOUT(grab(indicator) != unchecked, TimeLimit::window());

    const QString settings = config.filePath(QStringLiteral("kelvane.conf"));
    // No file yet, although the box is ticked: the setting is written only on closing.
    QVERIFY(!QFile::exists(settings));
    Xdotool::click(window.toULongLong(), m_layout.closeButton);
    QVERIFY(program.waitForExit(TimeLimit::end()));
    QCOMPARE(program.exitCode(), 0);

    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY2(stored.contains("ManualClose=true"), stored.constData());
}

KELVANE_TEST_MAIN(tst_SettingsMode)

#include "tst_settingsmode.moc"
