/*
 * Turns a source video into a self-playing message in stages that share one target name. A source
 * whose AVI header the inspection library reads opens as an AVI; any other is opened as a general
 * video. Pictures are encoded as H.263 into a scratch file of length- and time-prefixed records,
 * and sound, when present, as GSM 6.10 blocks behind a WAV header into a second one. The assembler
 * combines the stub and both into a third scratch file, which is renamed onto the target only when
 * whole. Every scratch file removes itself on scope exit, so each early return leaves the target
 * as it was.
 */
#include "ovavicvt/AviConverter.h"

#include <QFile>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "gsm610/Gsm610.h"
#include "h263enc/H263Encoder.h"
#include "messagefile/MessageAssembler.h"
#include "ovavicvt/AviMediaReader.h"
#include "ovavicvt/ConvertMessages.h"
#include "ovavicvt/MessageSize.h"
#include "platform/LittleEndian.h"
#include "tarvik/AviHeaderReader.h"

namespace ovavicvt {
namespace {

namespace fs = std::filesystem;
using platform::Status;

// A file of the conversion's own beside the target, removed when it goes out of scope unless it
// was kept.
class ScratchFile {
 public:
  // mkstemp replaces the six X's with a unique suffix and creates the file, so a target "msg.exe"
  // gives a name such as "msg.exe.video.a1B2c3" in the same folder.
  explicit ScratchFile(const std::string& near, const char* tag) {
    std::string pattern = near + "." + tag + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      file_ = fdopen(fd, "wb");
      // The path is kept even when fdopen fails, so the destructor still removes the file mkstemp
      // created.
      if (!file_) ::close(fd);
      path_ = pattern;
    }
  }
  ~ScratchFile() {
    close();
    if (!path_.empty() && !kept_) std::remove(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  // A zero-size write succeeds without touching the stream; any write after close fails.
  bool write(const void* data, size_t size) {
    return file_ && (size == 0 || std::fwrite(data, 1, size, file_) == size);
  }
  // Calling it again is harmless; false means fclose failed, for instance when buffered data could
  // not be flushed.
  bool close() {
    if (!file_) return true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }
  void keep() { kept_ = true; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool kept_ = false;
};

// Sends a progress message; false when the window answers that the conversion stops.
bool send(platform::WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // With no window every step continues; only the answer kStopConverting stops.
  return !window || platform::SendMessage(window, msg, wParam, lParam) != kStopConverting;
}

Status stopped() { return Status::failure("the conversion was stopped"); }

// Opens a video other than an AVI (MP4, MOV, MKV, WebM, OGG, ...): its pictures sampled to the
// panel's highest recording rate, its default sound if it has any. A still picture, sound alone
// or a file FFmpeg cannot read is refused with the reason.
Status openOtherVideo(AviMediaReader& reader, const QString& path) {
  AviMediaReader::OpenOptions options;
  options.anyContainer = true;
  options.sound = AviMediaReader::Sound::IfPresent;
  options.picturesRequired = false;
  options.maxPictureRate = kMaxMessageRate;
  if (auto status = reader.open(path, options); !status)
    return Status::failure(
        QString("not an AVI or another video this program can read (%1)").arg(status.error()));
  const QString container = QString::fromLatin1(reader.containerName());
  if (container.contains(QLatin1String("image2")) || container.endsWith(QLatin1String("_pipe")))
    return Status::failure("not an AVI or another video, but a still picture");
  if (!reader.hasPictures())
    return Status::failure("the file holds sound only, and a message needs pictures");
  return Status::success();
}

}  // namespace

// Without /proc/self/exe the bare name is returned and is looked up relative to the working
// directory.
QString AviConverter::programStub() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return QStringLiteral("_VExtract.exe");
  return QFile::decodeName((self.parent_path() / "_VExtract.exe").string().c_str());
}

Status AviConverter::convert(const QString& sourcePath, const QString& targetPath, int quality,
                             platform::WindowHandle window) const {
  // Out-of-range values are pulled in, not refused: 0 becomes 1 and 150 becomes 100.
  quality = std::clamp(quality, 1, 100);
  if (targetPath.isEmpty()) return Status::failure("no target name");
  const std::string source = QFile::encodeName(sourcePath).toStdString();
  const std::string target = QFile::encodeName(targetPath).toStdString();

  AviMediaReader reader;
  uint32_t announced = 0;  // pictures the source announces
  bool withSound = false;
  // The inspection library decides whether an AVI has sound, as the dialog was told.
  if (auto info = tarvik::AviHeaderReader::readFile(sourcePath)) {
    // A message is a video message: the player refuses one without pictures, and sound alone is
    // kept as a WAV file.
    if (!info->hasVideo())
      return Status::failure("the AVI holds sound only, and a message needs pictures");
    withSound = info->hasSound();
    // Sound is required exactly when the AVI header announces it, so an AVI whose announced sound
    // stream cannot be read fails here.
    if (auto status = reader.open(sourcePath, withSound); !status) return status;
    // The stream's frame count comes first; when it is 0 the AVI header's video stream length is
    // used.
    announced = reader.frameCount() ? reader.frameCount()
                                    : info->firstOf(tarvik::AviStreamInfo::Kind::Video)->length;
  } else {
    std::error_code ec;
    // A missing path or a folder is refused before FFmpeg is asked to read it.
    if (!fs::is_regular_file(source, ec)) return Status::failure("no such file");
    if (auto status = openOtherVideo(reader, sourcePath); !status) return status;
    withSound = reader.hasSound();
    announced = reader.expectedPictures();
  }
  // The reader's source size already accounts for rotation and, outside AVIs, for non-square
  // pixels.
  MessageSize size = MessageSize::forPicture(reader.sourceWidth(), reader.sourceHeight());

  h263enc::H263Encoder encoder;
  h263enc::H263Encoder::Settings settings;
  settings.width = size.width;
  settings.height = size.height;
  settings.frameRate = reader.frameRate();
  settings.quality = quality;
  if (auto status = encoder.open(settings); !status) return status;

  ScratchFile video(target, "video");
  if (!video.ok()) return Status::failure("cannot write beside the target");

  // Video stage: one step per picture the source announces.
  const uint32_t videoSteps = std::max<uint32_t>(1, announced);
  if (!send(window, kVideoStageStart, 0, intptr_t(videoSteps))) return stopped();
  uint32_t pictures = 0;
  h263enc::H263Encoder::EncodedPicture coded;
  auto status = reader.readAll(
      size.width, size.height,
      [&](const AviMediaReader::Picture& p) -> Status {
        if (auto s = encoder.encodeYuv420(p.y, p.yStride, p.u, p.uStride, p.v, p.vStride, p.timeMs,
                                          coded);
            !s)
          return s;
        // The 8 is the record head, whose length field must still fit in 32 bits.
        if (coded.data.size() > UINT32_MAX - 8) return Status::failure("picture too large");
        uint8_t head[8];
        // Each record is the total length including this head, then the picture's time in ms, both
        // little-endian; a 1200-byte picture gives length 1208.
        platform::PutLe32(head, uint32_t(coded.data.size() + 8));
        platform::PutLe32(head + 4, p.timeMs);
        if (!video.write(head, sizeof head) || !video.write(coded.data.data(), coded.data.size()))
          return Status::failure("cannot write the video data");
        ++pictures;
        // The step index stops at the last step, so with 100 announced the 120th picture still
        // sends 99 and the bar stays full.
        if (!send(window, kVideoProgress, std::min(pictures - 1, videoSteps - 1), 0))
          return stopped();
        return Status::success();
      },
      AviMediaReader::Fit::Box);
  if (!status) return status;
  if (pictures == 0) return Status::failure("the file holds no picture");
  // Closing flushes the buffered records; a failed flush counts as a write failure, and the file
  // must be complete before the assembler reads it.
  if (!video.close()) return Status::failure("cannot write the video data");
  // Fewer pictures than announced: the bar still ends full.
  if (pictures < videoSteps && !send(window, kVideoProgress, videoSteps - 1, 0)) return stopped();
  if (!send(window, kVideoStageDone, 0, 0)) return stopped();

  // Sound stage: one step per GSM block.
  std::optional<ScratchFile> soundFile;
  bool haveSound = false;
  if (withSound) {
    ScratchFile& sound = soundFile.emplace(target, "sound");
    if (!sound.ok()) return Status::failure("cannot write beside the target");
    const std::vector<int16_t>& samples = reader.sound();
    // Blocks are rounded up: one sample more than a whole block makes one extra block, holding
    // that sample and silence.
    const size_t blocks = (samples.size() + gsm610::kBlockSamples - 1) / gsm610::kBlockSamples;
    const size_t dataBytes = blocks * gsm610::kBlockBytes;
    // The byte count is bounded before being narrowed to 32 bits for the WAV header.
    if (dataBytes > INT32_MAX) return Status::failure("the sound is too long");
    const uint32_t soundSteps = uint32_t(std::max<size_t>(1, blocks));
    if (!send(window, kSoundStageStart, 0, intptr_t(soundSteps))) return stopped();
    gsm610::Gsm610Encoder gsm;
    if (!gsm.valid()) return Status::failure("the GSM encoder cannot start");
    // The header can be written first because the data size is known from the block count before
    // encoding.
    if (!sound.write(
            gsm610::Gsm610Wav::header(AviMediaReader::kSoundRate, uint32_t(dataBytes)).data(),
            gsm610::Gsm610Wav::kHeaderBytes))
      return Status::failure("cannot write the sound data");
    int16_t last[gsm610::kBlockSamples];
    uint8_t block[gsm610::kBlockBytes];
    for (size_t i = 0; i < blocks; ++i) {
      const size_t first = i * gsm610::kBlockSamples;
      const size_t count = std::min<size_t>(gsm610::kBlockSamples, samples.size() - first);
      const int16_t* in = samples.data() + first;
      if (count < gsm610::kBlockSamples) {  // the last block, padded with silence
        // copy_n returns the end of the copied samples, and the rest of the block is zeroed.
        std::fill(std::copy_n(in, count, last), std::end(last), int16_t(0));
        in = last;
      }
      if (!gsm.encodeBlock(in, block) || !sound.write(block, sizeof block))
        return Status::failure("cannot write the sound data");
      if (!send(window, kSoundProgress, uintptr_t(i), 0)) return stopped();
    }
    if (!sound.close()) return Status::failure("cannot write the sound data");
    // With no samples there are no blocks, so the message is assembled without sound and the empty
    // scratch file is removed on exit.
    haveSound = blocks > 0;
    if (!send(window, kSoundStageDone, 0, 0)) return stopped();
  }

  // The message is assembled under a name of its own and renamed into place when whole.
  ScratchFile part(target, "part");
  // The file is created only to reserve a unique name beside the target and is closed at once so
  // the assembler can write to that path.
  if (!part.ok() || !part.close()) return Status::failure("cannot write beside the target");
  int headerOffset = 0;
  messagefile::MakeResult made =
      messagefile::MakeMessage(stubPath_, QString::fromStdString(video.path()),
                               haveSound ? QString::fromStdString(soundFile->path()) : QString(),
                               QString::fromStdString(part.path()), uint16_t(size.width),
                               uint16_t(size.height), headerOffset);
  // On failure the part file is removed by its destructor, and the assembler's text is preferred
  // to the generic one.
  if (!made.ok())
    return Status::failure(made.error().text.isEmpty() ? QString("cannot assemble the message")
                                                       : made.error().text);
  // The message runs as a program, as the stub does.
  std::error_code ec;
  // The message takes the stub's permission bits, so it is executable like the stub.
  fs::permissions(part.path(),
                  fs::status(QFile::encodeName(stubPath_).toStdString(), ec).permissions(), ec);
  // Only here does the message appear under the target name, already whole.
  fs::rename(part.path(), target, ec);
  if (ec)
    return Status::failure(
        QString("cannot write the target: %1").arg(QString::fromStdString(ec.message())));
  // Kept so the destructor does not remove a path that now names nothing, or later something else.
  part.keep();
  return Status::success();
}

}  // namespace ovavicvt
