/*
 * Builds the benchmarks' message file from an H.263 stream made by ffmpeg and a GSM WAV made by
 * sox. The stream is cut at its picture start codes into records that each carry a length and a
 * time, and the sound is cut to whole 65-byte blocks. Both go behind a small stub and a header at
 * offset 68, followed by a length-prefixed format block. Helpers run outside programs and read
 * this process's resident sizes from /proc/self/status.
 */
#include "BenchMessage.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <vector>

#include "platform/LittleEndian.h"

namespace {

void Put16(QByteArray& b, qsizetype at, uint16_t v) {
  platform::PutLe16(reinterpret_cast<uint8_t*>(b.data() + at), v);
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) {
  platform::PutLe32(reinterpret_cast<uint8_t*>(b.data() + at), v);
}
QByteArray Le32(uint32_t v) {
  QByteArray b(4, '\0');
  Put32(b, 0, v);
  return b;
}

// Finds the first line starting with name, takes the first word after it and multiplies by 1024
// because the file gives kB; for example "VmRSS:   1234 kB" gives 1263616. Returns 0 when the file
// cannot be read or the field is absent.
uint64_t StatusField(const char* name) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name))
      return line.mid(static_cast<qsizetype>(qstrlen(name)))
                 .trimmed()
                 .split(' ')
                 .front()
                 .toULongLong() *
             1024;
  }
  return 0;
}

}  // namespace

int RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  // Both waits are unbounded. The result is -1 when the program could not start or did not finish,
  // and also when it crashed rather than exiting.
  if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) return -1;
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

uint64_t PeakResidentBytes() { return StatusField("VmHWM:"); }
uint64_t ResidentBytes() { return StatusField("VmRSS:"); }

void ResetPeakResident() {
  QFile refs("/proc/self/clear_refs");
  // On Linux, writing "5" to clear_refs sets the peak (VmHWM) back to the current resident size;
  // an open failure is ignored.
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

bool MakeBenchMessage(const QString& folder, int seconds, BenchMessage& out) {
  out.folder = folder;
  out.stream = folder + "/stream.h263";
  out.message = folder + "/message.exe";
  const QString duration = QString::number(seconds);
  if (RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=640x480:rate=15", "-t", duration, "-c:v", "h263p", "-q:v",
                            "11", "-f", "h263", out.stream}) != 0 ||
      RunProgram("sox", {"-n", "-r", "11025", "-c", "1", "-e", "gsm-full-rate",
                         folder + "/sound.wav", "synth", duration, "sine", "440"}) != 0) {
    std::fprintf(stderr, "ffmpeg or sox could not make the data\n");
    return false;
  }
  QFile streamFile(out.stream);
  QFile soundFile(folder + "/sound.wav");
  if (!streamFile.open(QIODevice::ReadOnly) || !soundFile.open(QIODevice::ReadOnly)) return false;
  const QByteArray stream = streamFile.readAll();
  const QByteArray wav = soundFile.readAll();
  // The pictures start at byte-aligned picture start codes.
  std::vector<qsizetype> starts;
  // A picture start code is two zero bytes followed by a byte whose top six bits are 100000, that
  // is 0x80 to 0x83; the bound i + 2 < size keeps the third byte inside the stream.
  for (qsizetype i = 0; i + 2 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 &&
        (static_cast<uint8_t>(stream[i + 2]) & 0xFC) == 0x80)
      starts.push_back(i);
  // The stream's end is added as a last start so that the final picture's length can be taken as a
  // difference like the others.
  starts.push_back(stream.size());
  QByteArray video;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const qsizetype length = starts[k + 1] - starts[k];
    // Each record is its length including the 8-byte prefix, then its time in ms at 15 pictures
    // per second with integer division (picture 7 gives 466), then the picture bytes.
    video += Le32(static_cast<uint32_t>(length + 8)) + Le32(static_cast<uint32_t>(k * 1000 / 15)) +
             stream.mid(starts[k], length);
  }
  // The count leaves out the end sentinel, so a stream without any start code gives 0 pictures and
  // empty video.
  out.pictures = static_cast<int>(starts.size() - 1);
  // The sound: the data chunk of sox's WAV, whole 65-byte blocks.
  const qsizetype data = wav.indexOf("data");
  if (data < 0) return false;
  // Skips the "data" tag and its 4-byte size; the truncation keeps whole 65-byte blocks, so 1000
  // bytes become 975.
  QByteArray audio = wav.mid(data + 8);
  audio.truncate(audio.size() / 65 * 65);
  QByteArray format(20, '\0');
  Put16(format, 0, 0x31);
  Put16(format, 2, 1);
  Put32(format, 4, 11025);
  Put32(format, 8, 2239);
  Put16(format, 12, 65);
  Put16(format, 16, 2);
  Put16(format, 18, 320);

  // 64 filler bytes, the "VDIM" marker and 64 zero bytes that hold the header, so the header
  // starts at 68, right after the marker, and the video starts at 132.
  QByteArray message(64, '\xAA');
  message += "VDIM";
  message += QByteArray(64, '\0');
  const uint32_t stub = static_cast<uint32_t>(message.size());
  out.headerOffset = 68;
  Put16(message, 68 + 0, 640);
  Put16(message, 68 + 2, 480);
  // Within the header, offset 8 holds the video's start and 32 its size, while 16 holds the
  // sound's start (directly after the video) and 40 its size.
  Put32(message, 68 + 8, stub);
  Put32(message, 68 + 32, static_cast<uint32_t>(video.size()));
  Put32(message, 68 + 16, stub + static_cast<uint32_t>(video.size()));
  Put32(message, 68 + 40, static_cast<uint32_t>(audio.size()));
  Put32(message, 68 + 56, 0x20200);
  // The format block goes last, after its 4-byte length of 20, and messageBytes is the size of the
  // whole file.
  message += video + audio + Le32(20) + format;
  QFile file(out.message);
  if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) return false;
  out.messageBytes = static_cast<uint64_t>(message.size());
  return true;
}
