// A file for a sandboxed (Flatpak) mail client. Such a client sees little of the host's files;
// the desktop's document portal lends it one: the file is added to the portal's documents with
// the client's app id allowed to read it, and the client reads it at the path the portal gives,
// which is the same inside the sandbox (<mount point>/<document id>/<name>, the mount point
// usually /run/user/UID/doc).
#pragma once

#include <QString>
#include <optional>

namespace mailhandoff {

// The path under which app `appId` reads `file` (absolute, existing), or empty with the reason
// in `why` when the portal is not on the session bus or refuses.
std::optional<QString> LendToSandbox(const QString& file, const QString& appId, QString* why);

}  // namespace mailhandoff
