/*
 * Tests what the program tells about processor and memory, mostly on made-up input. The brand text
 * is assembled from a fake CPUID function, and the Linux probes take the root of a file tree as an
 * argument, so each row writes its own small /proc and /sys below a temporary directory and
 * compares one result. The rows also fix which source wins when several are present and what is
 * returned when none is. A last test asks the real machine, where only relations between the
 * values can be checked.
 */
#include "platform/PlatformSystem.h"
#ifndef _WIN32
#include "platform/PlatformSystemLinux.h"
#endif

#include <QtTest>

namespace {

// A made-up processor for brandFromCpuid: 48 bytes of brand text behind the
// extended functions up to a chosen highest one.
struct FakeProcessor {
    // The answer to function 0x80000000: the number of the highest extended function this
    // processor claims to have.
    std::uint32_t highest;
    QByteArray brand;
};
// Kept outside the tests because fakeCpuid() is given nothing but a function number.
// brandFromCpuid() sets it anew for each row before the call.
FakeProcessor fake;

// Packs four characters into a register value with the first one in the lowest byte, so "Fake"
// becomes 0x656b6146. The cast to an unsigned byte keeps a character above 0x7f from filling the
// upper bits with ones.
std::uint32_t littleEndian(const QByteArray &bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes.at(offset + i));
    return value;
}

platform::CpuidRegisters fakeCpuid(std::uint32_t function)
{
    if (function == 0x80000000u)
        return { fake.highest, 0, 0, 0 };
    // The three functions that carry the brand answer only up to the chosen highest one. A caller
    // that does not ask for the highest first gets the filler below and fails the comparison.
    if (function >= 0x80000002u && function <= 0x80000004u && function <= fake.highest) {
        // Padding with zeros to 48 bytes lets all twelve register reads stay inside the array,
        // even for a short brand.
        const QByteArray brand = fake.brand.leftJustified(48, '\0');
        // Each function carries 16 bytes: 0x80000003 starts at offset 16 and covers bytes 16 to
        // 31.
        const int offset = int(function - 0x80000002u) * 16;
        return { littleEndian(brand, offset), littleEndian(brand, offset + 4), littleEndian(brand, offset + 8),
                 littleEndian(brand, offset + 12) };
    }
    // What real processors return beyond their highest function is not brand text.
    return { 0x41414141u, 0x41414141u, 0x41414141u, 0x41414141u };
}

} // namespace

// The kernel probes run against made-up /proc and /sys trees, and once
// against this machine's.
class tst_PlatformSystem : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each row, so no row sees files written by an earlier one.
    void init();
    void brandFromCpuid_data();
    void brandFromCpuid();
#ifndef _WIN32
    void processorDescription_data();
    void processorDescription();
    void megahertz_data();
    void megahertz();
    void installedKibibytes_data();
    void installedKibibytes();
    void usableBytes_data();
    void usableBytes();
#endif
    void thisMachine();

private:
    void writeTree(const QStringList &files);

    // The root of the current row's tree. Replacing it in init() destroys the old QTemporaryDir,
    // which removes its files as well.
    QScopedPointer<QTemporaryDir> m_root;
};

void tst_PlatformSystem::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
}

// Entries "path=content", the path relative to the root.
void tst_PlatformSystem::writeTree(const QStringList &files)
{
    for (const QString &entry : files) {
        const QString path = m_root->filePath(entry.section(QLatin1Char('='), 0, 0));
        // A failed QVERIFY leaves this helper only. The failure is recorded, but the calling test
        // goes on with an incomplete tree.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Everything after the first "=" is content, so the content may hold further ones. The
        // file is closed, and its data written out, when it goes out of scope at the end of each
        // turn.
        file.write(entry.section(QLatin1Char('='), 1).toUtf8());
    }
}

void tst_PlatformSystem::brandFromCpuid_data()
{
    const QByteArray full = QByteArray("Processor of forty-eight characters, all used!!").left(48);
    QTest::addColumn<uint>("highest");
    QTest::addColumn<QByteArray>("brand");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("brand") << 0x80000008u << QByteArray("Fake CPU @ 1.00GHz") << QByteArray("Fake CPU @ 1.00GHz");
    // Leading blanks belong to the result; whoever shows the text has to trim it.
    QTest::newRow("blanks kept") << 0x80000004u << QByteArray("   Fake CPU") << QByteArray("   Fake CPU");
    QTest::newRow("all 48 bytes") << 0x80000004u << full << full;
    // With 0x80000003 as the highest, two of the three functions exist, which gives 2 * 16 = 32
    // characters.
    QTest::newRow("only two functions") << 0x80000003u << full << full.left(32);
    QTest::newRow("no brand functions") << 0x80000001u << full << QByteArray();
    // A highest function below 0x80000000 means there is no extended range at all, so no brand may
    // be asked for.
    QTest::newRow("no extended functions") << 0x0000000du << full << QByteArray();
}

