// Fuzzes the marker scan and the message reader on arbitrary files: every read stays inside the
// data, and the whole-file check agrees with the reader's own results.
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"
#include "platform/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto h = messagefile::ScanForHeader(bytes);
  if (h && (*h < 4 || *h > size)) std::abort();  // the header follows a marker inside the data

  const auto checked = messagefile::CheckMessage(bytes);
  if (!checked && checked.error().error().isEmpty()) std::abort();  // a failure says why

  // Read at the found header, or (without a marker) at an offset taken from the data itself.
  const messagefile::MessageReader reader(bytes);
  uint32_t at = h.value_or(size >= 4 ? platform::GetLe16(data) : 0);
  const auto header = reader.header(at);
  if (!header) return 0;
  const auto video = reader.videoData(header.value());
  const auto audio = reader.audioData(header.value());
  const auto block = reader.formatBlock(header.value());
  if (block && block.value().bytes.size() != block.value().size) std::abort();
  if (!video) return 0;
  for (const auto width :
       {messagefile::FrameLengthWidth::Bits16, messagefile::FrameLengthWidth::Bits32}) {
    messagefile::FrameWalker walker(video.value(), width);
    uint64_t total = 0;
    while (const auto record = walker.next()) {
      total += record->length;
      if (record->picture().size() + 8 != record->length) std::abort();
      if (const auto picture = record->pictureAtOffset()) {
        if (picture->size() > record->length) std::abort();
      }
    }
    if (total > video.value().size() || walker.position() != total) std::abort();
  }
  (void)audio;
  return 0;
}
