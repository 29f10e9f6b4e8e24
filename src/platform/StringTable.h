// The panel's string table: its user-visible texts by id (1..97). An id that the table does not
// hold gives an empty text.
#pragma once

#include <QString>

namespace platform {

QString LoadStr(int id);

inline constexpr int IDS_CAPTION = 47;  // "Corvana Video Panel", caption of the panel's boxes

}  // namespace platform