void tst_PlatformSystem::brandFromCpuid()
{
    QFETCH(uint, highest);
    QFETCH(QByteArray, brand);
    QFETCH(QByteArray, expected);
    QCOMPARE(expected.size() <= 48, true);
    fake = { highest, brand };
    const std::string text = platform::brandFromCpuid(fakeCpuid);
    // Built with its explicit size, so zeros left at the end of the text would show up as a
    // difference.
    QCOMPARE(QByteArray(text.data(), int(text.size())), expected);
}

#ifndef _WIN32
void tst_PlatformSystem::processorDescription_data()
{
    // The placeholders are the implementer and part of the first processor. The second has another
    // part, so reading the last entry instead of the first would give a different name.
    const QString arm64 = QStringLiteral("proc/cpuinfo=processor\t: 0\nBogoMIPS\t: 108.00\n"
                                         "Features\t: fp asimd evtstrm crc32 cpuid\nCPU implementer\t: %1\n"
                                         "CPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: %2\n"
                                         "CPU revision\t: 3\n\nprocessor\t: 1\nCPU implementer\t: 0x41\n"
                                         "CPU part\t: 0xd03\n");
    const QString model = QStringLiteral("sys/firmware/devicetree/base/model=Example Board Model 3");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("description");
    // The value is the first "model name". The second processor is there to show that later ones
    // do not replace it.
    QTest::newRow("x86") << QStringList{ "proc/cpuinfo=processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\n"
                                         "model name\t: AMD EPYC 7B13\ncpu MHz\t\t: 2096.016\n\n"
                                         "processor\t: 1\nmodel name\t: Second\n" }
                         << "AMD EPYC 7B13";
    QTest::newRow("old ARM") << QStringList{ "proc/cpuinfo=Processor\t: ARMv7 Processor rev 10 (v7l)\n"
                                             "BogoMIPS\t: 1987.37\n" }
                             << "ARMv7 Processor rev 10 (v7l)";
    QTest::newRow("PowerPC") << QStringList{ "proc/cpuinfo=processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\n"
                                             "clock\t\t: 2300.000000MHz\n" }
                             << "POWER9 (raw), altivec supported";
    QTest::newRow("RISC-V") << QStringList{ "proc/cpuinfo=processor\t: 0\nhart\t\t: 1\nisa\t\t: rv64imafdc\n"
                                            "uarch\t\t: sifive,u74-mc\n" }
                            << "sifive,u74-mc";
    // The first processor's core, even where the board's model is known too.
    QTest::newRow("arm64 core") << QStringList{ arm64.arg("0x41", "0xd08"), model + QChar(0) } << "ARM Cortex-A72";
    QTest::newRow("arm64 server core") << QStringList{ arm64.arg("0x41", "0xd0c") } << "ARM Neoverse-N1";
    // This implementer and part give no core name, so the board's model is used. The zero byte
    // added to the model ends the text, as in a device tree, and must not reach the description.
    QTest::newRow("arm64 board") << QStringList{ arm64.arg("0x51", "0x803"), model + QChar(0) }
                                 << "Example Board Model 3";
    // Without a board to fall back on, a known implementer is named and the part stays a number.
    QTest::newRow("arm64 core numbers") << QStringList{ arm64.arg("0xc0", "0xac3") } << "Ampere part 0xac3";
    // The part 0x001 comes out as 0x1: the numbers are parsed and printed again, not copied.
    QTest::newRow("arm64 unknown implementer") << QStringList{ arm64.arg("0x99", "0x001") }
                                               << "implementer 0x99 part 0x1";
    // Here the model has no zero byte at its end and is taken all the same.
    QTest::newRow("board alone") << QStringList{ "proc/cpuinfo=processor\t: 0\nBogoMIPS\t: 50.00\n", model }
                                 << "Example Board Model 3";
    QTest::newRow("nothing known") << QStringList{ "proc/cpuinfo=processor\t: 0\nBogoMIPS\t: 50.00\n" } << "";
    QTest::newRow("empty") << QStringList() << "";
}

void tst_PlatformSystem::processorDescription()
{
    QFETCH(QStringList, files);
    QFETCH(QString, description);
    writeTree(files);
    QCOMPARE(QString::fromStdString(platform::kernel::processorDescription(m_root->path().toStdString())),
             description);
}

