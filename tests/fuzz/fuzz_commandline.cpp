// Feeds arbitrary argument lists to the command-line dispatch and the preview
// handle conversion. The input is split at zero bytes into arguments, each
// decoded as UTF-8 the way the toolkit decodes the process arguments.
#include "app/QtCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList argumentsFrom(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{ QStringLiteral("kelvane") };
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const QByteArray &part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    return arguments;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList arguments = argumentsFrom(data, size);
    const QtCommandLine::Mode mode = QtCommandLine::mode(arguments);
    const platform::NativeWindow host = QtCommandLine::hostWindow(arguments);

    check(host <= 0xffffffffu);
    if (mode == QtCommandLine::Mode::FullScreen)
        check(arguments.size() == 2);
    if (mode == QtCommandLine::Mode::Preview)
        check(arguments.size() > 2);

    return 0;
}
