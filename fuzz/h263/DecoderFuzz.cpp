// libFuzzer target for the H.263 decoder library: the input is cut into pictures at its picture
// start codes, and each picture goes through the header pass and display decoding on one
// handle, from an exactly sized copy. After every picture the handle must still answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ov263d/H263PictureHeader.h"
#include "ov263d/Ov263D.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void runPicture(H263Handle handle, const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  H263DecodeRecord pass;
  pass.mode = H263_MODE_NEEDS_PREVIOUS;
  pass.input = copy.get();
  pass.inputLength = static_cast<std::uint32_t>(size);
  const int passed = H263Decompress(handle, &pass);
  if (passed == 0 && pass.needsPrevious != 1) __builtin_trap();

  H263DecodeRecord record;
  record.input = copy.get();
  record.inputLength = static_cast<std::uint32_t>(size);
  if (H263Decompress(handle, &record) != 0) {
    int width = 0, height = 0, rowBytes = 0;
    if (H263DecompressPictureSize(handle, &width, &height, &rowBytes) == 0) __builtin_trap();
    // Touch the whole delivered picture: it must be as large as it says.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rowBytes) * height; ++i)
      sum += record.output[i];
    (void)sum;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);  // the codec's complaints about damaged pictures are expected
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov263d::H263PictureHeader::parse(data, size);
  H263Handle handle = H263DecompressBegin(0);
  if (handle == nullptr) return 0;
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 1; i + 2 < size && starts.size() < 8; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && (data[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  }
  starts.push_back(size);
  for (std::size_t k = 0; k + 1 < starts.size(); ++k)
    runPicture(handle, data + starts[k], starts[k + 1] - starts[k]);
  H263DecompressReset(handle);
  if (!starts.empty() && starts[1] > 0) runPicture(handle, data, starts[1]);
  H263DecompressEnd(handle);
  return 0;
}
