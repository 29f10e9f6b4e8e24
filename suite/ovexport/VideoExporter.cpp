/*
 * Exports a message, an AVI or a WAV into one file through StandardVideoWriter, writing to a
 * pending file that is committed only on success. exportFile sniffs the source with KindOf and
 * sends it to exportMessage or exportMedia. Each of those opens the writer and writes the sound up
 * to each picture's time before that picture, so the two streams interleave. It then calls finish
 * with whichever ends later: the sound, or the last picture plus one picture interval. Message
 * pictures come from FFmpeg's H.263 decoder through MessagePictures and message sound from
 * messageSound; AVI and WAV data come from AviMediaReader, while Steps reports progress and polls
 * Cancel once per written picture or sound chunk.
 */
#include "ovexport/VideoExporter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "gsm610/Gsm610.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"
#include "ovavicvt/AviMediaReader.h"
#include "ovexport/StandardVideoWriter.h"
#include "platform/PendingFile.h"
#include "platform/WholeFile.h"

namespace ovexport {
namespace {

using platform::Status;

// Every path that sees Cancel returns this failure, so exportFile drops the pending file just as
// it does for any other failure.
Status cancelledStatus() { return Status::failure("the export was cancelled"); }

// Progress and Cancel, asked at most once per step.
class Steps {
 public:
  // The total is at least 1, so step never divides by zero; the callbacks are held by reference
  // and must outlive the Steps object.
  Steps(const ExportCallbacks& callbacks, double total)
      : callbacks_(callbacks), total_(std::max(1.0, total)) {}
  // False when the user cancelled.
  bool step(double done) {
    // Either callback may be empty; progress gets done/total clamped to 0..1, so 3 of 4 steps
    // reports 0.75.
    if (callbacks_.progress) callbacks_.progress(std::clamp(done / total_, 0.0, 1.0));
    return !(callbacks_.cancelled && callbacks_.cancelled());
  }

 private:
  const ExportCallbacks& callbacks_;
  double total_;
};

// The message's sound as 16-bit mono samples: GSM 6.10 blocks, or 16-bit mono PCM.
Status messageSound(const messagefile::MessageSummary& summary, std::span<const uint8_t> audio,
                    std::vector<int16_t>& samples, int& rate) {
  // Empty samples and a rate of 0 mean no sound; a message without audio data or without an audio
  // format takes this path and succeeds.
  samples.clear();
  rate = 0;
  if (audio.empty() || !summary.audioFormat) return Status::success();
  const messagefile::AudioFormat& format = *summary.audioFormat;
  // The rate is the format's own and is kept for both decoded kinds; only mono is accepted below,
  // and any other channel count falls through to the failure.
  rate = int(format.samplesPerSec);
  if (format.formatTag == messagefile::kFormatTagGsm610 && format.channels == 1) {
    gsm610::Gsm610Decoder decoder;
    if (!decoder.valid()) return Status::failure("the GSM decoder cannot start");
    decoder.decode(audio.data(), audio.size(), samples);  // a rejected block plays as silence
    return Status::success();
  }
  if (format.formatTag == messagefile::kFormatTagPcm && format.channels == 1 &&
      format.bitsPerSample == 16) {
    // Two bytes per sample; an odd trailing byte is dropped, and the bytes are copied as they lie
    // in the file, in the machine's byte order.
    samples.resize(audio.size() / 2);
    std::memcpy(samples.data(), audio.data(), samples.size() * 2);
    return Status::success();
  }
  return Status::failure("the message's sound format cannot be exported");
}

// A message's pictures decoded by FFmpeg's H.263 decoder, the one the suite's decoder library
// is built on, taken as YUV 4:2:0 before the library turns them into pictures for the screen (a
// trip through RGB would clip and smear the colours an encoder then has to code again). Scaled to
// the message size when the stream's own size differs.
class MessagePictures {
 public:
  // If the H.263 decoder is missing or fails to open, context_ stays null and ready() is false.
  // The buffer holds Y at width×height, then U and V at (width/2)×(height/2) each: 176×144 gives
  // 25344 + 2×6336 = 38016 bytes, zeroed so the buffer is defined before any picture decodes.
  MessagePictures(int width, int height) : width_(width), height_(height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    if (codec) context_ = avcodec_alloc_context3(codec);
    if (context_ && avcodec_open2(context_, codec, nullptr) < 0) avcodec_free_context(&context_);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    const int chroma = (width / 2) * (height / 2);
    yuv_.assign(size_t(width) * height + 2 * size_t(chroma), 0);
  }
  ~MessagePictures() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
    sws_freeContext(scaler_);
  }
  MessagePictures(const MessagePictures&) = delete;
  MessagePictures& operator=(const MessagePictures&) = delete;

