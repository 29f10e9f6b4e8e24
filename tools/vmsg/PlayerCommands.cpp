#include "PlayerCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <vector>

#include "CommandFiles.h"
#include "messagefile/MessageCheck.h"
#include "ov263d/Ov263D.h"
#include "platform/DrawDib.h"
#include "player/old/MyPlayer.h"
#include "player/MessagePlayback.h"

namespace vmsg {
namespace {

// The message named on the command line, read whole; nothing (after one line on `err`) when it
// is not a regular file or cannot be read.
std::optional<QByteArray> readMessage(const char* command, const QString& path, std::FILE* err) {
  if (const QString problem = InputProblem(path); !problem.isEmpty()) {
    std::fprintf(err, "vmsg %s: %s: %s\n", command, qPrintable(path), qPrintable(problem));
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(err, "vmsg %s: cannot read %s\n", command, qPrintable(path));
    return std::nullopt;
  }
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    std::fprintf(err, "vmsg %s: cannot read %s\n", command, qPrintable(path));
    return std::nullopt;
  }
  return data;
}

std::span<const uint8_t> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())};
}

// Owns a decoder handle for one decoding run.
class Decoder {
 public:
  Decoder() : handle_(H263DecompressBegin(0)) {}
  ~Decoder() {
    if (handle_ != nullptr) H263DecompressEnd(handle_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  H263Handle handle() const { return handle_; }

 private:
  H263Handle handle_;
};

int frameCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  // vmsg frame FILE N -o OUT.bmp
  bool numberOk = false;
  const uint32_t index = arguments.size() == 5 ? arguments[2].toUInt(&numberOk) : 0;
  if (arguments.size() != 5 || !numberOk || arguments[3] != QLatin1String("-o")) {
    std::fputs("usage: vmsg frame FILE N -o OUT.bmp\n", err);
    return 2;
  }
  const std::optional<QByteArray> file = readMessage("frame", arguments[1], err);
  if (!file) return 1;
  if (const QString problem = OutputProblem(arguments[4], {arguments[1]}); !problem.isEmpty()) {
    std::fprintf(err, "vmsg frame: %s: %s\n", qPrintable(arguments[4]), qPrintable(problem));
    return 1;
  }
  QImage picture;
  const platform::Status decoded = DecodeMessagePicture(bytesOf(*file), index, picture);
  if (!decoded) {
    std::fprintf(err, "vmsg frame: %s\n", qPrintable(decoded.error()));
    return 1;
  }
  QByteArray bmp;
  QBuffer buffer(&bmp);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) {
    std::fprintf(err, "vmsg frame: picture %u cannot be written as BMP\n", index);
    return 1;
  }
  if (const QString problem = WriteOutputs({{arguments[4], bmp}}); !problem.isEmpty()) {
    std::fprintf(err, "vmsg frame: %s\n", qPrintable(problem));
    return 1;
  }
  std::fprintf(out, "%s: picture %u, %dx%d\n", qPrintable(arguments[4]), index, picture.width(),
               picture.height());
  return 0;
}

// The display class the older player shows a picture in: the smallest of the three classes
// that holds it, else the picture's own size (a class that accepts every picture).
QSize olderPlayerClass(int width, int height) {
  if (width <= 176 && height <= 144) return {176, 144};
  if (width <= 352 && height <= 288) return {352, 288};
  return {width, height};
}

// Plays the message with the older player and the wave player program beside vmsg, in a window
// of the class size: 0 when it played to its end, 1 with a reason when it cannot play.
int playWithWavePlayer(const QString& path, const QByteArray& file,
                       const messagefile::MessageSummary& summary, std::FILE* err) {
  if (summary.empty || summary.frameCount == 0) {
    std::fputs("vmsg play: the message has no pictures\n", err);
    return 1;
  }
  if (summary.audioBytes > 0) {
    const auto& format = summary.audioFormat;
    if (!format || format->formatTag != 0x31 || format->channels != 1 ||
        format->samplesPerSec != 11025) {
      std::fputs("vmsg play: the wave player plays only mono GSM 6.10 sound at 11025 Hz\n", err);
      return 1;
    }
  }
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const QSize size = olderPlayerClass(summary.header.width, summary.header.height);
  player::MyPlayer player;
  player.setWindowTitle(QFileInfo(path).fileName());
  player.setFixedSize(size);
  player.SetFormat(size.width(), size.height());
  const int read = player.AnalysisFile(file, static_cast<int>(summary.headerOffset));
  if (read != 1) {
    std::fprintf(err, "vmsg play: the older player cannot read the message (code %d)\n", read);
    return 1;
  }
  const int prepared = player.Init(&player);
  if (prepared != 0) {
    const char* reason = prepared == -1   ? "the wave player _wp.exe cannot be started beside vmsg"
                         : prepared == -2 ? "the message has no pictures the older player can read"
                                          : "the pictures cannot be drawn";
    std::fprintf(err, "vmsg play: %s\n", reason);
    return 1;
  }
  player.show();
  player.OnPlayEnd = [&application](QObject*) {
    QTimer::singleShot(0, &application, [&] { application.exit(0); });
  };
  if (!player.Play()) {
    std::fputs("vmsg play: the playback cannot start\n", err);
    return 1;
  }
  const int result = application.exec();
  player.CloseWave();
  return result;
}

