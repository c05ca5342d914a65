#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace platform {

namespace {

// Only a regular file, or none yet, can be the settings store: opening a
// FIFO would block the start for ever, and a save would replace a device,
// or whatever else stands there, with a settings file.
bool isUsableFile(const QFileInfo &file)
{
    return !file.exists() || file.isFile();
}

// Whether the file holds text beyond ASCII that is UTF-8 throughout, as
// every editor writes it today. The toolkit reads a settings file as
// Latin-1; Kelvane itself writes every character beyond ASCII as an escape,
// which reads the same either way.
bool isUtf8BeyondAscii(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (std::all_of(content.cbegin(), content.cend(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(content.constData(), content.size(), &state);
    return state.invalidChars == 0;
}

// Reads the settings at path as their writer meant them: UTF-8 where the
// file is UTF-8, else as the toolkit always did.
void readAsWritten(QSettings &settings)
{
    if (isUtf8BeyondAscii(settings.fileName()))
        settings.setIniCodec("UTF-8");
}

QStringList keysOf(const QString &path)
{
    QSettings settings(path, QSettings::NativeFormat);
    readAsWritten(settings);
    return settings.allKeys();
}

// A copy of the file beside it; empty when none could be made.
QString copyBeside(const QString &path)
{
    QFile original(path);
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    if (!original.open(QIODevice::ReadOnly) || !copy.open())
        return QString();
    const QByteArray content = original.readAll();
    if (copy.write(content) != content.size() || !copy.flush() || !copy.setPermissions(original.permissions()))
        return QString();
    copy.setAutoRemove(false);
    return copy.fileName();
}

// Whether the file was written to its end: it ends with a line, as every
// file that QSettings writes does, holds the values and lost no key.
bool isWhole(const QString &path, const QMap<QString, QString> &values, const QStringList &keysBefore)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().endsWith('\n'))
        return false;
    QSettings settings(path, QSettings::NativeFormat);
    readAsWritten(settings);
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        if (!settings.contains(value.key()) || settings.value(value.key()).toString() != value.value())
            return false;
    }
    // Compared as listed: contains() does not find every key that a
    // malformed file yields. A set, as a file may hold many keys.
    const QStringList keys = settings.allKeys();
    const QSet<QString> keysAfter(keys.cbegin(), keys.cend());
    for (const QString &before : keysBefore) {
        if (!keysAfter.contains(before))
            return false;
    }
    return true;
}

// The requests to end the program that a save holds back.
const int terminationSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr int terminationSignalCount = int(sizeof terminationSignals / sizeof terminationSignals[0]);

volatile std::sig_atomic_t heldSignal = 0;

extern "C" void holdSignal(int signalNumber)
{
    heldSignal = signalNumber;
}

struct HeldSignals
{
    struct sigaction previous[terminationSignalCount];
};

// A request to end the program that came in the middle of a save would
// leave the kept copy of the old file behind, or the store half replaced.
// It is held until the save is over, which takes time in proportion to the
// file, and then given to whatever handled it before.
HeldSignals holdTerminationRequests()
{
    HeldSignals held = {};
    heldSignal = 0;
    struct sigaction action = {};
    action.sa_handler = holdSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < terminationSignalCount; ++i)
        ::sigaction(terminationSignals[i], &action, &held.previous[i]);
    return held;
}

void releaseTerminationRequests(const HeldSignals &held)
{
    for (int i = 0; i < terminationSignalCount; ++i)
        ::sigaction(terminationSignals[i], &held.previous[i], nullptr);
    if (heldSignal != 0)
        std::raise(heldSignal);
}

void setValues(const QString &location, const QMap<QString, QString> &values)
{
    // The toolkit writes the file anew from what it reads as Latin-1: a
    // file written by hand in UTF-8 has every key read as UTF-8 and
    // written again, as escapes, so that it keeps what it said.
    QVariantMap kept;
    if (isUtf8BeyondAscii(location)) {
        QSettings current(location, QSettings::NativeFormat);
        current.setIniCodec("UTF-8");
        for (const QString &key : current.allKeys())
            kept.insert(key, current.value(key));
    }
    QSettings settings(location, QSettings::NativeFormat);
    for (auto value = kept.cbegin(); value != kept.cend(); ++value)
        settings.setValue(value.key(), value.value());
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
}

} // namespace

QString settingsLocation(const QString &applicationName)
{
    return settingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                        applicationName);
}

QString logLocation(const QString &applicationName)
{
    return QStringLiteral("%1/%2.log").arg(stateDirectory(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath()),
                                          applicationName);
}

void prepareLogDirectory(const QString &logFile)
{
    const QFileInfo directory(QFileInfo(logFile).absolutePath());
    if (directory.exists())
        return;
    // Parents with the usual permissions; the log's own directory private
    // from the moment it exists.
    QDir().mkpath(directory.absolutePath());
    ::mkdir(QFile::encodeName(directory.absoluteFilePath()).constData(), 0700);
}

QVariantMap readValues(const QString &location, const QStringList &keys)
{
    QVariantMap values;
    const QFileInfo store(location);
    if (!store.exists() || !store.isFile())
        return values;
    QSettings settings(location, QSettings::NativeFormat);
    readAsWritten(settings);
    for (const QString &key : keys) {
        if (settings.contains(key))
            values.insert(key, settings.value(key));
    }
    return values;
}

namespace {

bool replaceValues(const QFileInfo &store, const QString &location, const QMap<QString, QString> &values)
{
    // QSettings writes a new file and renames it over the old one, but Qt 5
    // renames it even when its last write failed (a full disk, a quota), which
    // leaves an empty or cut-off file in place of a good one. The old file is
    // therefore kept aside until the new one has been read back whole. A link
    // to the file is followed, as QSettings follows it.
    const QString file = store.exists() ? store.canonicalFilePath() : location;
    const QStringList keysBefore = keysOf(file);
    const QString keptFile = store.exists() ? copyBeside(file) : QString();
    if (store.exists() && keptFile.isEmpty())
        return false;
    setValues(file, values);
    if (isWhole(file, values, keysBefore)) {
        if (!keptFile.isEmpty())
            QFile::remove(keptFile);
        return true;
    }
    if (!keptFile.isEmpty())
        std::rename(QFile::encodeName(keptFile).constData(), QFile::encodeName(file).constData());
    else
        QFile::remove(file);
    return false;
}

} // namespace

bool writeValues(const QString &location, const QMap<QString, QString> &values)
{
    const QFileInfo store(location);
    if (!isUsableFile(store) || (store.exists() && !store.isWritable()))
        return false;
    const HeldSignals held = holdTerminationRequests();
    const bool stored = replaceValues(store, location, values);
    releaseTerminationRequests(held);
    return stored;
}

} // namespace platform
