#pragma once

#include <QFont>

// The program's "宋体" font at a pixel size; where that face is missing the nearest Song face stands in.
QFont SongFont(int pixelSize, bool bold = false);
