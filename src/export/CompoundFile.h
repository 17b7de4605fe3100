#pragma once

#include <QString>

#include <cstring>
#include <vector>

class QFileDevice;

// Writes a compound file ([MS-CFB], version 3, 512-byte sectors) that holds a single stream, while the
// stream is being produced: the stream's sectors follow the header in one run, and the allocation table,
// its extension and the directory go after them once the stream's size is known. So a large workbook is
// never held whole in memory. Write failures throw XlsError with the system's text.
class CompoundFileWriter {
public:
    // The device is open for writing, empty and seekable.
    explicit CompoundFileWriter(QFileDevice& device);
    CompoundFileWriter(const CompoundFileWriter&) = delete;
    CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

    // Appends to the stream.
    void write(const void* data, std::size_t size)
    {
        if (m_buffer.size() + size > kBufferSize)
            flush();
        const auto* bytes = static_cast<const char*>(data);
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        m_position += size;
    }
    // The stream position of the next byte written.
    quint64 position() const { return m_position; }
    // Overwrites bytes written earlier at a stream position.
    void patch(quint64 position, const void* data, std::size_t size);
    // Lays out the rest of the file around the stream, named streamName in the directory.
    void finish(const QString& streamName);

private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    void flush();
    void writeDevice(const void* data, qint64 size);

    QFileDevice& m_device;
    std::vector<char> m_buffer;
    quint64 m_position = 0;
};
