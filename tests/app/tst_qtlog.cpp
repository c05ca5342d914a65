/*
 * Writes lines through QtLog into real files and compares the bytes that arrive there, or the text
 * caught from the standard error. QtLog::write is static and finds its target through the QtLog
 * object alive at that moment, so a test keeps one in scope while it writes, and the last test has
 * none on purpose. init gives each test a new directory and a log path in it, so no test sees
 * another's lines.
 */
#include "app/QtLog.h"
#include "tests/support/StandardErrorCapture.h"

#include <QtTest>

#include <memory>

// The log's one rule, on real files: a run's first line starts the file
// afresh, every later line of the run comes after it, and a line that
// cannot be written goes to the standard error once. Each QtLog is a run.
class tst_QtLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void linesOfARunStayInOrder();
    void aNewRunStartsTheFileAfresh();
    void severalLinesTogether();
    void oneLine_data();
    void oneLine();
    void unwritableLogTellsStandardErrorOnce();
    void withoutALogLinesGoToStandardError();

private:
    QByteArray logBytes() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_QtLog::init()
{
    // reset deletes the previous test's directory together with its log once the new one has been
    // made.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Below a directory that does not exist yet, as the state directory
    // may not.
    m_path = m_dir->filePath(QStringLiteral("state/kelvane.log"));
}

QByteArray tst_QtLog::logBytes() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log>");
}

void tst_QtLog::linesOfARunStayInOrder()
{
    const QtLog log(m_path);
    QCOMPARE(log.objectName(), QStringLiteral("QtLog"));
    QCOMPARE(log.path(), m_path);
    // Making the object leaves the disk alone; the file and its directory appear with the first
    // line.
    QVERIFY(!QFile::exists(m_path));
    QtLog::write(QStringLiteral("The setting Speed \"fast\" is not a speed."));
    QtLog::write(QStringLiteral("No OpenGL context could be made."));
    QtLog::write(QString::fromUtf8("Gr\u00fc\u00dfe"));
    // The log is UTF-8, with a single line feed after each line.
    QCOMPARE(logBytes(), QByteArray("The setting Speed \"fast\" is not a speed.\nNo OpenGL context could be made.\n")
                             + QString::fromUtf8("Gr\u00fc\u00dfe\n").toUtf8());
}

void tst_QtLog::aNewRunStartsTheFileAfresh()
{
    {
        // The inner block ends this run before the next QtLog is made. Its twenty lines are far
        // longer than "first", so anything left over from them would show in the comparison below.
        const QtLog earlier(m_path);
        for (int k = 0; k < 20; ++k)
            QtLog::write(QStringLiteral("a long line of an earlier run, number %1").arg(k));
    }
    const QtLog log(m_path);
    // Nothing written: the earlier run's lines stay.
    QVERIFY(logBytes().startsWith("a long line of an earlier run, number 0\n"));
    QtLog::write(QStringLiteral("first"));
    QCOMPARE(logBytes(), QByteArray("first\n"));
    // If this write also started the file afresh, "first" would be gone.
    QtLog::write(QStringLiteral("second"));
    QCOMPARE(logBytes(), QByteArray("first\nsecond\n"));
}

void tst_QtLog::severalLinesTogether()
{
    const QtLog log(m_path);
    QtLog::write(QStringLiteral("before"));
    // Each entry of the list becomes a line of its own after what is already there. The escape
    // character arrives as the four visible characters \x1b, so a terminal showing the log does
    // not act on it.
    QtLog::write(QStringList{ "0:1(2): error: syntax error", "0:3(4): error: \x1b[1mbold\x1b[0m" });
    QCOMPARE(logBytes(), QByteArray("before\n0:1(2): error: syntax error\n0:3(4): error: \\x1b[1mbold\\x1b[0m\n"));
}

void tst_QtLog::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "The background picture /a/b.png does not exist."
                           << "The background picture /a/b.png does not exist.";
    QTest::newRow("line feed in a path") << "/home/a\nb.png" << "/home/a\\nb.png";
    QTest::newRow("carriage return") << "a\r\nb" << "a\\r\\nb";
    QTest::newRow("tab kept") << "a\tb" << "a\tb";
    QTest::newRow("other controls") << QString::fromLatin1("a\x01\x1f\x7f" "b") << "a\\x01\\x1f\\u007fb";
    // These three characters can end a line for a reader that follows Unicode, so they are escaped
    // as a line feed is.
    QTest::newRow("Unicode line breaks") << QString::fromUtf8("a\u2028b\u2029c\u0085d") << "a\\u2028b\\u2029c\\u0085d";
    QTest::newRow("beyond ASCII kept") << QString::fromUtf8("\u00e9\u6771") << QString::fromUtf8("\u00e9\u6771");
    QTest::newRow("empty") << "" << "";
}

void tst_QtLog::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(QtLog::oneLine(text), line);
}

void tst_QtLog::unwritableLogTellsStandardErrorOnce()
{
    // A directory where the log would go cannot be opened for writing.
    QVERIFY(QDir().mkpath(m_path));
    const QtLog log(m_path);
    StandardErrorCapture capture;
    QVERIFY(capture.isCapturing());
    // Every view that fails alike says the same: told once.
    QtLog::write(QStringLiteral("The shaders did not link."));
    QtLog::write(QStringLiteral("The shaders did not link."));
    QtLog::write(QStringLiteral("A line\nin two."));
    const QByteArray said = capture.finish();
    const QByteArray program = QCoreApplication::applicationName().toUtf8();
    // The reason in parentheses is the system's wording, so it is cut out of the captured text
    // itself. The rest must match exactly: the introduction once, the repeated line once, and the
    // line feed within the third text as \n.
    QCOMPARE(said, program + ": the log " + QFile::encodeName(m_path) + " cannot be written (" + said.split('(').value(1).split(')').value(0)
                 + "); it would say:\n" + program + ": The shaders did not link.\n" + program + ": A line\\nin two.\n");
    QVERIFY(QDir(m_path).isEmpty());
}

void tst_QtLog::withoutALogLinesGoToStandardError()
{
    StandardErrorCapture capture;
    QVERIFY(capture.isCapturing());
    QtLog::write(QStringLiteral("No OpenGL context could be made, without a log."));
    const QByteArray said = capture.finish();
    QCOMPARE(said, QCoreApplication::applicationName().toUtf8() + ": No OpenGL context could be made, without a log.\n");
    // Without a QtLog object write knows no path, so nothing may appear at this one.
    QVERIFY(!QFile::exists(m_path));
}

// The application object supplies the name that the expected lines begin with.
QTEST_GUILESS_MAIN(tst_QtLog)
#include "tst_qtlog.moc"
