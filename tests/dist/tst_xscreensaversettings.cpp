#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

#include <memory>

#include <atspi/atspi.h>
#include <unistd.h>

namespace {

// Where the daemon's settings window looks for each hack's XML file.
const QString configurationFolder = QStringLiteral("/usr/share/xscreensaver/config");

// An object of another program's window as its accessibility tree shows it.
struct Control
{
    QString role;
    QString name;
    bool showing = false;
    QSharedPointer<AtspiAccessible> object;

    QString text() const;
};

QString takeText(gchar *text)
{
    const QString taken = QString::fromUtf8(text);
    g_free(text);
    return taken;
}

QString Control::text() const
{
    AtspiText *text = atspi_accessible_get_text_iface(object.data());
    if (!text)
        return QString();
    const QString contents = takeText(atspi_text_get_text(text, 0, -1, nullptr));
    g_object_unref(text);
    return contents;
}

// The object and everything below it, in the order they are laid out.
void collect(AtspiAccessible *object, QVector<Control> *controls)
{
    Control control;
    control.object.reset(object, g_object_unref);
    control.role = takeText(atspi_accessible_get_role_name(object, nullptr));
    control.name = takeText(atspi_accessible_get_name(object, nullptr));
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    control.showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    controls->append(control);
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr))
            collect(child, controls);
    }
}

// The first control of the role after the one labelled label (or the
// labelled one itself, for a check box), where the user sees both.
const Control *controlAfter(const QVector<Control> &controls, const QString &label, const QString &role)
{
    bool labelSeen = false;
    for (const Control &control : controls) {
        if (!control.showing)
            continue;
        labelSeen = labelSeen || control.name == label;
        if (labelSeen && control.role == role)
            return &control;
    }
    return nullptr;
}

bool doAction(const Control &control)
{
    AtspiAction *action = atspi_accessible_get_action_iface(control.object.data());
    if (!action)
        return false;
    const bool done = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return done;
}

} // namespace

// The real XScreenSaver settings program shows Kelvane's hack settings as
// its XML describes them, read through the accessibility tree of its window
// as a screen reader reads it, and its controls give the adapter the options
// it takes: the command line the program shows is the one it runs.
class tst_XScreenSaverSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void settingsWindowListsTheControls();
    void controlsGiveTheAdapterItsOptions_data();
    void controlsGiveTheAdapterItsOptions();

private:
    QVector<Control> dialogControls() const;
    // The command line the settings window shows for the hack, split into arguments.
    QStringList commandLine() const;

    QTemporaryDir m_home;
    QString m_hack;
    std::unique_ptr<TestProcess> m_bus;
    std::unique_ptr<TestProcess> m_settings;
};

