#include "platform/WholeFile.h"

#include <QFile>
#include <cstdint>

#include <sys/mman.h>

namespace platform {

void AdviseLargePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
  if (data == nullptr || end <= begin) return;
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size();
  QByteArray bytes(size, Qt::Uninitialized);
  if (bytes.size() != size) return std::nullopt;
  AdviseLargePages(bytes.data(), static_cast<std::size_t>(size));
  qint64 done = 0;
  while (done < size) {
    const qint64 got = file.read(bytes.data() + done, size - done);
    if (got <= 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

}  // namespace platform
