/*
 * Wraps the compiler's own CPUID access in one function type and decodes the registers into text;
 * the decoder takes that function as a parameter, so it builds on every processor and accepts any
 * source of registers.
 */
#include "platform/PlatformSystem.h"

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#define KELVANE_CPUID_MSVC
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#define KELVANE_CPUID_GCC
#endif

#include <algorithm>

namespace platform {

namespace {

#if defined(KELVANE_CPUID_MSVC)
CpuidRegisters cpuidInstruction(std::uint32_t function)
{
    int registers[4] = {};
    // The intrinsic takes a signed number; the cast keeps the bits of functions from 0x80000000
    // up.
    __cpuid(registers, static_cast<int>(function));
    return { std::uint32_t(registers[0]), std::uint32_t(registers[1]), std::uint32_t(registers[2]),
             std::uint32_t(registers[3]) };
}
#elif defined(KELVANE_CPUID_GCC)
CpuidRegisters cpuidInstruction(std::uint32_t function)
{
    CpuidRegisters registers = {};
    __cpuid(function, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}
#endif

// Shifts make the byte order independent of the host's: 0x65746e49 gives 49 6e 74 65, "Inte".
void storeLittleEndian(std::uint32_t value, unsigned char *bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

// Calls cpuid unchecked, so a null from nativeCpuid must be caught before.
std::string brandFromCpuid(CpuidFunction cpuid)
{
    const std::uint32_t first = 0x80000002u;
    const std::uint32_t last = 0x80000004u;
    // 48 bytes of brand text and 16 zero bytes, so that a text filling all
    // 48 bytes still ends.
    unsigned char buffer[64] = {};
    const std::uint32_t highest = cpuid(0x80000000u).eax;
    // Without the top bit the reply is no extended function number; the buffer then stays zero and
    // the text empty.
    if (highest & 0x80000000u) {
        for (std::uint32_t function = first; function <= last && function <= highest; ++function) {
            const CpuidRegisters registers = cpuid(function);
            // Function 0x80000003 fills bytes 16 to 31.
            unsigned char *bytes = buffer + 16 * (function - first);
            storeLittleEndian(registers.eax, bytes);
            storeLittleEndian(registers.ebx, bytes + 4);
            storeLittleEndian(registers.ecx, bytes + 8);
            storeLittleEndian(registers.edx, bytes + 12);
        }
    }
    return std::string(buffer, std::find(buffer, buffer + sizeof buffer, 0));
}

CpuidFunction nativeCpuid()
{
#if defined(KELVANE_CPUID_MSVC) || defined(KELVANE_CPUID_GCC)
    return cpuidInstruction;
#else
    return nullptr;
#endif
}

} // namespace platform
