// Fuzzes the assembler's WAV reading: the input is the sound file (and, split at its first
// byte, the video data). Whatever it holds, the assembler either refuses it and leaves no
// target, or writes a message whose header and parts read back as written.
#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Write(const QString& path, const uint8_t* data, size_t size) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
             static_cast<qint64>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  static const QString stub = dir.filePath("stub.exe");
  static bool stubWritten = [] {
    std::vector<uint8_t> bytes(200, 0xAA);
    bytes[50] = 'V';
    bytes[51] = 'D';
    bytes[52] = 'I';
    bytes[53] = 'M';
    return Write(stub, bytes.data(), bytes.size());
  }();
  if (!stubWritten) std::abort();

  const size_t split = size > 0 ? data[0] % (size + 1) : 0;
  const QString video = dir.filePath("video.dat");
  const QString sound = dir.filePath("sound.wav");
  const QString target = dir.filePath("message.exe");
  if (!Write(video, data, split) || !Write(sound, data + split, size - split)) std::abort();

  int headerOffset = 0;
  const auto result = messagefile::MakeMessage(stub, video, sound, target, 176, 144, headerOffset);
  QFile out(target);
  if (!result) {
    if (out.exists()) std::abort();
    return 0;
  }
  if (!out.open(QIODevice::ReadOnly)) std::abort();
  const QByteArray bytes = out.readAll();
  const messagefile::MessageReader reader(std::span(
      reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
  const auto header = reader.header(static_cast<uint32_t>(headerOffset));
  if (!header || header.value().videoOffset != 200 || header.value().videoLength != split)
    std::abort();
  if (split > 0 && !reader.videoData(header.value())) std::abort();
  if (!reader.audioData(header.value())) std::abort();
  const auto block = reader.formatBlock(header.value());
  if (!block || !block.value().format || *block.value().format != messagefile::kGsmFormat)
    std::abort();
  QFile::remove(target);
  return 0;
}