  bool ready() const { return context_ && frame_ && packet_; }

  // Decodes the next picture; a picture that does not decode leaves the last good one shown,
  // as the player does. False only before the first good picture.
  bool decode(std::span<const uint8_t> picture) {
    // The packet gets its own copy of the picture bytes; a failed allocation or an empty picture
    // is treated as a picture that does not decode.
    if (!ready() || picture.empty() || av_new_packet(packet_, int(picture.size())) < 0)
      return have_;
    std::memcpy(packet_->data, picture.data(), picture.size());
    const int sent = avcodec_send_packet(context_, packet_);
    // The packet is released right after sending, so each call starts from an empty packet.
    av_packet_unref(packet_);
    if (sent < 0) return have_;
    // One packet can yield no frame or several; each one overwrites the buffer, so only the last
    // frame received stays.
    while (avcodec_receive_frame(context_, frame_) == 0) {
      take();
      av_frame_unref(frame_);
    }
    return have_;
  }
  uint8_t* y() { return yuv_.data(); }
  uint8_t* u() { return yuv_.data() + size_t(width_) * height_; }
  // V follows U by one chroma plane; both planes are width/2 bytes per row.
  uint8_t* v() { return u() + size_t(width_ / 2) * (height_ / 2); }

 private:
  void take() {
    const auto format = AVPixelFormat(frame_->format);
    // The scaler is rebuilt only when the decoded size or pixel format changes, so a stream whose
    // size differs from the message size, or changes midway, is still scaled to width_×height_ in
    // YUV 4:2:0.
    if (!scaler_ || frame_->width != sourceWidth_ || frame_->height != sourceHeight_ ||
        format != sourceFormat_) {
      sws_freeContext(scaler_);
      scaler_ = sws_getContext(frame_->width, frame_->height, format, width_, height_,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
      sourceWidth_ = frame_->width;
      sourceHeight_ = frame_->height;
      sourceFormat_ = format;
    }
    // Without a scaler the frame is skipped and have_ keeps its value, so decode reports as
    // before.
    if (!scaler_) return;
    uint8_t* dst[3] = {y(), u(), v()};
    // Rows are tightly packed: the Y stride is width_ and the U and V strides are width_/2,
    // matching the layout of yuv_.
    const int dstStride[3] = {width_, width_ / 2, width_ / 2};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
    have_ = true;
  }

  int width_, height_;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
  std::vector<uint8_t> yuv_;
  // Set by the first frame scaled into yuv_ and never cleared.
  bool have_ = false;
};

// Converts a sample count to milliseconds, rounded to nearest: 12345 samples at 8000 Hz give
// (12345000 + 4000) / 8000 = 1543. A rate of 0 gives 0.
uint32_t soundMs(size_t samples, int rate) {
  return rate > 0 ? uint32_t((uint64_t(samples) * 1000 + uint64_t(rate) / 2) / uint64_t(rate)) : 0;
}

Status exportMessage(const QString& source, const QString& path, const ExportSettings& settings,
                     const ExportCallbacks& callbacks) {
  // The mapped bytes must live until the export ends, since the span, the reader and the records
  // point into them.
  const auto bytes = platform::MapWholeFile(source);
  if (!bytes) return Status::failure("the message cannot be read");
  const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes->constData()),
                                      size_t(bytes->size()));
  auto checked = messagefile::CheckMessage(file);
  if (!checked) return checked.error();
  const messagefile::MessageSummary& summary = checked.value();
  if (summary.empty || summary.frameCount == 0)
    return Status::failure("the message holds no pictures");
  messagefile::MessageReader reader(file);
  auto header = reader.header(summary.headerOffset);
  if (!header) return Status::failure(messagefile::DescribeReadError(header.error()));
  auto video = reader.videoData(header.value());
  auto audio = reader.audioData(header.value());
  if (!video || !audio) return Status::failure("the message's data cannot be read");

  std::vector<int16_t> sound;
  int rate = 0;
  // The sound is decoded whole before the writer opens, so an unsupported sound format fails
  // without creating any output.
  if (auto status = messageSound(summary, audio.value(), sound, rate); !status) return status;

  // The frame records, and the pictures the player keeps on the screen: one replaced at the same
  // moment by its successor is decoded but never seen.
  std::vector<messagefile::FrameRecord> records;
  auto walker = reader.frames(video.value(), header.value().version);
  while (auto record = walker.next()) records.push_back(*record);
  if (records.empty()) return Status::failure("the message holds no pictures");

