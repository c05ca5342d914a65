#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The kernel's answers, read below a root directory ("" for the real /proc
// and /sys) so that any machine's tree can be checked.
namespace kernel {
// The processor description of /proc/cpuinfo; on arm64, which has none, the
// core named from its implementer and part, else the device tree's model of
// the machine, else the implementer and part numbers.
std::string processorDescription(const std::string &root);
// cpufreq's base or maximum frequency, else "cpu MHz" of /proc/cpuinfo.
unsigned megahertz(const std::string &root);
// Online memory blocks, at most the firmware's RAM ranges in whole blocks;
// else those ranges, else the usable memory.
std::uint64_t installedKibibytes(const std::string &root);
// MemTotal of /proc/meminfo.
std::uint64_t usableBytes(const std::string &root);
} // namespace kernel

} // namespace platform
