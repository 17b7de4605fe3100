/*
 * Packs a whole result into a few large blocks, each cell being a type byte followed by only the
 * bytes its value needs. append encodes a row in the scratch string m_row, copies it into the last
 * block or a new one and records where it starts; cell goes to that start and walks the row from
 * its first column. Both must therefore agree on the layout of every type. A block is not resized
 * once made, so a Cell's pointer holds as long as the block does.
 */
#include "ResultRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// Blocks start small, so that the many one-row results cost little, and double up to this size.
constexpr std::size_t kFirstBlockBytes = 4096;
constexpr std::size_t kLargestBlockBytes = 1 << 20;

template <typename T> void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Puts a whole number with its type when it fits the type's width.
template <typename T> bool PutIfFits(std::string& out, ResultRows::Type type, qint64 n)
{
    // Narrowing and comparing shows whether the value survives: 200 as a qint8 becomes -56, so it
    // is refused there and stored as Int16.
    if (n != static_cast<T>(n))
        return false;
    out.push_back(static_cast<char>(type));
    Put(out, static_cast<T>(n));
    return true;
}

template <typename T> qint64 Read(const char* data)
{
    T value;
    // Values lie at any offset within a block, so they are copied out; reading through a cast
    // pointer could be misaligned.
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Writes seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes
// 0xAC 0x02, and 0 still takes one byte.
void PutLength(std::string& out, quint64 length)
{
    do {
        quint8 byte = length & 0x7f;
        length >>= 7;
        if (length)
            byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (length);
}

// Moves the caller's pointer past the length, to the first content byte. 0xAC 0x02 gives 44 + (2
// << 7) = 300.
quint64 TakeLength(const char*& at)
{
    quint64 length = 0;
    int shift = 0;
    quint8 byte;
    do {
        byte = static_cast<quint8>(*at++);
        length |= static_cast<quint64>(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    return length;
}

int IntegerBytes(ResultRows::Type type)
{
    switch (type) {
    case ResultRows::Int8:
        return 1;
    case ResultRows::Int16:
        return 2;
    case ResultRows::Int32:
        return 4;
    default:
        return 8;
    }
}

} // namespace

qint64 ResultRows::Cell::integer() const
{
    switch (type) {
    case Int8:
        return Read<qint8>(data);
    case Int16:
        return Read<qint16>(data);
    case Int32:
        return Read<qint32>(data);
    case Int64:
        return Read<qint64>(data);
    default:
        return 0;
    }
}

double ResultRows::Cell::real() const
{
    double v = 0;
    if (type == Double)
        std::memcpy(&v, data, sizeof v);
    return v;
}

void ResultRows::append(sqlite3_stmt* statement, int columns)
{
    m_row.clear();
    for (int c = 0; c < columns; ++c) {
        sqlite3_value* v = sqlite3_column_value(statement, c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_value_int64(v);
            // The chain stops at the first width that fits, so each number is written once; Int64
            // takes whatever is left.
            PutIfFits<qint8>(m_row, Int8, n) || PutIfFits<qint16>(m_row, Int16, n) ||
                PutIfFits<qint32>(m_row, Int32, n) || PutIfFits<qint64>(m_row, Int64, n);
            break;
        }
        case SQLITE_FLOAT:
            m_row.push_back(static_cast<char>(Double));
            Put(m_row, sqlite3_value_double(v));
            break;
        case SQLITE_TEXT: {
            // The text first: asking for it may convert the value, and the length is the converted one's.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int size = sqlite3_value_bytes(v);
            m_row.push_back(static_cast<char>(Text));
            PutLength(m_row, static_cast<quint64>(size));
            m_row.append(text, static_cast<std::size_t>(size));
            break;
        }
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_value_blob(v));
            const int size = sqlite3_value_bytes(v);
            m_row.push_back(static_cast<char>(Blob));
            PutLength(m_row, static_cast<quint64>(size));
            if (size > 0) // an empty blob comes without a pointer
                m_row.append(blob, static_cast<std::size_t>(size));
            break;
        }
        default:
            m_row.push_back(static_cast<char>(Null));
        }
    }
    // A row is never split between blocks, so cell can walk it with one pointer; the unused end of
    // the old block stays empty.
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < m_row.size()) {
        const std::size_t next =
            m_blocks.empty() ? kFirstBlockBytes : std::min(m_blocks.back().size * 2, kLargestBlockBytes);
        Block block;
        // Sizes go 4096, 8192 and so on up to 1 MiB. A longer row gets a block of exactly its own
        // size, and the next block is back at 1 MiB.
        block.size = std::max(next, m_row.size());
        block.data = std::make_unique_for_overwrite<char[]>(block.size);
        m_heldBytes += block.size;
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    std::memcpy(block.data.get() + block.used, m_row.data(), m_row.size());
    // The block's index goes in the upper 32 bits and the offset in the lower: offset 40 in the
    // second block is (1 << 32) | 40. The offset fits, since a block above 1 MiB holds a single
    // row.
    m_rowStarts.push_back((static_cast<quint64>(m_blocks.size() - 1) << 32) | block.used);
    block.used += m_row.size();
    m_heldBytes += sizeof(quint64);
}

// Row and column must be inside the result: nothing marks a row's end, so a column too high would
// read on into the bytes that follow.
ResultRows::Cell ResultRows::cell(int row, int column) const
{
    const quint64 start = m_rowStarts[static_cast<std::size_t>(row)];
    const char* at = m_blocks[start >> 32].data.get() + (start & 0xffffffffu);
    for (int c = 0;; ++c) {
        Cell cell;
        cell.type = static_cast<Type>(*at++);
        switch (cell.type) {
        case Null:
            break;
        case Int8:
        case Int16:
        case Int32:
        case Int64:
            cell.data = at;
            at += IntegerBytes(cell.type);
            break;
        case Double:
            cell.data = at;
            at += sizeof(double);
            break;
        case Text:
        case Blob:
            // The length has to be taken first, as that moves the pointer on to the content.
            cell.size = static_cast<qint64>(TakeLength(at));
            cell.data = at;
            at += cell.size;
            break;
        }
        if (c == column)
            return cell;
    }
}
