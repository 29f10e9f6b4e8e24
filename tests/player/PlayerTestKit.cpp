/*
 * Builds player test input from two recorded data files and drives a VMPlayer against a stepped
 * clock and a virtual sound card. FfmpegPictures and SoxGsm read their files once and keep the
 * results. Records, CyclingRecords and GsmBytes assemble video record streams and GSM audio of any
 * length, and BuildMessage lays video, audio and an optional format block after a fixed stub,
 * writing their offsets and sizes into its header area. PlayRig installs its card as the global
 * sound card for its lifetime and counts the player's end and position callbacks. Step advances
 * the clock 1 ms at a time, and after each tick Deliver waits for the player's threads to go quiet
 * and runs posted events.
 */
#include "PlayerTestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <chrono>
#include <span>
#include <stdexcept>
#include <thread>

#include "messagefile/MessageReader.h"
#include "platform/LittleEndian.h"
#include "waveio/SoundSystem.h"

// This replaces any frameShown_ hook the player had and copies each FrameShown into the probe's
// own Shown.
void player::VMPlayerProbe::WatchFrames(VMPlayer& p, std::function<void(const Shown&)> watch) {
  p.frameShown_ = [watch = std::move(watch)](const VMPlayer::FrameShown& shown) {
    watch(Shown{shown.frame, shown.clockTime, shown.tick, shown.drawn});
  };
}

// A thread that does not exist counts as quiet.
bool player::VMPlayerProbe::Quiet(const VMPlayer& p) {
  if (p.DrawThread && !p.DrawThread->quiet()) return false;
  if (p.VideoThread && !p.VideoThread->quiet()) return false;
  return true;
}

namespace {

// A file that cannot be read throws instead of returning empty bytes.
Bytes ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  const QByteArray bytes = file.readAll();
  return Bytes(bytes.begin(), bytes.end());
}

QString DataFile(const char* name) { return QString(CORVANA_TEST_DATA) + "/message/" + name; }

using platform::AppendLe16;
using platform::AppendLe32;

}  // namespace

// The static local is initialised once, on first call. Each record of video.dat, read with 32-bit
// lengths, contributes its picture bytes.
const std::vector<Bytes>& FfmpegPictures() {
  static const std::vector<Bytes> pictures = [] {
    const Bytes video = ReadFile(DataFile("video.dat"));
    std::vector<Bytes> out;
    messagefile::FrameWalker walker(video, messagefile::FrameLengthWidth::Bits32);
    while (auto record = walker.next())
      out.emplace_back(record->picture().begin(), record->picture().end());
    return out;
  }();
  return pictures;
}

const Bytes& SoxGsm() {
  static const Bytes gsm = [] {
    const Bytes wav = ReadFile(DataFile("sound.wav"));
    // Everything after the first 48 bytes of sound.wav is kept as the GSM data.
    return Bytes(wav.begin() + 48, wav.end());
  }();
  return gsm;
}

// Each record is an 8-byte header followed by the picture. The header is either a 32-bit length
// and a 32-bit time, or a 16-bit length, a 16-bit 8 and a 32-bit time. The length counts the
// header: a 40-byte picture gets 48. times needs an entry for every picture.
Bytes Records(const std::vector<Bytes>& pictures, const std::vector<uint32_t>& times,
              bool longLengths) {
  Bytes out;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const uint32_t length = static_cast<uint32_t>(pictures[i].size() + 8);
    if (longLengths) {
      AppendLe32(out, length);
    } else {
      // In the short form a length above 65535 is cut to 16 bits.
      AppendLe16(out, static_cast<uint16_t>(length));
      AppendLe16(out, 8);
    }
    AppendLe32(out, times[i]);
    out.insert(out.end(), pictures[i].begin(), pictures[i].end());
  }
  return out;
}

Bytes CyclingRecords(int count, bool longLengths) {
  const auto& pictures = FfmpegPictures();
  std::vector<Bytes> chosen;
  std::vector<uint32_t> times;
  for (int i = 0; i < count; ++i) {
    // Pictures are reused in order once count exceeds their number. Times step 1000/15 ms: 0, 66,
    // 133, 200 for i = 0 to 3.
    chosen.push_back(pictures[static_cast<size_t>(i) % pictures.size()]);
    times.push_back(static_cast<uint32_t>(i * 1000 / 15));
  }
  return Records(chosen, times, longLengths);
}

// The GSM data is repeated until it covers the requested size, then cut to exactly that size; 0
// gives empty.
Bytes GsmBytes(size_t bytes) {
  const Bytes& gsm = SoxGsm();
  Bytes out;
  while (out.size() < bytes) out.insert(out.end(), gsm.begin(), gsm.end());
  out.resize(bytes);
  return out;
}

