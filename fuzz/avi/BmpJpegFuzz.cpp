// Fuzz target for the JPEG library's BMP reader: any input is read from memory; small pictures
// that read are also encoded to a JPEG file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "plenjo/BmpImage.h"
#include "plenjo/JpegWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = plenjo::BmpImage::readMemory(std::span(data, size));
  if (!image) return 0;
  if (image->bgr().size() != size_t(image->width()) * image->height() * 3) std::abort();
  if (image->width() * image->height() <= 64 * 64) {
    const char* dir = std::getenv("TMPDIR");
    static const std::string path =
        std::string(dir && *dir ? dir : "/tmp") + "/fuzz_bmp_" + std::to_string(getpid()) + ".jpg";
    if (!plenjo::JpegWriter::write(*image, QString::fromStdString(path), 100)) std::abort();
  }
  return 0;
}
