#pragma once

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

// The rows of a result, packed about as tightly as their text: a million rows of a query page take
// about what they would written as CSV. Each row lies whole in one block of memory, its cells one after
// another, each a type byte and its value (a whole number in as few bytes as it needs, a double's eight
// bytes, or a text's or blob's length and bytes). Blocks are never moved or grown, so a large result
// never needs twice its size while it is read.
class ResultRows {
public:
    enum Type : quint8 { Null, Int8, Int16, Int32, Int64, Double, Text, Blob };
    // One cell as stored: its type, and for a text or blob its bytes.
    struct Cell {
        Type type = Null;
        const char* data = nullptr;
        qint64 size = 0;

        bool isInteger() const { return type >= Int8 && type <= Int64; }
        qint64 integer() const;
        double real() const;
    };

    // Appends the statement's current row.
    void append(sqlite3_stmt* statement, int columns);
    int rows() const { return static_cast<int>(m_rowStarts.size()); }
    // The cell of a row and column inside the result.
    Cell cell(int row, int column) const;
    // The memory the rows hold.
    std::size_t heldBytes() const { return m_heldBytes; }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    std::vector<Block> m_blocks;
    // Per row its block (high 32 bits) and where it starts in the block.
    std::deque<quint64> m_rowStarts;
    std::string m_row; // the row being packed
    std::size_t m_heldBytes = 0;
};