// The rows go down the order of sources: the base frequency, then the maximum, then the first "cpu
// MHz" of cpuinfo, and 0 when there is none. The cpufreq files count in kHz, so 3600000 is 3600
// MHz.
void tst_PlatformSystem::megahertz_data()
{
    const QString cpufreq = QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<uint>("mhz");
    QTest::newRow("base frequency")
        << QStringList{ cpufreq + "base_frequency=3600000\n", cpufreq + "cpuinfo_max_freq=4900000\n",
                        "proc/cpuinfo=cpu MHz\t\t: 1200.000\n" }
        << 3600u;
    QTest::newRow("maximum frequency")
        << QStringList{ cpufreq + "cpuinfo_max_freq=2594000\n", "proc/cpuinfo=cpu MHz\t\t: 1200.000\n" } << 2594u;
    // 3600500 kHz is 3600.5 MHz and rounds up. The next row rounds the fraction in cpuinfo in the
    // same way.
    QTest::newRow("kHz rounded") << QStringList{ cpufreq + "cpuinfo_max_freq=3600500\n" } << 3601u;
    QTest::newRow("cpuinfo") << QStringList{ "proc/cpuinfo=processor\t: 0\ncpu MHz\t\t: 2096.516\n" } << 2097u;
    QTest::newRow("cpuinfo first processor")
        << QStringList{ "proc/cpuinfo=cpu MHz\t\t: 2096.016\n\ncpu MHz\t\t: 3000.000\n" } << 2096u;
    // A file that exists but holds no number counts as missing, and the search goes on with the
    // next source.
    QTest::newRow("unreadable cpufreq")
        << QStringList{ cpufreq + "base_frequency=<unsupported>\n", "proc/cpuinfo=cpu MHz\t\t: 2000.000\n" }
        << 2000u;
    // The key has to match up to the colon; beginning with "cpu MHz" is not enough.
    QTest::newRow("other key") << QStringList{ "proc/cpuinfo=cpu MHz dynamic : 5200\n" } << 0u;
    QTest::newRow("nothing") << QStringList() << 0u;
}

void tst_PlatformSystem::megahertz()
{
    QFETCH(QStringList, files);
    QFETCH(uint, mhz);
    writeTree(files);
    QCOMPARE(platform::kernel::megahertz(m_root->path().toStdString()), mhz);
}

void tst_PlatformSystem::installedKibibytes_data()
{
    const QString memory = QStringLiteral("sys/devices/system/memory/");
    const QString memmap = QStringLiteral("sys/firmware/memmap/");
    const QString meminfo = QStringLiteral("proc/meminfo=MemTotal:        1000000 kB\nMemFree:   5 kB\n");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<quint64>("kibibytes");
    // The block size is hex without a 0x: 8000000 is 134217728 bytes or 131072 KiB. Three blocks
    // are online. Block 2 is offline, the gap up to block 32 does not matter, and
    // auto_online_blocks is not a block.
    QTest::newRow("online blocks")
        << QStringList{ memory + "block_size_bytes=8000000\n", memory + "memory0/state=online\n",
                        memory + "memory1/state=online\n", memory + "memory2/state=offline\n",
                        memory + "memory32/state=online\n", memory + "auto_online_blocks=online\n", meminfo }
        << quint64(3 * 131072);
    // The end of a range is its last byte, so each size is end - start + 1. Here that makes 639 +
    // 1047552 = 1048191 KiB, with the reserved range left out.
    QTest::newRow("firmware ranges")
        << QStringList{ memmap + "0/start=0x0\n",         memmap + "0/end=0x9fbff\n",
                        memmap + "0/type=System RAM\n",   memmap + "1/start=0x9fc00\n",
                        memmap + "1/end=0x9ffff\n",       memmap + "1/type=Reserved\n",
                        memmap + "2/start=0x100000\n",    memmap + "2/end=0x3fffffff\n",
                        memmap + "2/type=System RAM\n",   meminfo }
        << quint64((0x9fc00 + 0x3ff00000) / 1024);
    // A machine of 128 GiB with 2 GiB blocks: the block over the hole below
    // 4 GiB and the last block are only partly RAM, so 65 blocks are online.
    QStringList large{ memory + "block_size_bytes=80000000\n",
                       memmap + "0/start=0x0\n",          memmap + "0/end=0x9fbff\n",
                       memmap + "0/type=System RAM\n",    memmap + "1/start=0x100000\n",
                       memmap + "1/end=0xbfffffff\n",     memmap + "1/type=System RAM\n",
                       memmap + "2/start=0xc0000000\n",   memmap + "2/end=0xffffffff\n",
                       memmap + "2/type=Reserved\n",      memmap + "3/start=0x100000000\n",
                       memmap + "3/end=0x203fffffff\n",   memmap + "3/type=System RAM\n" };
    for (int block = 0; block < 65; ++block)
        large << memory + QStringLiteral("memory%1/state=online\n").arg(block);
    // The 65 blocks come to 130 GiB. The RAM ranges add up to 3 + 125 GiB, less the 385 KiB
    // between 0x9fc00 and 0x100000, and the answer is the full 128 GiB. In the row after this,
    // MemTotal is itself 130 GiB, more than the ranges hold, so there the blocks are believed.
    QTest::newRow("blocks over holes") << large + QStringList{ meminfo } << quint64(128) * 1048576;
    // Memory that a driver adds later is online but in no firmware range.
    QTest::newRow("blocks beyond the ranges, all usable")
        << large + QStringList{ "proc/meminfo=MemTotal:       136314880 kB\n" } << quint64(136314880);
    // As most machines: the ranges fill the online blocks but for the few
    // pieces that the firmware keeps.
    QTest::newRow("blocks within the ranges")
        << QStringList{ memory + "block_size_bytes=8000000\n", memory + "memory0/state=online\n",
                        memory + "memory1/state=online\n",     memmap + "0/start=0x0\n",
                        memmap + "0/end=0x9fbff\n",            memmap + "0/type=System RAM\n",
                        memmap + "1/start=0x100000\n",         memmap + "1/end=0xfffffff\n",
                        memmap + "1/type=System RAM\n",        meminfo }
        << quint64(2 * 131072);
    // With neither blocks nor ranges, MemTotal is the last resort, although it leaves out what the
    // kernel keeps for itself.
    QTest::newRow("usable memory") << QStringList{ meminfo } << quint64(1000000);
    // Blocks cannot be turned into bytes without their size, so they are passed over and not
    // counted as 0.
    QTest::newRow("blocks without size")
        << QStringList{ memory + "memory0/state=online\n", meminfo } << quint64(1000000);
    QTest::newRow("nothing") << QStringList() << quint64(0);
}

