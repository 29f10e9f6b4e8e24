// The per-user folder where the panel's processes meet: window registrations and the
// single-instance marker. Only its owner may enter it (mode 0700).
#pragma once

#include <QString>
#include <optional>

namespace platform {

// The folder in use, created when missing: the one set by SetRuntimeFolder, else "corvana"
// under $XDG_RUNTIME_DIR, else "corvana-<uid>" in the temporary folder. Empty when it cannot be
// created or belongs to another user.
std::optional<QString> RuntimeFolder();

// Chooses another folder for this process (tests); an empty text returns to the default.
void SetRuntimeFolder(const QString& folder);

}  // namespace platform
