#pragma once

#include <cstdint>
#include <string>

// Facts about the machine for the About dialog, from the processor and the
// operating system. Every function answers; an unknown fact is 0 or empty.
namespace platform {

// The four registers that one CPUID function leaves.
struct CpuidRegisters {
    std::uint32_t eax;
    std::uint32_t ebx;
    std::uint32_t ecx;
    std::uint32_t edx;
};
using CpuidFunction = CpuidRegisters (*)(std::uint32_t function);

// The brand text that the extended functions 0x80000002 to 0x80000004 of the
// given CPUID spell, up to its first zero byte and untrimmed; empty when the
// processor offers none of them.
std::string brandFromCpuid(CpuidFunction cpuid);

// This processor's CPUID, or null where the processor has none.
CpuidFunction nativeCpuid();

// The processor's brand text, possibly padded with blanks; empty when unknown.
std::string processorBrand();
// The nominal clock of the first processor in MHz; 0 when unknown.
unsigned processorMegahertz();
// The physically installed memory in KiB; 0 only when nothing can be read.
std::uint64_t installedMemoryKibibytes();
// The physical memory the operating system can use, in bytes; 0 when unknown.
std::uint64_t usableMemoryBytes();

} // namespace platform
