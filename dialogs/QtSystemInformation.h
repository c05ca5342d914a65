#pragma once

#include <QObject>
#include <QString>

class QByteArray;
class QLocale;

// The facts that the About dialog shows about the build and the machine.
// Each probe asks once and returns a finished display string; the
// conversions behind them are pure, so any machine's answers can be checked.
class QtSystemInformation
{
    Q_GADGET

public:
    static QString processorName();
    static QString processorSpeed();
    static QString memorySize();
    static QString buildDate(const QLocale &locale);
    static QString languageStandard();
    static QString machineId();
    static QString logicalProcessors(const QLocale &locale);
    static QString systemName();

    // Brand text up to its first zero byte, decoded as UTF-8 and trimmed.
    static QString brandText(const QByteArray &brand);
    // "%1 GHz" from a clock in MHz.
    static QString speedText(int megahertz);
    // The processor's name and clock joined by one blank; the clock alone
    // where the processor has no name.
    static QString processorText(const QString &name, const QString &speed);
    // "%1 GB (Usable %2 GB)" from installed KiB and usable bytes.
    static QString memoryText(quint64 installedKibibytes, quint64 usableBytes);
    // The long date of a compiler date text such as "Jul 30 2022" or "Jan  5 2023";
    // empty when the text is no date.
    static QString dateText(const QString &compilerDate, const QLocale &locale);
    // The bytes up to the first zero byte, decoded as UTF-8.
    static QString machineIdText(const QByteArray &id);
    // A count with the locale's digit grouping.
    static QString countText(int count, const QLocale &locale);
    // The toolkit's product name of the system, with "Windows 10" made
    // "Windows 11" from build 22000 on, which Qt 5.15 still calls Windows 10.
    static QString systemText(const QString &productName, int buildNumber);
    // "ISO C++17" from the value of __cplusplus.
    static QString languageStandardText(long version);

private:
    static QString utf8UpToZero(const QByteArray &bytes);
    // Fixed point, two decimals, a full stop whatever the locale.
    static QString twoDecimals(double value);
};
