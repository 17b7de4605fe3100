/*
 * Lays a single stream out on disk as a compound file, front to back, with only the header filled
 * in at the end. The constructor reserves the header's place, appended bytes gather in a buffer
 * that flush empties through writeDevice, and patch corrects earlier bytes wherever they now are.
 * The closing step, finish, must come last: it pads the stream, sizes the tables that follow it,
 * writes them in sector order and then returns to the header. The stream position counts buffered
 * bytes too, and device writes rely on the device standing at the end of what was flushed.
 */
#include "CompoundFile.h"

#include "XlsWriter.h"

#include <QFileDevice>

#include <array>
#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the file layout is written as the machine holds it");

namespace {

constexpr quint32 kSectorSize = 512;
constexpr quint32 kHeaderSize = 512;
constexpr quint32 kEntriesPerSector = kSectorSize / 4;
// The header lists the first 109 allocation-table sectors; an extension sector lists 127 more and the next
// one.
constexpr quint32 kHeaderFatSlots = 109;
constexpr quint32 kDifatSlotsPerSector = kEntriesPerSector - 1;
// Streams shorter than this belong in the mini stream; the workbook is padded to it instead.
constexpr quint32 kMiniStreamCutoff = 4096;

constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

// T is named at the calls because it sets the field's width: a plain 9 is an int, yet Put<quint16>
// must write two bytes. Copying bytes also spares the target any alignment need.
template <typename T> void Put(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// Rounds up: 512 bytes take 1 sector, 513 take 2, and 0 take none.
quint32 SectorsFor(quint64 bytes)
{
    return static_cast<quint32>((bytes + kSectorSize - 1) / kSectorSize);
}

// One 128-byte directory entry.
std::array<char, 128> DirectoryEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                                     quint64 size)
{
    std::array<char, 128> entry{};
    // The name field ends at byte 64 and includes a terminating zero, so a name may have at most
    // 31 UTF-16 units; a longer one would run into the fields after it.
    for (qsizetype i = 0; i < name.size(); ++i)
        Put<quint16>(entry.data() + 2 * i, name[i].unicode());
    // The length is in bytes and counts the terminator: "Root Entry" has 10 units and gives 22.
    Put<quint16>(entry.data() + 64, static_cast<quint16>(2 * (name.size() + 1)));
    entry[66] = static_cast<char>(type);
    entry[67] = 1; // black: a tree of one node
    Put<quint32>(entry.data() + 68, kNoStream);
    Put<quint32>(entry.data() + 72, kNoStream);
    Put<quint32>(entry.data() + 76, child);
    Put<quint32>(entry.data() + 116, start);
    Put<quint64>(entry.data() + 120, size);
    return entry;
}

} // namespace

CompoundFileWriter::CompoundFileWriter(QFileDevice& device) : m_device(device)
{
    m_buffer.reserve(kBufferSize);
    // The header is written last, when the table's places are known.
    const std::array<char, kHeaderSize> placeholder{};
    // Takes up bytes 0 to 511, so stream position p lies at device offset 512 + p.
    writeDevice(placeholder.data(), placeholder.size());
}

void CompoundFileWriter::writeDevice(const void* data, qint64 size)
{
    // A write that fills the disk is cut short without an error; the write of the rest then fails and
    // says why.
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const qint64 written = m_device.write(bytes, size);
        // Zero counts as failure as well, otherwise a device that accepts nothing would keep this
        // loop running forever.
        if (written <= 0)
            throw XlsError(m_device.errorString());
        bytes += written;
        size -= written;
    }
}

