/*
 * Hands "_sn" and ".bmp" to the platform's unique-file creation, passing firstNumber through
 * unchanged.
 */
#include "snapshot/StillName.h"

#include "platform/Files.h"

namespace snapshot {

std::optional<QString> CreateStillFile(const QString& folder, std::optional<uint16_t> firstNumber) {
  return platform::CreateUniqueFile(folder, QStringLiteral("_sn"), QStringLiteral(".bmp"),
                                    firstNumber);
}

}  // namespace snapshot
