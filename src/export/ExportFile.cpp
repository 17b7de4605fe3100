/*
 * Builds an export file's path, cleaning only the name so that the folder's own slashes still
 * separate directories.
 */
#include "ExportFile.h"

QString ExportFilePath(const QString& folder, const QString& fileName)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString name = fileName;
    for (QChar& c : name)
        if (forbidden.contains(c))
            c = u'_';
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}
