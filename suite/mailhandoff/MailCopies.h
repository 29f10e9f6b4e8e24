// The mail programs' own copies of the files they hand over. A mail client reads its
// attachment only when the mail goes out, and the panel may delete its file long before, so
// the client gets a copy in the companion's "Data/Mail" folder: a hard link where the file
// system allows and the file is the owner's alone, else a full copy for the owner only; always
// under the file's own name, never over another file. Folders made are the owner's only (0700).
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace mailhandoff {

inline constexpr int kMailCopyDays = 30;  // copies older than this go when a companion starts

// "Data/Mail" in the user's data folder of the running program (beside it, run from the build).
QString MailCopyFolder();

// Makes the copy of `file` (an absolute path to an existing regular file) in `folder`, creating
// the folder: `folder`/name when that name is free, else `folder`/<n>/name in the first
// numbered subfolder where it is. Empty when it cannot be made; nothing partial stays.
std::optional<QString> MakeMailCopy(const QString& file, const QString& folder);

// Removes copies in `folder` (and its numbered subfolders) that came there more than
// kMailCopyDays before `now`, then the subfolders left empty. Returns how many files went.
int RemoveOldCopies(const QString& folder, const QDateTime& now);

}  // namespace mailhandoff
