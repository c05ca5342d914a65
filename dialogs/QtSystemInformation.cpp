#include "dialogs/QtSystemInformation.h"

#include "platform/PlatformSystem.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

namespace {

#if defined(_MSVC_LANG)
// MSVC reports 199711 in __cplusplus unless told otherwise.
const long compiledLanguage = _MSVC_LANG;
#else
const long compiledLanguage = __cplusplus;
#endif

const QStringList &months()
{
    static const QStringList list = { QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                      QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                      QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                      QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec") };
    return list;
}

} // namespace

QString QtSystemInformation::processorName()
{
    const std::string brand = platform::processorBrand();
    return brandText(QByteArray(brand.data(), int(brand.size())));
}

QString QtSystemInformation::processorSpeed()
{
    return speedText(int(platform::processorMegahertz()));
}

QString QtSystemInformation::memorySize()
{
    return memoryText(platform::installedMemoryKibibytes(), platform::usableMemoryBytes());
}

QString QtSystemInformation::buildDate(const QLocale &locale)
{
    return dateText(QStringLiteral(__DATE__), locale);
}

QString QtSystemInformation::languageStandard()
{
    return languageStandardText(compiledLanguage);
}

QString QtSystemInformation::machineId()
{
    return machineIdText(QSysInfo::machineUniqueId());
}

QString QtSystemInformation::logicalProcessors(const QLocale &locale)
{
    return countText(QThread::idealThreadCount(), locale);
}

QString QtSystemInformation::systemName()
{
    // On Windows the micro version is the build number.
    return systemText(QSysInfo::prettyProductName(), QOperatingSystemVersion::current().microVersion());
}

QString QtSystemInformation::brandText(const QByteArray &brand)
{
    // Some processors pad their brand text with leading blanks.
    return utf8UpToZero(brand).trimmed();
}

QString QtSystemInformation::speedText(int megahertz)
{
    const double gigahertz = double(megahertz) * 0.001;
    return QStringLiteral("%1 GHz").arg(twoDecimals(gigahertz)).trimmed();
}

QString QtSystemInformation::processorText(const QString &name, const QString &speed)
{
    return name.isEmpty() ? speed : QStringLiteral("%1 %2").arg(name, speed);
}

QString QtSystemInformation::memoryText(quint64 installedKibibytes, quint64 usableBytes)
{
    // Counted in units of 2^30 bytes, as Windows shows them.
    return QStringLiteral("%1 GB (Usable %2 GB)")
        .arg(twoDecimals(double(installedKibibytes) / 1048576.0))
        .arg(twoDecimals(double(usableBytes) / 1073741824.0));
}

QString QtSystemInformation::dateText(const QString &compilerDate, const QLocale &locale)
{
    const QStringList parts = compilerDate.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int day = parts.value(1).toInt(nullptr, 10);
    const int month = months().indexOf(parts.value(0).toLower()) + 1;
    const int year = parts.value(2).toInt(nullptr, 10);
    return locale.toString(QDate(year, month, day), QLocale::LongFormat);
}

QString QtSystemInformation::machineIdText(const QByteArray &id)
{
    return utf8UpToZero(id);
}

QString QtSystemInformation::countText(int count, const QLocale &locale)
{
    return locale.toString(qlonglong(count));
}

QString QtSystemInformation::systemText(const QString &productName, int buildNumber)
{
    // Windows 11 kept the version 10.0; only its build tells it apart. The
    // toolkit names servers "Windows Server ...", so they never match.
    const QString ten = QStringLiteral("Windows 10");
    const bool namedTen = productName == ten || productName.startsWith(ten + QLatin1Char(' '));
    if (!namedTen || buildNumber < 22000)
        return productName;
    return QStringLiteral("Windows 11") + productName.mid(ten.size());
}

QString QtSystemInformation::languageStandardText(long version)
{
    // Every standard since C++11 is named after the last two digits of its
    // year; the first one reports 1997 but is C++98.
    const QString name = version < 201103L ? QStringLiteral("98")
                                            : QStringLiteral("%1").arg((version / 100) % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("ISO C++%1").arg(name);
}

QString QtSystemInformation::utf8UpToZero(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QString QtSystemInformation::twoDecimals(double value)
{
    // arg(double) ignores the locale, so the decimal separator is always a full stop.
    return QStringLiteral("%1").arg(value, 0, 'f', 2, QLatin1Char(' '));
}
