/*
 * Checks on Windows that a short 8.3 path is turned back into the long one, that a path without a
 * file still comes back usable, and that the running program finds its own path.
 */
#include "platform/PlatformProgram.h"

#include <QtTest>

#include <windows.h>

// The executable's path in its long form, on files of the test's own, whose
// long names get short 8.3 twins from the file system as on Windows.
class tst_PlatformProgram : public QObject
{
    Q_OBJECT

private slots:
    void longPathOfAShortPath();
    void pathWithoutAFile();
    void executablePathNamesThisProgram();
};

void tst_PlatformProgram::longPathOfAShortPath()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("Program Files")));
    const QString program = directory.path() + QStringLiteral("/Program Files/My Saver.scr");
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length =
        GetShortPathNameW(QDir::toNativeSeparators(program).toStdWString().c_str(), shortPath, MAX_PATH);
    // 0 means the call failed, and a value of MAX_PATH or more is the size it would have needed.
    QVERIFY(length > 0 && length < MAX_PATH);
    const QString shortProgram = QString::fromWCharArray(shortPath, int(length));
    qInfo("short form: %s", qPrintable(shortProgram));
    // Both long names contain a blank, so a path without one proves that the file system really
    // made short names.
    QVERIFY(!shortProgram.contains(QLatin1Char(' ')));
    QCOMPARE(platform::longPath(shortProgram), QFileInfo(program).absoluteFilePath());
}

void tst_PlatformProgram::pathWithoutAFile()
{
    // With no file to look up, the name stays as it is and only the separators change.
    QCOMPARE(platform::longPath(QStringLiteral("C:\\Nowhere\\MY_S~4ZN.SCR")), QStringLiteral("C:/Nowhere/MY_S~4ZN.SCR"));
}

void tst_PlatformProgram::executablePathNamesThisProgram()
{
    QCOMPARE(platform::executablePath(), QCoreApplication::applicationFilePath());
    QCOMPARE(QFileInfo(platform::executablePath()).fileName(), QStringLiteral("tst_platformprogram.exe"));
}

QTEST_GUILESS_MAIN(tst_PlatformProgram)
#include "tst_platformprogram.moc"