int playCommand(const QStringList& arguments, std::FILE* err) {
  QStringList rest = arguments.mid(1);
  const bool wavePlayer = rest.removeAll(QStringLiteral("--wave-player")) > 0;
  if (rest.size() != 1) {
    std::fputs("usage: vmsg play [--wave-player] FILE\n", err);
    return 2;
  }
  const std::optional<QByteArray> file = readMessage("play", rest[0], err);
  if (!file) return 1;
  const auto check = messagefile::CheckMessage(bytesOf(*file));
  if (!check) {
    std::fprintf(err, "vmsg play: %s\n", check.error().error().toStdString().c_str());
    return 1;
  }
  if (wavePlayer) return playWithWavePlayer(rest[0], *file, check.value(), err);
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  return vextract::PlayAttachedMessage(rest[0], check->headerOffset);
}

}  // namespace

platform::Status DecodeMessagePicture(std::span<const uint8_t> file, uint32_t index,
                                      QImage& picture) {
  const auto check = messagefile::CheckMessage(file);
  if (!check) return check.error();
  if (index >= check->frameCount)
    return platform::Status::failure(
        QStringLiteral("the message has %1 pictures; there is no picture %2")
            .arg(check->frameCount)
            .arg(index));

  const messagefile::MessageReader reader(file);
  const auto video = reader.videoData(check->header);
  if (!video) return platform::Status::failure(QStringLiteral("the message has no video data"));
  std::vector<std::span<const uint8_t>> pictures;
  messagefile::FrameWalker walker = reader.frames(video.value(), check->header.version);
  while (pictures.size() <= index) {
    const auto record = walker.next();
    if (!record) break;
    pictures.push_back(record->picture());
  }
  if (pictures.size() <= index)
    return platform::Status::failure(QStringLiteral("picture %1 cannot be read").arg(index));

  Decoder decoder;
  if (decoder.handle() == nullptr)
    return platform::Status::failure(QStringLiteral("no picture decoder"));
  // Start at the nearest picture at or before `index` that needs no predecessor.
  uint32_t start = index;
  for (;; --start) {
    H263DecodeRecord probe;
    probe.mode = H263_MODE_NEEDS_PREVIOUS;
    probe.input = pictures[start].data();
    probe.inputLength = static_cast<uint32_t>(pictures[start].size());
    if (H263Decompress(decoder.handle(), &probe) != 0 && probe.needsPrevious == 0) break;
    if (start == 0) break;
  }
  H263DecodeRecord record;
  for (uint32_t i = start; i <= index; ++i) {
    record = H263DecodeRecord();
    record.mode = H263_MODE_DECODE;
    record.input = pictures[i].data();
    record.inputLength = static_cast<uint32_t>(pictures[i].size());
    if (H263Decompress(decoder.handle(), &record) == 0)
      return platform::Status::failure(QStringLiteral("picture %1 cannot be decoded").arg(i));
  }
  int width = 0, height = 0, rowBytes = 0;
  if (H263DecompressPictureSize(decoder.handle(), &width, &height, &rowBytes) == 0 ||
      record.output == nullptr)
    return platform::Status::failure(QStringLiteral("picture %1 cannot be decoded").arg(index));
  const platform::BitmapInfoHeader header = platform::BitmapInfoHeader::rgb24(width, height);
  picture =
      platform::DrawDib::toImage(header, record.output, static_cast<size_t>(rowBytes) * height)
          .convertToFormat(QImage::Format_RGB888);
  if (picture.isNull())
    return platform::Status::failure(QStringLiteral("picture %1 cannot be converted").arg(index));
  return platform::Status::success();
}

int RunFrame(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return frameCommand(arguments, out, err);
}

int RunPlay(const QStringList& arguments, std::FILE*, std::FILE* err) {
  return playCommand(arguments, err);
}

}  // namespace vmsg
