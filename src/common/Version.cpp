#include "Version.h"

#include <QFile>

namespace {
// The block is a marker, the version text and a closing NUL; "used" keeps the linker from dropping it.
[[gnu::used]] const char kVersionBlock[] = "\x01PotkitFileVersion=" POTKIT_VERSION;
// Put together at run time, so that the marker text stands in the file only once, in the block.
const QByteArray kMarker = QByteArray("\x01Potkit") + QByteArray("FileVersion=");
} // namespace

QString GetFileVersionString(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(kMarker);
    if (at < 0)
        return {};
    const qsizetype begin = at + kMarker.size();
    const qsizetype end = bytes.indexOf('\0', begin);
    return QString::fromLatin1(bytes.mid(begin, (end < 0 ? bytes.size() : end) - begin));
}
