/*
 * Runs the frame and play commands and decodes single pictures of a message. Both commands read
 * the whole message through readMessage and check it with messagefile::CheckMessage. frame then
 * decodes one picture with DecodeMessagePicture and writes it as a BMP through WriteOutputs. play
 * hands the message to the current player, or with --wave-player to the older MyPlayer in a
 * fixed-size window. DecodeMessagePicture builds the player's frame table, marks its seek points
 * and decodes from the nearest seek point up to the picture asked for.
 */
#include "PlayerCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "CommandFiles.h"
#include "CommandOptions.h"
#include "messagefile/MessageCheck.h"
#include "outside/DecoderLibrary.h"
#include "platform/DrawDib.h"
#include "platform/SizeClass.h"
#include "player/old/MyPlayer.h"
#include "player/FrameDecoding.h"
#include "player/FrameTable.h"
#include "player/MessagePlayback.h"

namespace vmsg {
namespace {

// The message named on the command line, read whole; nothing (after one line on `err`) when it
// is not a regular file or cannot be read.
std::optional<QByteArray> readMessage(const char* command, const QString& path, std::FILE* err) {
  // A folder or device is refused here, before any open; a missing file passes this check and is
  // reported by the open below.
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
  // A read can stop early and still return data; the device's error state is what tells such a
  // read apart from a full one.
  if (file.error() != QFileDevice::NoError) {
    std::fprintf(err, "vmsg %s: cannot read %s\n", command, qPrintable(path));
    return std::nullopt;
  }
  return data;
}

std::span<const uint8_t> bytesOf(const QByteArray& data) {
  // A view over the array's bytes, valid only while that QByteArray lives unchanged.
  return {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())};
}

int frameCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  // vmsg frame FILE N -o OUT.bmp
  CommandOptions options({{"-o"}});
  const bool read = options.parse(arguments);
  const QStringList plain = options.plain();
  bool numberOk = false;
  // The index is parsed only when exactly FILE and N are given; non-numeric text leaves numberOk
  // false.
  const uint32_t index = plain.size() == 2 ? plain[1].toUInt(&numberOk) : 0;
  const QString target = options.value("-o");
  // Every usage fault, option problems included, gives the same one-line usage and exit 2.
  if (!read || plain.size() != 2 || !numberOk || target.isEmpty()) {
    std::fputs("usage: vmsg frame FILE N -o OUT.bmp\n", err);
    return 2;
  }
  const std::optional<QByteArray> file = readMessage("frame", plain[0], err);
  if (!file) return 1;
  // Checked after the input is read, so a bad input is reported first; passing the input means the
  // picture cannot overwrite its own message.
  if (const QString problem = OutputProblem(target, {plain[0]}); !problem.isEmpty()) {
    std::fprintf(err, "vmsg frame: %s: %s\n", qPrintable(target), qPrintable(problem));
    return 1;
  }
  QImage picture;
  const platform::Status decoded = DecodeMessagePicture(bytesOf(*file), index, picture);
  if (!decoded) {
    std::fprintf(err, "vmsg frame: %s\n", qPrintable(decoded.error()));
    return 1;
  }
  // The BMP is built in memory first, so WriteOutputs puts it in place only once it is whole.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) {
    std::fprintf(err, "vmsg frame: picture %u cannot be written as BMP\n", index);
    return 1;
  }
  if (const QString problem = WriteOutputs({{target, bmp}}); !problem.isEmpty()) {
    std::fprintf(err, "vmsg frame: %s\n", qPrintable(problem));
    return 1;
  }
  std::fprintf(out, "%s: picture %u, %dx%d\n", qPrintable(target), index, picture.width(),
               picture.height());
  return 0;
}

// The display class the older player shows a picture in: the smallest of the three classes
// that holds it, else the picture's own size (a class that accepts every picture).
QSize olderPlayerClass(int width, int height) {
  const platform::SizeClass holding =
      std::max(platform::ClassHoldingWidth(width), platform::ClassHoldingHeight(height));
  // std::max takes the later class in SizeClass order, so a picture that is wide for one class and
  // tall for another gets the class holding both. Vga gives the picture's own size.
  if (holding == platform::SizeClass::Vga) return {width, height};
  const platform::PictureSize display = platform::DisplaySizeOf(holding);
  return {display.width, display.height};
}

