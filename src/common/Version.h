#pragma once

#include <QString>

// The FileVersion a program file carries, or empty text for a file without one. The program's own
// file carries this release's version in a marked block that the build writes into it.
QString GetFileVersionString(const QString& path);
