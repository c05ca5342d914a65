#include "platform/PlatformSystem.h"
#include "platform/PlatformSystemLinux.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string trimmed(const std::string &text)
{
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The value of the first "key : value" line with the given key; /proc/cpuinfo
// and /proc/meminfo list the first processor first.
bool findValue(const std::string &text, const std::string &key, std::string &value)
{
    std::string::size_type lineStart = 0;
    while (lineStart < text.size()) {
        std::string::size_type lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && trimmed(line.substr(0, colon)) == key) {
            value = trimmed(line.substr(colon + 1));
            return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

// Leading decimal digits of a text; the kernel writes plain numbers, and the
// C library's parsers would follow the user's locale.
std::uint64_t decimal(const std::string &text, std::string::size_type *end = nullptr)
{
    std::uint64_t value = 0;
    std::string::size_type i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + std::uint64_t(text[i] - '0');
        ++i;
    }
    if (end)
        *end = i;
    return value;
}

// "2096.516" gives 2097.
std::uint64_t roundedDecimal(const std::string &text)
{
    std::string::size_type end = 0;
    const std::uint64_t whole = decimal(text, &end);
    const bool roundUp = end + 1 < text.size() && text[end] == '.' && text[end + 1] >= '5' && text[end + 1] <= '9';
    return whole + (roundUp ? 1 : 0);
}

std::uint64_t hexadecimal(std::string text)
{
    text = trimmed(text);
    if (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0)
        text.erase(0, 2);
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (c >= 'a' && c <= 'f')                                   ? c - 'a' + 10
            : (c >= 'A' && c <= 'F')                                   ? c - 'A' + 10
                                                                       : -1;
        if (digit < 0)
            break;
        value = value * 16 + std::uint64_t(digit);
    }
    return value;
}

std::vector<std::filesystem::path> entries(const std::string &directory, const std::string &prefix)
{
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size()
            && std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            paths.push_back(it->path());
    }
    return paths;
}

// The size of the blocks in which the kernel brings memory online; 0 where
// it does not say.
std::uint64_t memoryBlockBytes(const std::string &root)
{
    return hexadecimal(readFile(root + "/sys/devices/system/memory/block_size_bytes"));
}

std::uint64_t onlineBlockBytes(const std::string &root)
{
    std::uint64_t online = 0;
    for (const std::filesystem::path &block : entries(root + "/sys/devices/system/memory", "memory")) {
        if (trimmed(readFile((block / "state").string())) == "online")
            ++online;
    }
    return memoryBlockBytes(root) * online;
}

std::uint64_t firmwareRamBytes(const std::string &root)
{
    std::uint64_t total = 0;
    for (const std::filesystem::path &range : entries(root + "/sys/firmware/memmap", "")) {
        if (trimmed(readFile((range / "type").string())) != "System RAM")
            continue;
        const std::uint64_t start = hexadecimal(readFile((range / "start").string()));
        const std::uint64_t end = hexadecimal(readFile((range / "end").string()));
        if (end >= start)
            total += end - start + 1;
    }
    return total;
}

struct NamedNumber {
    std::uint64_t number;
    const char *name;
};

const char *nameOf(const NamedNumber *table, std::size_t size, std::uint64_t number)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (table[i].number == number)
            return table[i].name;
    }
    return nullptr;
}

std::string hexText(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

// arm64 kernels name no processor in /proc/cpuinfo, only its implementer
// and part numbers: the names of the common ones, else the numbers. Known
// tells whether the core has a name.
std::string armProcessorName(const std::string &cpuinfo, bool &known)
{
    known = false;
    static const NamedNumber implementers[] = {
        { 0x41, "ARM" },      { 0x42, "Broadcom" }, { 0x43, "Cavium" }, { 0x46, "Fujitsu" },
        { 0x48, "HiSilicon" }, { 0x4e, "NVIDIA" },  { 0x50, "APM" },    { 0x51, "Qualcomm" },
        { 0x53, "Samsung" },  { 0x61, "Apple" },    { 0xc0, "Ampere" },
    };
    static const NamedNumber armParts[] = {
        { 0xd03, "Cortex-A53" },   { 0xd04, "Cortex-A35" },  { 0xd05, "Cortex-A55" },
        { 0xd07, "Cortex-A57" },   { 0xd08, "Cortex-A72" },  { 0xd09, "Cortex-A73" },
        { 0xd0a, "Cortex-A75" },   { 0xd0b, "Cortex-A76" },  { 0xd0c, "Neoverse-N1" },
        { 0xd0d, "Cortex-A77" },   { 0xd40, "Neoverse-V1" }, { 0xd41, "Cortex-A78" },
        { 0xd44, "Cortex-X1" },    { 0xd46, "Cortex-A510" }, { 0xd47, "Cortex-A710" },
        { 0xd48, "Cortex-X2" },    { 0xd49, "Neoverse-N2" }, { 0xd4f, "Neoverse-V2" },
    };
    std::string implementerText;
    if (!findValue(cpuinfo, "CPU implementer", implementerText) || implementerText.empty())
        return std::string();
    const std::uint64_t implementer = hexadecimal(implementerText);
    const char *implementerName = nameOf(implementers, std::size(implementers), implementer);
    std::string partText;
    const bool hasPart = findValue(cpuinfo, "CPU part", partText) && !partText.empty();
    const std::uint64_t part = hexadecimal(partText);
    const char *partName = implementer == 0x41 && hasPart ? nameOf(armParts, std::size(armParts), part) : nullptr;
    known = partName != nullptr;
    std::string name = implementerName ? std::string(implementerName) : "implementer " + hexText(implementer);
    if (partName)
        name += std::string(" ") + partName;
    else if (hasPart)
        name += " part " + hexText(part);
    return name;
}

// The model of a machine described by a device tree, such as a single-board
// computer: a text that ends in a zero byte.
std::string deviceTreeModel(const std::string &root)
{
    const std::string model = readFile(root + "/sys/firmware/devicetree/base/model");
    return trimmed(model.substr(0, model.find('\0')));
}

std::uint64_t cpufreqMegahertz(const std::string &root, const char *file)
{
    const std::string khz = trimmed(readFile(root + "/sys/devices/system/cpu/cpu0/cpufreq/" + file));
    return (decimal(khz) + 500) / 1000;
}

} // namespace

