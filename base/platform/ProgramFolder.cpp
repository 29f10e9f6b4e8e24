#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace platform {

QString ProgramFolder() { return FolderOfFile(QCoreApplication::applicationFilePath()); }

QString FolderOfFile(const QString& file) {
  const qsizetype slash = file.lastIndexOf(u'/');
  return slash < 0 ? QString() : file.left(slash + 1);
}

}  // namespace platform
