#include "snapshot/StillName.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Files.h"

namespace snapshot {

namespace {

constexpr int kAttempts = 64;  // temporary names whose ".bmp" twin is taken, before giving up

}  // namespace

std::optional<QString> CreateStillFile(const QString& folder, std::optional<uint16_t> firstNumber) {
  // Each temporary file is kept until the end, so the next one gets another number.
  QStringList reserved;
  std::optional<QString> still;
  for (int i = 0; i < kAttempts && !still; ++i) {
    const std::optional<QString> temporary = platform::CreateTempFileName(folder, QStringLiteral("_sn"), firstNumber);
    if (!temporary) break;
    reserved << *temporary;
    if (firstNumber) firstNumber = *firstNumber == 0xFFFF ? 1 : *firstNumber + 1;
    const QString candidate = temporary->chopped(4) + QStringLiteral(".bmp");
    const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      still = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  for (const QString& temporary : reserved) QFile::remove(temporary);
  return still;
}

}  // namespace snapshot
