#include "app/QtApplication.h"
#include "tests/dialogs/SettingsDialogLayout.h"

#include <QScreen>
#include <QtTest>

// Runs the program with no arguments on this test's Xvfb, watches its
// settings dialog from outside and works it with the pointer like a user.
class tst_SettingsMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsAnimatesClosesAndStores();

private:
    static QString xdotool(const QStringList &arguments);
    static QImage grab(const QRect &area);
    static bool showsRain(const QImage &image);
    void click(const QString &window, const QPoint &position) const;

    SettingsDialogLayout m_layout;
    QProcess m_program;
};

void tst_SettingsMode::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("KELVANE_BINARY"));
    m_layout = SettingsDialogLayout::measure();
    QVERIFY(!m_layout.size.isEmpty());
}

void tst_SettingsMode::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

QString tst_SettingsMode::xdotool(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage tst_SettingsMode::grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool tst_SettingsMode::showsRain(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            if (colour.green() > 60 && colour.green() > colour.red() + 30 && colour.green() > colour.blue() + 30)
                return true;
        }
    }
    return false;
}

void tst_SettingsMode::click(const QString &window, const QPoint &position) const
{
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(position.x()),
              QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1") });
}

void tst_SettingsMode::showsAnimatesClosesAndStores()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(qEnvironmentVariable("KELVANE_BINARY"), QStringList());
    QVERIFY(m_program.waitForStarted());

    // Polled rather than --sync: a search that meets a window while it is
    // being destroyed gives up.
    const QStringList search = { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(m_program.processId()) };
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = xdotool(search).section(QLatin1Char('\n'), 0, 0)).isEmpty(), 30000);
    const QString geometry = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
    QMap<QString, int> values;
    for (const QString &line : geometry.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    QCOMPARE(QSize(values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT"))), m_layout.size);
    const QPoint origin(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")));

    // The preview draws the rain and keeps it moving.
    const QRect preview = m_layout.preview.translated(origin);
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(grab(preview)), 60000);
    const QImage first = grab(preview);
    QTRY_VERIFY_WITH_TIMEOUT(grab(preview) != first, 30000);

    const QRect indicator = m_layout.checkBoxIndicator.translated(origin);
    const QImage unchecked = grab(indicator);
    click(window, m_layout.checkBoxIndicator.center());
    QTRY_VERIFY_WITH_TIMEOUT(grab(indicator) != unchecked, 10000);

    const QString settings = config.filePath(QStringLiteral("kelvane.conf"));
    QVERIFY(!QFile::exists(settings));
    click(window, m_layout.closeButton);
    QVERIFY(m_program.waitForFinished(30000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);

    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY2(stored.contains("ManualClose=true"), stored.constData());
}

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    tst_SettingsMode test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsmode.moc"
