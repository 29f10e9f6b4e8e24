/*
 * Loads whole files either by reading or by mapping. ReadWholeFile allocates a buffer of the
 * file's size, advises large pages for it, then reads until it is full. MapWholeFile maps the file
 * privately and read-only and returns a QByteArray view. The view's shared_ptr shares ownership of
 * the Mapping, so munmap runs only when the last copy of the pointer goes.
 */
#include "platform/WholeFile.h"

#include <QFile>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void AdviseLargePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down to 2 MiB boundaries. A 5 MiB buffer at 1 MiB is advised
  // over [2, 6) MiB. A buffer inside a single large page gives end <= begin, and no advice is
  // given.
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
  if (data == nullptr || end <= begin) return;
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {

// A read-only mapping and the view of its bytes; unmapped when the last holder goes.
struct Mapping {
  Mapping(void* address, std::size_t length)
      : address(address),
        length(length),
        view(QByteArray::fromRawData(static_cast<const char*>(address),
                                     static_cast<qsizetype>(length))) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { ::munmap(address, length); }

  void* const address;
  const std::size_t length;
  const QByteArray view;
};

}  // namespace

std::shared_ptr<const QByteArray> MapWholeFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // An empty regular file gives an empty array rather than null, because a zero-length mmap fails.
  if (!regular || st.st_size == 0) {
    ::close(fd);
    if (!regular) return nullptr;
    return std::make_shared<const QByteArray>();  // nothing to map
  }
  const auto length = static_cast<std::size_t>(st.st_size);
  void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);  // the mapping keeps the file
  if (address == MAP_FAILED) return nullptr;
  auto mapping = std::make_shared<const Mapping>(address, length);
  // The aliasing constructor points at view while owning mapping.
  return std::shared_ptr<const QByteArray>(mapping, &mapping->view);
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
    // A zero or failed read, for example because the file shrank, gives nothing rather than a
    // partial buffer.
    if (got <= 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

}  // namespace platform