  // Odd sizes lose their last row or column (177×145 becomes 176×144), since the writer takes even
  // sizes.
  const int width = header.value().width & ~1, height = header.value().height & ~1;
  if (width < 16 || height < 16) return Status::failure("the message's picture size is unusable");
  const uint32_t lastMs = records.back().timeMs;
  const uint32_t span = lastMs - records.front().timeMs;
  // The average rate over the records, clamped to 1..60: 31 records spanning 2000 ms give
  // 30×1000/2000 = 15. A single record or a zero span falls back to 15.
  const int frameRate = records.size() > 1 && span > 0
                            ? std::clamp(int((records.size() - 1) * 1000 / span), 1, 60)
                            : 15;
  // The file ends at the end of the sound or one picture interval after the last picture,
  // whichever is later; at 15 pictures per second the interval is 66 ms.
  const uint32_t endMs = std::max(soundMs(sound.size(), rate), lastMs + uint32_t(1000 / frameRate));

  StandardVideoWriter writer;
  StandardVideoWriter::Layout layout;
  layout.width = width;
  layout.height = height;
  layout.frameRate = frameRate;
  layout.soundRate = sound.empty() ? 0 : rate;
  layout.seconds = endMs / 1000.0;
  if (auto status = writer.open(path, layout, settings); !status) return status;

  MessagePictures pictures(width, height);
  // The writer is already open here, so this and every later failure leaves the pending file for
  // exportFile to discard.
  if (!pictures.ready()) return Status::failure("the H.263 decoder cannot start");
  Steps steps(callbacks, double(records.size()));
  size_t soundDone = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    // A record is shown only if it is the last one or the next comes strictly later; with times 0,
    // 0, 40 the first is skipped. It is still decoded, because later H.263 pictures can build on
    // it.
    const bool seen = k + 1 == records.size() || records[k + 1].timeMs > records[k].timeMs;
    // Records before the first good decode are skipped, not written.
    if (!pictures.decode(records[k].picture()) || !seen) continue;
    // The sound up to this picture first, so the file interleaves them.
    const size_t soundUpTo =
        std::min(sound.size(), size_t(uint64_t(records[k].timeMs) * uint64_t(rate) / 1000));
    if (soundUpTo > soundDone) {
      if (auto status = writer.writeSound(sound.data() + soundDone, soundUpTo - soundDone); !status)
        return status;
      soundDone = soundUpTo;
    }
    if (auto status = writer.writePicture(pictures.y(), width, pictures.u(), width / 2,
                                          pictures.v(), width / 2, records[k].timeMs);
        !status)
      return status;
    // Progress counts records passed, shown or not, but only shown pictures poll Cancel.
    if (!steps.step(double(k + 1))) return cancelledStatus();
  }
  // Sound that runs past the last picture is written after the loop.
  if (soundDone < sound.size()) {
    if (auto status = writer.writeSound(sound.data() + soundDone, sound.size() - soundDone);
        !status)
      return status;
  }
  return writer.finish(endMs);
}