Bytes MessageParts::GsmFormatBlock() {
  Bytes out;
  // The values follow the wave-format field order: tag, channels, rate, bytes per second, block
  // align, bits, extra size 2, then the extra 320 samples per block. 11025 × 65 / 320 gives the
  // 2239 bytes per second.
  AppendLe16(out, 0x31);
  AppendLe16(out, 1);
  AppendLe32(out, 11025);
  AppendLe32(out, 2239);
  AppendLe16(out, 65);
  AppendLe16(out, 0);
  AppendLe16(out, 2);
  AppendLe16(out, 320);
  return out;
}

Bytes MessageParts::PcmFormatBlock(uint32_t rate, uint16_t bits, uint16_t channels) {
  Bytes out;
  // Block align is the bytes per sample frame: 2 channels of 16 bits give 4, so 8000 Hz gives
  // 32000 bytes per second. The two trailing zeros keep this block the same 20 bytes as the GSM
  // one.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  AppendLe16(out, 1);
  AppendLe16(out, channels);
  AppendLe32(out, rate);
  AppendLe32(out, rate * align);
  AppendLe16(out, align);
  AppendLe16(out, bits);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  return out;
}

// The value is written in place, so bytes must already extend past at + 2; Put32 needs at + 4.
void Put16(QByteArray& bytes, size_t at, uint16_t value) {
  platform::PutLe16(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
}

void Put32(QByteArray& bytes, size_t at, uint32_t value) {
  platform::PutLe32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
}

// The stub is 164 bytes, followed by video, audio and the optional format block. With 100 video
// and 50 audio bytes, the header gets video offset 164 and audio offset 264. An absent part gets
// offset 0.
QByteArray BuildMessage(const MessageParts& parts) {
  // Stub: 64 filler bytes, the marker, a 64-byte header area, 32 filler bytes.
  QByteArray out(64, '\xAA');
  out.append("VDIM");
  out.append(QByteArray(64, '\0'));
  out.append(QByteArray(32, '\x55'));
  const uint32_t stubSize = static_cast<uint32_t>(out.size());
  const uint32_t v = static_cast<uint32_t>(parts.video.size());
  const uint32_t a = static_cast<uint32_t>(parts.audio.size());
  out.append(reinterpret_cast<const char*>(parts.video.data()),
             static_cast<qsizetype>(parts.video.size()));
  out.append(reinterpret_cast<const char*>(parts.audio.data()),
             static_cast<qsizetype>(parts.audio.size()));
  // The format block, preceded by its 32-bit length, is written only when there is audio and the
  // parts ask for it.
  if (a > 0 && parts.writeFormatBlock) {
    Bytes f;
    AppendLe32(f, static_cast<uint32_t>(parts.formatBlock.size()));
    f.insert(f.end(), parts.formatBlock.begin(), parts.formatBlock.end());
    out.append(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
  }
  const size_t h = kHeaderOffset;
  Put16(out, h + 0, parts.width);
  Put16(out, h + 2, parts.height);
  Put32(out, h + 8, v > 0 ? stubSize : 0);
  Put32(out, h + 32, v);
  Put32(out, h + 16, a > 0 ? stubSize + v : 0);
  Put32(out, h + 40, a);
  Put32(out, h + 56, parts.version);
  return out;
}

// This busy-waits with yield and gives up after 20 s, returning false.
bool WaitQuiet(const VMPlayer& player) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!VMPlayerProbe::Quiet(player)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The card becomes the global sound card until the destructor clears it. Each callback counts
// itself and clears eventsOnUiThread for good if it ever runs off the main thread.
PlayRig::PlayRig(waveio::VirtualSoundCard::Options options) : card(clock, options) {
  waveio::setSoundCard(&card);
  user.install();
  player = std::make_unique<VMPlayer>(nullptr, clock);
  player->resize(176, 144);
  player->OnPlayEnd = [this](QObject*) {
    ++playEnds;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
      eventsOnUiThread = false;
  };
  player->OnUpdatePos = [this](QObject*) {
    ++updates;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
      eventsOnUiThread = false;
  };
}

// The player is destroyed and its posted events flushed before the global card is cleared.
PlayRig::~PlayRig() {
  player.reset();
  QCoreApplication::sendPostedEvents();
  waveio::setSoundCard(nullptr);
}

// Posted events can start new thread work, hence the second wait after delivering them.
void PlayRig::Deliver() {
  WaitQuiet(*player);
  card.settle();
  QCoreApplication::sendPostedEvents();
  WaitQuiet(*player);
}

// The clock moves one millisecond per step, with a full delivery after each, so no tick's work is
// skipped.
void PlayRig::Step(uint32_t ms) {
  for (uint32_t i = 0; i < ms; ++i) {
    clock.advance(1);
    Deliver();
  }
}

// Returns the number of milliseconds stepped: 0 if done already holds, limitMs if it never does.
uint32_t PlayRig::StepUntil(const std::function<bool()>& done, uint32_t limitMs) {
  uint32_t stepped = 0;
  while (!done() && stepped < limitMs) {
    Step(1);
    ++stepped;
  }
  return stepped;
}
