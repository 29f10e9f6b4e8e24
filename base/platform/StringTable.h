// The panel's string table: its user-visible texts by id (1..97). An id that the table does not
// hold gives an empty text.
#pragma once

#include <QString>

namespace platform {

QString LoadStr(int id);

// The program's short title: the panel window's title and the caption of the player's boxes.
inline constexpr const char* kProgramTitle = "Corvana";

inline constexpr int IDS_CAPTION = 47;  // "Corvana Video Panel", caption of the panel's boxes

}  // namespace platform