namespace kernel {

std::string processorDescription(const std::string &root)
{
    // x86 and some ARM kernels say "model name"; the other architectures
    // have their own key for the same line.
    static const char *const keys[] = { "model name", "Processor", "cpu model", "cpu", "uarch" };
    const std::string cpuinfo = readFile(root + "/proc/cpuinfo");
    std::string value;
    for (const char *key : keys) {
        if (findValue(cpuinfo, key, value) && !value.empty())
            return value;
    }
    // A core known by name says most; else the machine's model, which names
    // its chip; else the numbers of an unknown core.
    bool known = false;
    const std::string arm = armProcessorName(cpuinfo, known);
    if (known)
        return arm;
    const std::string model = deviceTreeModel(root);
    return model.empty() ? arm : model;
}

unsigned megahertz(const std::string &root)
{
    // The base frequency is the nominal one; the maximum is the best that
    // drivers without it offer. /proc/cpuinfo only knows the current clock.
    std::uint64_t mhz = cpufreqMegahertz(root, "base_frequency");
    if (mhz == 0)
        mhz = cpufreqMegahertz(root, "cpuinfo_max_freq");
    std::string value;
    if (mhz == 0 && findValue(readFile(root + "/proc/cpuinfo"), "cpu MHz", value))
        mhz = roundedDecimal(value);
    return mhz > 0xffffffffu ? 0 : unsigned(mhz);
}

std::uint64_t installedKibibytes(const std::string &root)
{
    const std::uint64_t firmware = firmwareRamBytes(root);
    std::uint64_t bytes = onlineBlockBytes(root);
    // A block that straddles a hole in the memory map counts in full; with
    // the 2 GiB blocks of large x86 machines that adds gibibytes they do not
    // have. Never more than the firmware's RAM ranges fill in whole blocks,
    // nor less than what the system can use (memory added later by a driver
    // is in no firmware range).
    const std::uint64_t block = memoryBlockBytes(root);
    if (bytes != 0 && firmware != 0) {
        const std::uint64_t limit = (firmware + block - 1) / block * block;
        if (bytes > limit)
            bytes = std::max(limit, usableBytes(root));
    }
    if (bytes == 0)
        bytes = firmware;
    if (bytes == 0)
        bytes = usableBytes(root);
    return bytes / 1024;
}

std::uint64_t usableBytes(const std::string &root)
{
    std::string value;
    if (!findValue(readFile(root + "/proc/meminfo"), "MemTotal", value))
        return 0;
    return decimal(value) * 1024;
}

} // namespace kernel

std::string processorBrand()
{
    const CpuidFunction cpuid = nativeCpuid();
    const std::string brand = cpuid ? brandFromCpuid(cpuid) : std::string();
    return trimmed(brand).empty() ? kernel::processorDescription(std::string()) : brand;
}

unsigned processorMegahertz()
{
    return kernel::megahertz(std::string());
}

std::uint64_t installedMemoryKibibytes()
{
    const std::uint64_t kibibytes = kernel::installedKibibytes(std::string());
    return kibibytes != 0 ? kibibytes : usableMemoryBytes() / 1024;
}

std::uint64_t usableMemoryBytes()
{
    const std::uint64_t bytes = kernel::usableBytes(std::string());
    if (bytes != 0)
        return bytes;
    struct sysinfo info = {};
    if (sysinfo(&info) != 0)
        return 0;
    return std::uint64_t(info.totalram) * info.mem_unit;
}

} // namespace platform