// Plays the message with the older player and the wave player program beside vmsg, in a window
// of the class size: 0 when it played to its end, 1 with a reason when it cannot play.
int playWithWavePlayer(const QString& path, const QByteArray& file,
                       const messagefile::MessageSummary& summary, std::FILE* err) {
  // These refusals come before any application or window is made.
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
  // QApplication keeps references to argc and argv for its whole life, so they are static rather
  // than locals.
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const QSize size = olderPlayerClass(summary.header.width, summary.header.height);
  player::MyPlayer player;
  player.setWindowTitle(QFileInfo(path).fileName());
  player.setFixedSize(size);
  player.SetFormat(size.width(), size.height());
  // AnalysisFile returns 1 when it has read the message; the header offset tells it where the
  // message starts in the file.
  const int read = player.AnalysisFile(file, static_cast<int>(summary.headerOffset));
  if (read != 1) {
    std::fprintf(err, "vmsg play: the older player cannot read the message (code %d)\n", read);
    return 1;
  }
  // Init's nonzero codes map to the reasons below, each exiting with 1 before the window is shown.
  const int prepared = player.Init(&player);
  if (prepared != 0) {
    const char* reason = prepared == -1   ? "the wave player _wp.exe cannot be started beside vmsg"
                         : prepared == -2 ? "the message has no pictures the older player can read"
                                          : "the pictures cannot be drawn";
    std::fprintf(err, "vmsg play: %s\n", reason);
    return 1;
  }
  player.show();
  // The exit is queued with a zero timer instead of being called inside the player's callback;
  // exec then returns 0.
  player.OnPlayEnd = [&application](QObject*) {
    QTimer::singleShot(0, &application, [&] { application.exit(0); });
  };
  if (!player.Play()) {
    std::fputs("vmsg play: the playback cannot start\n", err);
    return 1;
  }
  const int result = application.exec();
  // Runs once the event loop has returned, while the player and the application still exist.
  player.CloseWave();
  return result;
}

int playCommand(const QStringList& arguments, std::FILE* err) {
  // A switch, so "--wave-player=1" is refused as an unknown option.
  CommandOptions options({{"--wave-player", true}});
  const bool read = options.parse(arguments);
  const QStringList rest = options.plain();
  const bool wavePlayer = options.isSet("--wave-player");
  if (!read || rest.size() != 1) {
    std::fputs("usage: vmsg play [--wave-player] FILE\n", err);
    return 2;
  }
  const std::optional<QByteArray> file = readMessage("play", rest[0], err);
  if (!file) return 1;
  const auto check = messagefile::CheckMessage(bytesOf(*file));
  if (!check) {
    // The check's error holds a status whose own error() is the reason text.
    std::fprintf(err, "vmsg play: %s\n", check.error().error().toStdString().c_str());
    return 1;
  }
  if (wavePlayer) return playWithWavePlayer(rest[0], *file, check.value(), err);
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  // Only the header offset from the check is used here; the player gets the path, not the bytes
  // read above.
  return player::PlayAttachedMessage(rest[0], check->headerOffset);
}

}  // namespace

platform::Status DecodeMessagePicture(std::span<const uint8_t> file, uint32_t index,
                                      QImage& picture) {
  const auto check = messagefile::CheckMessage(file);
  if (!check) return check.error();
  // With 10 pictures, indexes 0 to 9 are accepted and 10 is refused with both numbers in the text.
  if (index >= check->frameCount)
    return platform::Status::failure(
        QStringLiteral("the message has %1 pictures; there is no picture %2")
            .arg(check->frameCount)
            .arg(index));

  const messagefile::MessageReader reader(file);
  const auto video = reader.videoData(check->header);
  if (!video) return platform::Status::failure(QStringLiteral("the message has no video data"));
  // The player's frame table and seek points, and its way of reaching a picture: decoding from
  // the nearest picture at or before it that needs no predecessor (the first picture when none).
  std::vector<player::VMFrame> frames =
      player::BuildFrameTable(video.value(), check->header.version);
  // The frame table may hold fewer entries than the header counts, so the index is checked again
  // against it.
  if (frames.size() <= index)
    return platform::Status::failure(QStringLiteral("picture %1 cannot be read").arg(index));

  const outside::DecoderHandle decoder = outside::BeginDecoder();
  if (decoder == nullptr) return platform::Status::failure(QStringLiteral("no picture decoder"));
  player::MarkSeekPoints(decoder.get(), frames);
  const int last = static_cast<int>(index);
  // A negative result from SeekPointAtOrBefore is clamped to the first picture. With seek points
  // at 0 and 5, picture 7 decodes pictures 5, 6 and 7.
  const int start = std::max(player::SeekPointAtOrBefore(frames, last), 0);
  H263DecodeRecord record;
  // DecodeRun gives the first picture that failed, or a negative value when all decoded;
  // record.output is checked below.
  if (const int failed = player::DecodeRun(decoder.get(), frames, start, last, record); failed >= 0)
    return platform::Status::failure(QStringLiteral("picture %1 cannot be decoded").arg(failed));
  int width = 0, height = 0, rowBytes = 0;
  // The decoder reports the size of its output. With rowBytes 528 and height 144, 76,032 bytes are
  // handed to toImage.
  if (H263DecompressPictureSize(decoder.get(), &width, &height, &rowBytes) == 0 ||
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

// The output stream is unused; play writes only to err.
int RunPlay(const QStringList& arguments, std::FILE*, std::FILE* err) {
  return playCommand(arguments, err);
}

}  // namespace vmsg
