// Fuzz target for the AVI inspection and media information operations: the input is written to
// a file and handed to CheckAviFormat, CheckAviAdo and GetWexlo, and read from memory by the
// header reader. Any input must give a result, never a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tarvik/AviHeaderReader.h"
#include "tarvik/Tarvik.h"
#include "wexlo/MediaRecord.h"
#include "wexlo/Wexlo.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_avi_" + std::to_string(getpid()) +
           ".avi";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto info = tarvik::AviHeaderReader::readMemory(std::span(data, size));

  std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;

  int32_t sizeRecord[2] = {-1, -1};
  int32_t format = CheckAviFormat(scratchFile().c_str(), sizeRecord);
  int32_t ado = CheckAviAdo(scratchFile().c_str());
  uint8_t record[wexlo::MediaRecord::kSize + 8];
  int32_t wexlo = GetWexlo(scratchFile().c_str(), record);

  // The file and memory readers must agree.
  if (bool(info) != (wexlo != 0)) std::abort();
  if (format == 0 && (sizeRecord[0] != 0 || sizeRecord[1] != 0)) std::abort();
  if ((ado != 0) != (info && info->hasSound())) std::abort();
  return 0;
}