void tst_XScreenSaverSettings::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("showing the settings program the XML file in its folder takes a private mount, which needs root");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xscreensaver-settings")).isEmpty());
    QVERIFY(QFileInfo(configurationFolder).isDir());
    QVERIFY(m_home.isValid());
    m_hack = TestProcess::besideBinary(QStringLiteral("kelvane-hack"));
    QVERIFY(QFileInfo::exists(m_hack));

    // The XML file as it is installed, in a folder that stands in for the
    // daemon's own in the settings program's private view of the files.
    const QString folder = m_home.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(KELVANE_SOURCE_DIR "/dist/linux/kelvane-hack.xml"),
                        folder + QStringLiteral("/kelvane-hack.xml")));
    QFile settings(m_home.filePath(QStringLiteral(".xscreensaver")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("mode: one\n"
                   "selected: 0\n"
                   "programs: \"Kelvane\" " + QFile::encodeName(m_hack) + " --root \\n\n");
    settings.close();

    // A session bus of the test's own, which carries the accessibility bus's address.
    m_bus.reset(new TestProcess(QStringLiteral("dbus-daemon")));
    m_bus->setOutput(TestProcess::Kept, TestProcess::Forwarded);
    QVERIFY(m_bus->start({ QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") }));
    QTRY_VERIFY_WITH_TIMEOUT(m_bus->standardOutput().contains('\n'), TimeLimit::helperProgram());
    const QByteArray address = m_bus->standardOutput().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QCOMPARE(atspi_init(), 0);

    m_settings.reset(new TestProcess(QStringLiteral("unshare")));
    QProcessEnvironment &environment = m_settings->environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    m_settings->setOutput(TestProcess::Dropped, TestProcess::Dropped);
    QVERIFY(m_settings->start({ QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount --bind \"$0\" \"$1\" && exec xscreensaver-settings"), folder,
                                configurationFolder }));

    // Its main window's button opens the hack's settings.
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            QVector<Control> controls;
            collect(atspi_get_desktop(0), &controls);
            const Control *button = controlAfter(controls, QStringLiteral("Settings..."), QStringLiteral("push button"));
            return button && doAction(*button);
        }(),
        TimeLimit::start());
    QTRY_VERIFY_WITH_TIMEOUT(controlAfter(dialogControls(), QStringLiteral("Head colour"), QStringLiteral("text")),
                             TimeLimit::start());
}

void tst_XScreenSaverSettings::cleanupTestCase()
{
    if (m_settings)
        m_settings->stop();
    if (m_bus) {
        atspi_exit();
        m_bus->stop();
    }
}

// Every row starts from the defaults, which add nothing to the command line.
void tst_XScreenSaverSettings::init()
{
    QVector<Control> controls = dialogControls();
    const Control *reset = controlAfter(controls, QStringLiteral("Reset to Defaults"), QStringLiteral("push button"));
    QVERIFY(reset && doAction(*reset));
    QTRY_COMPARE_WITH_TIMEOUT(commandLine(), QStringList({ m_hack, QStringLiteral("--root") }),
                              TimeLimit::inputHandled());
}

QVector<Control> tst_XScreenSaverSettings::dialogControls() const
{
    QVector<Control> all;
    collect(atspi_get_desktop(0), &all);
    QVector<Control> controls;
    for (const Control &control : qAsConst(all)) {
        if (!controls.isEmpty() || (control.role == QLatin1String("dialog")
                                    && control.name == QLatin1String("XScreenSaver: Kelvane Settings")))
            controls.append(control);
    }
    return controls;
}

QStringList tst_XScreenSaverSettings::commandLine() const
{
    for (const Control &control : dialogControls()) {
        const QString text = control.role == QLatin1String("text") ? control.text() : QString();
        if (text.startsWith(m_hack))
            return QProcess::splitCommand(text);
    }
    return {};
}

void tst_XScreenSaverSettings::settingsWindowListsTheControls()
{
    // What the user sees of the hack's own settings, in order, up to the
    // last control of the XML file.
    QStringList shown;
    for (const Control &control : dialogControls()) {
        if (!control.showing)
            continue;
        if (control.role == QLatin1String("label") || control.role == QLatin1String("text")
            || control.role == QLatin1String("slider") || control.role == QLatin1String("check box")
            || control.role == QLatin1String("push button") || control.role == QLatin1String("combo box"))
            shown << control.role + QLatin1Char(' ') + control.name;
        if (control.name == QLatin1String("Browse..."))
            break;
    }
    const QStringList expected{ "label Head colour", "text ", "label Tail colour", "text ",
                                "label Speed", "label Slow", "slider ", "label Fast",
                                "label Frame rate", "label Low", "slider ", "label High",
                                "check box Show frame rate",
                                "combo box The same picture on every screen",
                                "label Background picture", "text ", "push button Browse..." };
    QCOMPARE(shown.mid(shown.indexOf(expected.first())), expected);

    // The speed slider spans the adapter's range and starts at 1.
    // Kept: the control found points into it.
    const QVector<Control> controls = dialogControls();
    const Control *speed = controlAfter(controls, QStringLiteral("Speed"), QStringLiteral("slider"));
    QVERIFY(speed);
    AtspiValue *value = atspi_accessible_get_value_iface(speed->object.data());
    QVERIFY(value);
    const double minimum = atspi_value_get_minimum_value(value, nullptr);
    const double current = atspi_value_get_current_value(value, nullptr);
    const double maximum = atspi_value_get_maximum_value(value, nullptr);
    g_object_unref(value);
    QCOMPARE(minimum, 0.25);
    QCOMPARE(current, 1.0);
    QCOMPARE(maximum, 4.0);
}

// A change in one control, by the role the control has after its label: a
// text typed, a slider set to a value, a check box clicked, the item of a
// choice picked by its place.
void tst_XScreenSaverSettings::controlsGiveTheAdapterItsOptions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("head colour") << "Head colour" << "text" << "#ff0000" << QStringList{ "--head-color", "#ff0000" };
    QTest::newRow("tail colour") << "Tail colour" << "text" << "#0000ff" << QStringList{ "--tail-color", "#0000ff" };
    QTest::newRow("speed") << "Speed" << "slider" << "2" << QStringList{ "--speed", "2" };
    QTest::newRow("slowest") << "Speed" << "slider" << "0.25" << QStringList{ "--speed", "0.25" };
    // The slider's low end: 10 frames a second.
    QTest::newRow("lowest frame rate") << "Frame rate" << "slider" << "0" << QStringList{ "--delay", "100000" };
    QTest::newRow("frame rate shown") << "Show frame rate" << "check box" << "" << QStringList{ "--fps" };
    // The choice shows its item: the default's is the first.
    QTest::newRow("across the screens") << "The same picture on every screen" << "combo box" << "1"
                                        << QStringList{ "--screens", "across" };
    QTest::newRow("screens apart") << "The same picture on every screen" << "combo box" << "2"
                                   << QStringList{ "--screens", "apart" };
    QTest::newRow("background") << "Background picture" << "text" << "/tmp/rain.png"
                                << QStringList{ "--background", "/tmp/rain.png" };
}

void tst_XScreenSaverSettings::controlsGiveTheAdapterItsOptions()
{
    QFETCH(QString, label);
    QFETCH(QString, role);
    QFETCH(QString, value);
    QFETCH(QStringList, options);
    const QVector<Control> controls = dialogControls();
    const Control *control = controlAfter(controls, label, role);
    QVERIFY(control);
    if (role == QLatin1String("text")) {
        AtspiEditableText *text = atspi_accessible_get_editable_text_iface(control->object.data());
        QVERIFY(text);
        const bool set = atspi_editable_text_set_text_contents(text, value.toUtf8().constData(), nullptr);
        g_object_unref(text);
        QVERIFY(set);
    } else if (role == QLatin1String("slider")) {
        AtspiValue *slider = atspi_accessible_get_value_iface(control->object.data());
        QVERIFY(slider);
        const bool set = atspi_value_set_current_value(slider, value.toDouble(), nullptr);
        g_object_unref(slider);
        QVERIFY(set);
    } else if (role == QLatin1String("combo box")) {
        AtspiSelection *choice = atspi_accessible_get_selection_iface(control->object.data());
        QVERIFY(choice);
        const bool set = atspi_selection_select_child(choice, value.toInt(), nullptr);
        g_object_unref(choice);
        QVERIFY(set);
    } else {
        QVERIFY(doAction(*control));
    }
    QTRY_COMPARE_WITH_TIMEOUT(commandLine(), QStringList({ m_hack, QStringLiteral("--root") }) + options,
                              TimeLimit::inputHandled());
}

QTEST_GUILESS_MAIN(tst_XScreenSaverSettings)
#include "tst_xscreensaversettings.moc"