void CompoundFileWriter::flush()
{
    writeDevice(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
    m_buffer.clear();
}

void CompoundFileWriter::patch(quint64 position, const void* data, std::size_t size)
{
    // The stream position where the buffer begins. With 1,500,000 bytes written and 500,000 still
    // buffered it is 1,000,000, so a patch at 1,200,000 changes the buffer at offset 200,000.
    const quint64 buffered = m_position - m_buffer.size();
    if (position >= buffered) {
        std::memcpy(m_buffer.data() + (position - buffered), data, size);
        return;
    }
    // Must precede the seek: the buffered bytes belong at the device's current end.
    flush();
    if (!m_device.seek(static_cast<qint64>(kHeaderSize + position)))
        throw XlsError(m_device.errorString());
    writeDevice(data, static_cast<qint64>(size));
    // Back to the end of the stream, or the next flush would overwrite what follows the patched
    // bytes.
    if (!m_device.seek(static_cast<qint64>(kHeaderSize + m_position)))
        throw XlsError(m_device.errorString());
}

void CompoundFileWriter::finish(const QString& streamName)
{
    if (m_position < kMiniStreamCutoff) {
        const std::vector<char> zeros(kMiniStreamCutoff - m_position);
        write(zeros.data(), zeros.size());
    }
    // Taken after the zeros above, which count as stream content, but before the sector padding
    // below, which doesn't.
    const quint64 streamSize = m_position;
    if (streamSize > 0x7FFFFFFFu)
        throw XlsError(
            QStringLiteral("The workbook is larger than a compound file of this version can hold."));
    const quint32 streamSectors = SectorsFor(streamSize);
    const std::vector<char> padding(quint64(streamSectors) * kSectorSize - streamSize);
    write(padding.data(), padding.size());
    flush();

    // The table covers every sector, its own included: grow it until it does.
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + fatSectors + difatSectors + 1;
        const quint32 needFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        const quint32 needDifat =
            needFat > kHeaderFatSlots
                ? (needFat - kHeaderFatSlots + kDifatSlotsPerSector - 1) / kDifatSlotsPerSector
                : 0;
        // Larger tables need entries of their own, so the counts only grow until they agree. For 8
        // stream sectors the first pass finds 1 table sector, and the second, with a total of 10,
        // confirms it.
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sector numbers start at 0 after the header, so these follow the order of the writes below;
    // changing one means changing the other.
    const quint32 firstFat = streamSectors;
    const quint32 firstDifat = firstFat + fatSectors;
    const quint32 directory = firstDifat + difatSectors;

    std::vector<quint32> fat(quint64(fatSectors) * kEntriesPerSector, kFreeSect);
    for (quint32 s = 0; s < streamSectors; ++s)
        fat[s] = s + 1 == streamSectors ? kEndOfChain : s + 1;
    for (quint32 s = 0; s < fatSectors; ++s)
        fat[firstFat + s] = kFatSect;
    for (quint32 s = 0; s < difatSectors; ++s)
        fat[firstDifat + s] = kDifSect;
    fat[directory] = kEndOfChain;
    writeDevice(fat.data(), static_cast<qint64>(fat.size() * 4));

    std::vector<quint32> difat(quint64(difatSectors) * kEntriesPerSector, kFreeSect);
    for (quint32 i = kHeaderFatSlots; i < fatSectors; ++i) {
        const quint32 slot = i - kHeaderFatSlots;
        // Skips the last entry of each extension sector, kept for the link to the next. Table
        // sector 236 has slot 127 and goes to index 128, the start of the second extension sector.
        difat[(slot / kDifatSlotsPerSector) * kEntriesPerSector + slot % kDifatSlotsPerSector] = firstFat + i;
    }
    for (quint32 d = 0; d < difatSectors; ++d)
        difat[d * kEntriesPerSector + kDifatSlotsPerSector] =
            d + 1 == difatSectors ? kEndOfChain : firstDifat + d + 1;
    writeDevice(difat.data(), static_cast<qint64>(difat.size() * 4));

    // Four entries fill the directory sector: the root, the stream and two unused ones.
    std::array<char, kSectorSize> entries{};
    // Child 1 is the stream's index in this directory; the stream itself starts at sector 0.
    const auto root = DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    const auto stream = DirectoryEntry(streamName, 2, kNoStream, 0, streamSize);
    std::memcpy(entries.data(), root.data(), root.size());
    std::memcpy(entries.data() + 128, stream.data(), stream.size());
    for (int unused = 2; unused < 4; ++unused) {
        char* entry = entries.data() + 128 * unused;
        // Left at zero, these links would point to entry 0, the root.
        Put<quint32>(entry + 68, kNoStream);
        Put<quint32>(entry + 72, kNoStream);
        Put<quint32>(entry + 76, kNoStream);
    }
    writeDevice(entries.data(), entries.size());

    std::array<char, kHeaderSize> header{};
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, sizeof signature);
    Put<quint16>(header.data() + 24, 0x003E); // minor version
    Put<quint16>(header.data() + 26, 0x0003); // major version 3: 512-byte sectors
    Put<quint16>(header.data() + 28, 0xFFFE); // little-endian
    Put<quint16>(header.data() + 30, 9);      // sector size 2^9
    Put<quint16>(header.data() + 32, 6);      // mini sector size 2^6
    Put<quint32>(header.data() + 44, fatSectors);
    Put<quint32>(header.data() + 48, directory);
    Put<quint32>(header.data() + 56, kMiniStreamCutoff);
    Put<quint32>(header.data() + 60, kEndOfChain); // no mini stream
    Put<quint32>(header.data() + 68, difatSectors ? firstDifat : kEndOfChain);
    Put<quint32>(header.data() + 72, difatSectors);
    // The 109 slots of 4 bytes from offset 76 end exactly at byte 512.
    for (quint32 i = 0; i < kHeaderFatSlots; ++i)
        Put<quint32>(header.data() + 76 + 4 * i, i < fatSectors ? firstFat + i : kFreeSect);
    if (!m_device.seek(0))
        throw XlsError(m_device.errorString());
    writeDevice(header.data(), header.size());
}
