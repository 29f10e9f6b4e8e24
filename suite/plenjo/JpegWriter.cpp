/*
 * Compresses a BmpImage with TurboJPEG into a buffer the library allocates. writeWhole then writes
 * those bytes to a temporary file beside the target and renames it over the target, so a failure
 * leaves any existing target as it was. The handle and the buffer are released whether or not the
 * write succeeds.
 */
#include "plenjo/JpegWriter.h"

#include <QFile>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace plenjo {
namespace {

// Writes all bytes to a fresh file beside `path` and renames it over `path`.
bool writeWhole(const std::string& path, const unsigned char* data, unsigned long size) {
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the XXXXXX suffix in place, so temp holds the created file's real name
  // afterwards.
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    std::remove(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose flushes buffered data, so its result counts as well. It runs even after a short fwrite,
  // so the file is always closed.
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::permissions(temp, std::filesystem::perms(0644), ec);
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

bool JpegWriter::write(const BmpImage& image, const QString& path, int quality) {
  quality = std::clamp(quality, 1, 100);
  tjhandle handle = tjInitCompress();
  if (!handle) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
  // The pitch is width * 3 because bgr() rows carry no padding.
  int rc = tjCompress2(handle, image.bgr().data(), image.width(), image.width() * 3, image.height(),
                       TJPF_BGR, &jpeg, &jpegSize, subsampling, quality, TJFLAG_ACCURATEDCT);
  bool ok = rc == 0 && jpeg && jpegSize > 0 &&
            writeWhole(QFile::encodeName(path).toStdString(), jpeg, jpegSize);
  tjFree(jpeg);
  tjDestroy(handle);
  return ok;
}

}  // namespace plenjo