void tst_PlatformSystem::installedKibibytes()
{
    QFETCH(QStringList, files);
    QFETCH(quint64, kibibytes);
    writeTree(files);
    QCOMPARE(quint64(platform::kernel::installedKibibytes(m_root->path().toStdString())), kibibytes);
}

void tst_PlatformSystem::usableBytes_data()
{
    QTest::addColumn<QString>("meminfo");
    QTest::addColumn<quint64>("bytes");
    // The kernel's "kB" are units of 1024 bytes, hence the factor.
    QTest::newRow("MemTotal") << "MemTotal:       24683548 kB\nMemFree:        24123992 kB\n"
                              << quint64(24683548) * 1024;
    QTest::newRow("not first") << "Foo: 1 kB\nMemTotal: 2048 kB\n" << quint64(2048 * 1024);
    QTest::newRow("missing") << "MemFree: 5 kB\n" << quint64(0);
    QTest::newRow("no file") << "" << quint64(0);
}

void tst_PlatformSystem::usableBytes()
{
    QFETCH(QString, meminfo);
    QFETCH(quint64, bytes);
    // The row with an empty text writes no file, which keeps a missing /proc/meminfo apart from
    // one without a MemTotal line.
    if (!meminfo.isEmpty())
        writeTree({ QStringLiteral("proc/meminfo=") + meminfo });
    QCOMPARE(quint64(platform::kernel::usableBytes(m_root->path().toStdString())), bytes);
}

#endif

void tst_PlatformSystem::thisMachine()
{
    const std::string brand = platform::processorBrand();
    const unsigned mhz = platform::processorMegahertz();
    const std::uint64_t installed = platform::installedMemoryKibibytes();
    const std::uint64_t usable = platform::usableMemoryBytes();
    // Printed so that a person can compare the values with the machine; the test cannot know them.
    qInfo("brand \"%s\", %u MHz, installed %llu KiB, usable %llu bytes", brand.c_str(), mhz,
          static_cast<unsigned long long>(installed), static_cast<unsigned long long>(usable));

    QVERIFY(usable > 0);
    // The two values have different units, KiB and bytes. Installed memory must not be less than
    // the usable part of it.
    QVERIFY(installed >= usable / 1024);
#ifdef Q_PROCESSOR_X86
    // Every x86 processor of this century spells its brand.
    QVERIFY(!QByteArray::fromStdString(brand).trimmed().isEmpty());
    QVERIFY(platform::nativeCpuid() != nullptr);
    // Required on x86 only: elsewhere a brand or a clock rate may be unknown, and the test accepts
    // that.
    QVERIFY(mhz > 0);
#endif
}

// A QCoreApplication is enough, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_PlatformSystem)
#include "tst_platformsystem.moc"
