/*
 * Hands QString paths to the core header scan in the file system's own encoding; LocateHeader
 * narrows a found offset to int before storing it.
 */
#include "messagefile/MessageFormat.h"

#include <QFile>

namespace messagefile {

std::optional<uint32_t> FindHeaderInFile(const QString& path) {
  return messagecore::FindHeaderInFile(QFile::encodeName(path).constData());
}

int LocateHeader(const QString& path, int& headerOffset) {
  if (const std::optional<uint32_t> found = FindHeaderInFile(path)) {
    headerOffset = static_cast<int>(*found);
  }
  return headerOffset;
}

}  // namespace messagefile
