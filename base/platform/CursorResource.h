// The panel's own cursor pictures, kept as PNG files in the "Cursors" folder of the program
// folder (drawn by the build). A picture may carry its hot spot in the text keys "HotSpotX" and
// "HotSpotY"; without them the hot spot is the picture's centre.
#pragma once

#include <QCursor>
#include <QString>

namespace platform {

// "Cursors/<name>.png" below `programFolder`, letter case as found on disk.
QString CursorResourcePath(const QString& programFolder, const QString& name);

// The cursor drawn in the picture of `name`. When the picture is missing or unreadable: Qt's
// pointing hand for "MYHAND", its closed hand for "MYDRAG", the arrow for any other name.
QCursor LoadCursorResource(const QString& programFolder, const QString& name);

}  // namespace platform
