/*
 * Runs the reader over an in-memory message in a fixed order and stops at the first problem. The
 * marker scan gives H and the header is read there. Then come the video, the sound and the format
 * block (when the version reads one), the sound format and its block alignment, and every frame
 * record through the walker. Each failure is built by Fail, which carries no reader error, or by
 * Unreadable, which carries the reader's ReadError. A full pass returns the summary filled in
 * along the way.
 */
#include "messagecore/Check.h"

#include <string>

namespace messagecore {

namespace {

CheckFailure Fail(CheckProblem problem, std::string text) {
  return CheckFailure{problem, ReadError::None, std::move(text)};
}

// The text defaults to the reader's own description of the error, so callers pass text only to add
// context.
CheckFailure Unreadable(ReadError error, std::string text = {}) {
  return CheckFailure{CheckProblem::Unreadable, error,
                      text.empty() ? std::string(DescribeReadError(error)) : std::move(text)};
}

}  // namespace

Result<MessageSummary, CheckFailure> CheckMessage(std::span<const uint8_t> file) {
  MessageSummary summary;
  const std::optional<uint32_t> h = ScanForHeader(file);
  if (!h)
    return Fail(CheckProblem::NoMarker,
                "no message marker in the first " + std::to_string(kMarkerScanLimit) + " bytes");
  summary.headerOffset = *h;

  const MessageReader reader(file);
  const auto header = reader.header(*h);
  if (!header) return Unreadable(header.error());
  summary.header = header.value();
  summary.traits = TraitsOfVersion(header.value().version);
  const MessageHeader& fields = header.value();

  // A stub with all four region fields at 0 is accepted here, before videoData, which would
  // otherwise refuse it as NoVideo.
  if (fields.videoOffset == 0 && fields.videoLength == 0 && fields.audioOffset == 0 &&
      fields.audioLength == 0) {
    summary.empty = true;
    return summary;
  }

  const auto video = reader.videoData(fields);
  if (!video) return Unreadable(video.error());
  const auto audio = reader.audioData(fields);
  if (!audio) return Unreadable(audio.error());
  // When the sound length or offset is 0 the reader returns an empty span, so audioBytes is 0 and
  // the two sound checks below pass.
  summary.audioBytes = static_cast<uint32_t>(audio.value().size());

  // Versions that read a format block have no assumed format, so without sound their audioFormat
  // stays empty and no format check runs.
  summary.audioFormat = summary.traits.assumedFormat;
  if (summary.traits.readsFormatBlock && fields.audioLength > 0) {
    const auto block = reader.formatBlock(fields);
    if (!block) return Unreadable(block.error());
    summary.formatBlockSize = block.value().size;
    if (!block.value().format) {
      return Fail(CheckProblem::ShortFormatBlock,
                  "format block of " + std::to_string(block.value().size) +
                      " bytes is shorter than " + std::to_string(kFormatBlockSize));
    }
    summary.audioFormat = block.value().format;
  }
  if (summary.audioBytes > 0 && summary.audioFormat) {
    if (const std::optional<std::string> reason =
            UnplayableSound(*summary.audioFormat, fields.version))
      return Fail(CheckProblem::UnplayableSound, *reason);
  }
  // For example 195 bytes in 65-byte blocks is three whole blocks and passes; 200 bytes leaves 5
  // over and fails.
  if (summary.audioFormat && summary.audioFormat->blockAlign != 0 &&
      summary.audioBytes % summary.audioFormat->blockAlign != 0) {
    return Fail(CheckProblem::PartialSoundBlock,
                "sound length " + std::to_string(summary.audioBytes) +
                    " is not a whole number of " + std::to_string(summary.audioFormat->blockAlign) +
                    "-byte blocks");
  }

  FrameWalker walker = reader.frames(video.value(), fields.version);
  while (const std::optional<FrameRecord> record = walker.next()) {
    if (summary.frameCount == 0) {
      summary.firstFrameMs = record->timeMs;
    } else if (record->timeMs < summary.lastFrameMs) {
      return Fail(CheckProblem::FramesOutOfOrder,
                  "frame " + std::to_string(summary.frameCount) + " at video offset " +
                      std::to_string(record->offset) + " has time " +
                      std::to_string(record->timeMs) + " ms, before the previous frame's " +
                      std::to_string(summary.lastFrameMs) + " ms");
    }
    summary.lastFrameMs = record->timeMs;
    ++summary.frameCount;
  }
  if (walker.error() != ReadError::None) {
    return Unreadable(walker.error(), std::string(DescribeReadError(walker.error())) + " (frame " +
                                          std::to_string(summary.frameCount) + " at video offset " +
                                          std::to_string(walker.position()) + ")");
  }
  if (summary.frameCount == 0)
    return Fail(CheckProblem::NoFrames, "video data holds no frame record");
  return summary;
}

}  // namespace messagecore
