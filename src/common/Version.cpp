#include "Version.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace {

constexpr char kSectionName[] = "potkit_version";
// The block is a marker, the version text and a closing NUL, in a section of its own; "used" keeps the
// linker from dropping it.
[[gnu::used, gnu::section("potkit_version")]] const char kVersionBlock[] =
    "\x01PotkitFileVersion=" POTKIT_VERSION;
// Put together at run time, so that the marker text stands in the file only once, in the block.
const QByteArray kMarker = QByteArray("\x01Potkit") + QByteArray("FileVersion=");

QByteArray ReadAt(QFile& file, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// The bytes of the named section of an ELF file (64-bit, this machine's byte order); empty when the file
// is no such file or has no such section. Only the header, the section table and the two sections wanted
// are read, not the whole executable.
QByteArray ElfSection(QFile& file, const char* name)
{
    const QByteArray header = ReadAt(file, 0, sizeof(Elf64_Ehdr));
    if (header.isEmpty())
        return {};
    Elf64_Ehdr ehdr;
    std::memcpy(&ehdr, header.constData(), sizeof ehdr);
    if (std::memcmp(ehdr.e_ident, ELFMAG, SELFMAG) != 0 || ehdr.e_ident[EI_CLASS] != ELFCLASS64 ||
        ehdr.e_shentsize != sizeof(Elf64_Shdr) || ehdr.e_shstrndx >= ehdr.e_shnum)
        return {};
    const QByteArray table =
        ReadAt(file, static_cast<qint64>(ehdr.e_shoff),
               static_cast<qint64>(ehdr.e_shnum) * static_cast<qint64>(sizeof(Elf64_Shdr)));
    if (table.isEmpty())
        return {};
    auto section = [&](int index) {
        Elf64_Shdr shdr;
        std::memcpy(&shdr, table.constData() + index * sizeof(Elf64_Shdr), sizeof shdr);
        return shdr;
    };
    const Elf64_Shdr names = section(ehdr.e_shstrndx);
    const QByteArray nameTable =
        ReadAt(file, static_cast<qint64>(names.sh_offset), static_cast<qint64>(names.sh_size));
    for (int i = 0; i < ehdr.e_shnum; ++i) {
        const Elf64_Shdr shdr = section(i);
        if (shdr.sh_name >= static_cast<quint64>(nameTable.size()) ||
            std::strcmp(nameTable.constData() + shdr.sh_name, name) != 0)
            continue;
        return ReadAt(file, static_cast<qint64>(shdr.sh_offset), static_cast<qint64>(shdr.sh_size));
    }
    return {};
}

} // namespace

QString GetFileVersionString(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = ElfSection(file, kSectionName);
    const qsizetype at = bytes.indexOf(kMarker);
    if (at < 0)
        return {};
    const qsizetype begin = at + kMarker.size();
    const qsizetype end = bytes.indexOf('\0', begin);
    return QString::fromLatin1(bytes.mid(begin, (end < 0 ? bytes.size() : end) - begin));
}