// An AVI's pictures at its own size (made even) and its sound; a WAV's sound alone.
Status exportMedia(const QString& source, const QString& path, bool pictures,
                   const ExportSettings& settings, const ExportCallbacks& callbacks) {
  ovavicvt::AviMediaReader reader;
  ovavicvt::AviMediaReader::OpenOptions options;
  // For sound alone any container is opened and sound must be present; for an AVI pictures are
  // required and sound is optional. Sound is requested at kSoundRate either way.
  options.anyContainer = !pictures;
  options.sound = pictures ? ovavicvt::AviMediaReader::Sound::IfPresent
                           : ovavicvt::AviMediaReader::Sound::Required;
  options.picturesRequired = pictures;
  options.soundRate = kSoundRate;
  if (auto status = reader.open(source, options); !status) return status;

  // A first pass would be needed for the length; the announced count and rate give it.
  const int frameRate = reader.frameRate();
  const uint32_t expected = reader.expectedPictures();
  StandardVideoWriter writer;
  StandardVideoWriter::Layout layout;
  layout.width = pictures ? reader.sourceWidth() & ~1 : 0;
  layout.height = pictures ? reader.sourceHeight() & ~1 : 0;
  layout.frameRate = frameRate;
  layout.soundRate = reader.hasSound() ? kSoundRate : 0;
  // For pictures, 300 announced pictures at 15 per second give a length of 20 s.
  layout.seconds = pictures ? double(expected) / frameRate : 0;
  if (!pictures) {
    // Sound alone: read it whole first, then encode.
    Steps steps(callbacks, 2);
    // A size of 0×0 and no callback, so only the sound is read.
    if (auto status = reader.readAll(0, 0, {}); !status) return status;
    if (!steps.step(1)) return cancelledStatus();
    const std::vector<int16_t>& sound = reader.sound();
    if (sound.empty()) return Status::failure("the file holds no sound");
    // Here the length is exact, taken from the sample count.
    layout.seconds = double(sound.size()) / kSoundRate;
    if (auto status = writer.open(path, layout, settings); !status) return status;
    constexpr size_t kChunk = kSoundRate;  // one second at a time, to look at Cancel
    for (size_t at = 0; at < sound.size(); at += kChunk) {
      const size_t count = std::min(kChunk, sound.size() - at);
      if (auto status = writer.writeSound(sound.data() + at, count); !status) return status;
      // After each second of sound, progress is 1 plus the fraction written so far.
      if (!steps.step(1 + double(at + count) / double(sound.size()))) return cancelledStatus();
    }
    // The sound alone sets the end time.
    return writer.finish(soundMs(sound.size(), kSoundRate));
  }
  if (layout.width < 16 || layout.height < 16)
    return Status::failure("the AVI's picture size is unusable");
  if (auto status = writer.open(path, layout, settings); !status) return status;
  // Progress is counted against the announced picture count; the clamp in Steps keeps it at most 1
  // if more pictures arrive.
  Steps steps(callbacks, double(expected));
  size_t soundDone = 0, count = 0;
  uint32_t lastMs = 0;
  auto status = reader.readAll(
      layout.width, layout.height, [&](const ovavicvt::AviMediaReader::Picture& p) -> Status {
        // The reader's sound grows as reading goes on; whatever arrived since the last picture is
        // written before this one, so the streams interleave.
        const std::vector<int16_t>& sound = reader.sound();
        if (layout.soundRate && sound.size() > soundDone) {
          if (auto s = writer.writeSound(sound.data() + soundDone, sound.size() - soundDone); !s)
            return s;
          soundDone = sound.size();
        }
        if (auto s = writer.writePicture(p.y, p.yStride, p.u, p.uStride, p.v, p.vStride, p.timeMs);
            !s)
          return s;
        lastMs = p.timeMs;
        // Write failures and Cancel come back as the callback's returned Status, and the status of
        // readAll is checked right after it returns.
        if (!steps.step(double(++count))) return cancelledStatus();
        return Status::success();
      });
  if (!status) return status;
  // An AVI that yields no picture fails even if its sound was written.
  if (count == 0) return Status::failure("the AVI holds no picture");
  const std::vector<int16_t>& sound = reader.sound();
  // Sound left over after the last picture.
  if (layout.soundRate && sound.size() > soundDone) {
    if (auto s = writer.writeSound(sound.data() + soundDone, sound.size() - soundDone); !s)
      return s;
  }
  // The end is the later of the sound's length and the last picture plus one interval; for the
  // interval, a rate below 1 counts as 1.
  return writer.finish(std::max(soundMs(sound.size(), kSoundRate),
                                lastMs + uint32_t(1000 / std::max(1, frameRate))));
}

}  // namespace

// Decides by the first 12 bytes: a RIFF header with form type "AVI " or "WAVE" at offset 8.
// Anything else, including another RIFF type or a file shorter than 12 bytes, is checked for a
// message header, and a file that cannot be opened is Unknown.
VideoExporter::SourceKind VideoExporter::KindOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return SourceKind::Unknown;
  const QByteArray head = file.read(12);
  if (head.size() == 12 && head.startsWith("RIFF")) {
    if (head.mid(8, 4) == "AVI ") return SourceKind::Avi;
    if (head.mid(8, 4) == "WAVE") return SourceKind::Wave;
  }
  file.close();
  return messagefile::FindHeaderInFile(path) ? SourceKind::Message : SourceKind::Unknown;
}

Status VideoExporter::exportFile(const QString& source, const QString& target,
                                 const ExportSettings& settings,
                                 const ExportCallbacks& callbacks) const {
  if (target.isEmpty()) return Status::failure("no target name");
  const SourceKind kind = KindOf(source);
  if (kind == SourceKind::Unknown) {
    // An unknown source is reported as missing only when the file does not exist; otherwise it is
    // reported as an unsupported kind.
    if (!QFile::exists(source)) return Status::failure("no such file");
    return Status::failure("not a message, an AVI or a WAV file");
  }
  // Every export writes to the pending file's path, never to the target; commit is the only step
  // that replaces the target.
  auto pending = platform::PendingFile::Beside(target);
  if (!pending) return pending.error();
  const QString path = pending.value().path();
  Status status = kind == SourceKind::Message
                      ? exportMessage(source, path, settings, callbacks)
                      : exportMedia(source, path, kind == SourceKind::Avi, settings, callbacks);
  if (!status) return status;  // the pending file goes with it
  return pending.value().commit();
}

}  // namespace ovexport
