// The media player on the built-in sound card and a manual clock: which operation notifies
// what, lengths and positions of sox-made WAVs and ffmpeg-made AVIs against ffprobe, a pause
// that holds the position and the sound, the AVI's pictures on the display against ffmpeg's own
// decoding, refused files, and a bounded real-clock stress of the operations.
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "platform/DrawDibCanvas.h"
#include "platform/ManualClock.h"
#include "player/media/TMediaPlayer.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace player {
namespace {

using Mode = TMediaPlayer::TMPModes;
using Value = TMediaPlayer::TMPNotifyValues;

// Every scratch file goes under the fixture directory with a "media_" prefix, so a repeated name
// overwrites the same file; PcmWav, for one, rebuilds pcm11025.wav on each call.
std::string Scratch(const std::string& name) { return avitest::scratchDir() + "/media_" + name; }

// A WAV made by sox from a 440 Hz tone ("" when sox failed).
std::string SoxWav(const std::string& name, const std::vector<std::string>& format,
                   double seconds) {
  const std::string path = Scratch(name);
  // The "-n" input makes sox generate the tone from its synth effect instead of reading a file;
  // the format options come before the output path, so they describe the output.
  std::vector<std::string> argv = {"sox", "-n"};
  argv.insert(argv.end(), format.begin(), format.end());
  argv.insert(argv.end(), {path, "synth", std::to_string(seconds), "sine", "440"});
  // A failed tool run gives an empty path, which every caller checks with ASSERT_FALSE(empty())
  // before using it.
  return corvana::test::runTool(argv).ok() ? path : std::string();
}

// One second of 16-bit mono at 11025 Hz is 11025 samples, the count
// SoundPlaysOnceThroughTheDeviceAtItsRate expects the card to record.
std::string PcmWav() { return SoxWav("pcm11025.wav", {"-r", "11025", "-c", "1", "-b", "16"}, 1.0); }

// ffprobe's duration of the file, ms: the longer of the container's duration and the end of
// its last packet (a stream the header does not time still counts). -1 when it cannot tell.
double ProbeMs(const std::string& path) {
  // Runs ffprobe with the given -show_entries and splits its output into lines; csv=p=0 leaves
  // only the values, comma-separated. A failed run gives no lines.
  auto lines = [&](const std::vector<std::string>& entries) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), entries.begin(), entries.end());
    argv.insert(argv.end(), {"-of", "csv=p=0", path});
    std::vector<std::string> result;
    const corvana::test::ToolRun probe = corvana::test::runTool(argv);
    if (!probe.ok()) return result;
    std::string line;
    // Only newline-terminated lines are kept; any text after the last newline stays in `line` and
    // is dropped.
    for (char c : probe.out) {
      if (c == '\n')
        result.push_back(std::exchange(line, std::string()));
      else
        line += c;
    }
    return result;
  };
  const auto format = lines({"-show_entries", "format=duration"});
  // No format line is reported as -1, so the caller's ASSERT_GT(probed, 0) fails for that file.
  if (format.empty()) return -1;
  double seconds = std::atof(format[0].c_str());
  // Each packet line is "pts,duration". atof on the whole line stops at the comma and reads the
  // pts, and the text after the comma is the duration. For example, "1.9,0.1" raises a container
  // duration of 1.95 s to 2.0 s.
  for (const std::string& packet : lines({"-show_entries", "packet=pts_time,duration_time"})) {
    const size_t comma = packet.find(',');
    // Lines without a comma are skipped.
    if (comma == std::string::npos) continue;
    seconds = std::max(seconds, std::atof(packet.c_str()) + std::atof(packet.c_str() + comma + 1));
  }
  // Seconds to milliseconds, the unit the tests compare against Length() with a 2 ms tolerance.
  return seconds * 1000.0;
}

// The player on a manual clock and the built-in card on the same clock.
class Rig {
 public:
  // The card runs on the rig's own manual clock, so its sound advances only when Step moves that
  // clock. It is installed before the player is created and removed only after ~Rig destroys the
  // player.
  explicit Rig(waveio::VirtualSoundCard::Options options = {}) : card(clock, options) {
    waveio::setSoundCard(&card);
    player = std::make_unique<TMediaPlayer>(nullptr, clock);
    // Every notification must come from this player and on the application's thread; the value and
    // the mode at that moment are recorded, in order, for comparison with a case's expected list.
    player->OnNotify = [this](QObject* sender) {
      EXPECT_EQ(sender, player.get());
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
      notes.push_back({player->NotifyValue(), player->Mode()});
    };
  }
  ~Rig() {
    // The player goes first, so a player still playing shuts down while its card is still
    // installed.
    player.reset();
    waveio::setSoundCard(nullptr);
  }

  bool Open(const std::string& path) {
    player->SetFileName(QString::fromStdString(path));
    return player->Open();
  }
  // Moves the clock `ms` milliseconds in small steps, letting the card play each.
  void Step(uint32_t ms) {
    // Advances in kStepMs steps, the last one shorter when ms is not a multiple: Step(12) advances
    // 5, 5, then 2. After each advance the card settles the elapsed time and posted events are
    // delivered, so a notification lands in the step that caused it.
    for (uint32_t done = 0; done < ms; done += kStepMs) {
      clock.advance(std::min(kStepMs, ms - done));
      card.settle();
      QCoreApplication::sendPostedEvents();
    }
  }
  // Steps until the player stops playing; the milliseconds it took (limit: 20 s).
  uint32_t RunToEnd() {
    uint32_t ms = 0;
    // The 20000 ms cap keeps a player that never stops from hanging the test; the result is always
    // a multiple of kStepMs.
    while (player->Mode() == Mode::mpPlaying && ms < 20000) {
      Step(kStepMs);
      ms += kStepMs;
    }
    return ms;
  }

  struct Note {
    Value value;
    Mode mode;  // the player's mode when it notified
    // The defaulted comparison checks value and mode, which EXPECT_EQ on vectors of notes needs.
    bool operator==(const Note&) const = default;
  };

  // The 60 ms tolerance in the position checks covers one of these steps plus the 50 ms device
  // buffer.
  static constexpr uint32_t kStepMs = 5;
  platform::ManualClock clock{1000};
  // Declared after `clock`, so the clock is fully built when the card's constructor receives it;
  // reordering these members would hand the card an unconstructed clock.
  waveio::VirtualSoundCard card;
  std::unique_ptr<TMediaPlayer> player;
  std::vector<Note> notes;
};

// Lets gtest print a Note in a failed comparison, with both enums shown as integers.
void PrintTo(const Rig::Note& note, std::ostream* os) {
  *os << "{value " << int(note.value) << ", mode " << int(note.mode) << "}";
}

// ---- notifications ------------------------------------------------------------------------------

enum class Op {
  Play,
  // Each "Armed" operation calls SetNotify(true) right before the call, asking for one
  // notification about that operation.
  PlayArmed,
  Pause,
  PauseArmed,
  Stop,
  StopArmed,
  Close,
  CloseArmed,
  // Step300 moves the clock 300 ms; RunToEnd steps until the player leaves mpPlaying and expects
  // that to take under 2 s of the one-second file.
  Step300,
  RunToEnd
};

// Each case runs `ops` on a freshly opened player, and the notes taken must equal `expected` in
// order.
struct NotifyCase {
  const char* name;
  std::vector<Op> ops;
  std::vector<Rig::Note> expected;
};

TEST(MediaPlayerNotify, EachOperationNotifiesAsArmed) {
  const std::string wav = PcmWav();
  ASSERT_FALSE(wav.empty());
  // In "an armed resume notifies at the end", the pause aborts the first armed play and is seen
  // paused; the resume takes a new arm and reports success once the file ends, seen stopped.
  const NotifyCase cases[] = {
      {"a play notifies at its end",
       {Op::PlayArmed, Op::RunToEnd},
       {{Value::nvSuccessful, Mode::mpStopped}}},
      {"an unarmed play says nothing", {Op::Play, Op::RunToEnd}, {}},
      {"stop cuts the play",
       {Op::PlayArmed, Op::Step300, Op::Stop},
       {{Value::nvAborted, Mode::mpStopped}}},
      {"an armed stop supersedes it",
       {Op::PlayArmed, Op::Step300, Op::StopArmed},
       {{Value::nvSuperseded, Mode::mpStopped}}},
      {"pause cuts the play, seen paused",
       {Op::PlayArmed, Op::Step300, Op::Pause},
       {{Value::nvAborted, Mode::mpPaused}}},
      {"an armed resume notifies at the end",
       {Op::PlayArmed, Op::Pause, Op::PlayArmed, Op::RunToEnd},
       {{Value::nvAborted, Mode::mpPaused}, {Value::nvSuccessful, Mode::mpStopped}}},
      {"pause as resume takes the armed notification",
       {Op::PlayArmed, Op::Step300, Op::Pause, Op::PauseArmed, Op::RunToEnd},
       {{Value::nvAborted, Mode::mpPaused}, {Value::nvSuccessful, Mode::mpStopped}}},
      {"an unarmed resume ends silently",
       {Op::PlayArmed, Op::Pause, Op::Play, Op::RunToEnd},
       {{Value::nvAborted, Mode::mpPaused}}},
      {"close cuts the play",
       {Op::PlayArmed, Op::Step300, Op::Close},
       {{Value::nvAborted, Mode::mpNotReady}}},
      {"an armed close supersedes it",
       {Op::PlayArmed, Op::CloseArmed},
       {{Value::nvSuperseded, Mode::mpNotReady}}},
      {"a second armed play supersedes the first",
       {Op::PlayArmed, Op::Step300, Op::PlayArmed, Op::RunToEnd},
       {{Value::nvSuperseded, Mode::mpPlaying}, {Value::nvSuccessful, Mode::mpStopped}}},
      {"an armed stop with nothing playing",
       {Op::StopArmed},
       {{Value::nvSuccessful, Mode::mpStopped}}},
      {"an armed pause of an unarmed play",
       {Op::Play, Op::Step300, Op::PauseArmed},
       {{Value::nvSuccessful, Mode::mpPaused}}},
      {"notify is for one operation only",
       {Op::StopArmed, Op::Play, Op::Step300, Op::Stop},
       {{Value::nvSuccessful, Mode::mpStopped}}},
      {"an armed stop of a paused player",
       {Op::PlayArmed, Op::Pause, Op::StopArmed},
       {{Value::nvAborted, Mode::mpPaused}, {Value::nvSuccessful, Mode::mpStopped}}},
  };
  // A new rig per case, so neither notes nor an unspent arm carry over between cases.
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ASSERT_TRUE(rig.Open(wav));
    for (Op op : c.ops) {
      TMediaPlayer& p = *rig.player;
      switch (op) {
        case Op::Play:
          p.Play();
          break;
        case Op::PlayArmed:
          p.SetNotify(true);
          p.Play();
          break;
        case Op::Pause:
          p.Pause();
          break;
        case Op::PauseArmed:
          p.SetNotify(true);
          p.Pause();
          break;
        case Op::Stop:
          p.Stop();
          break;
        case Op::StopArmed:
          p.SetNotify(true);
          p.Stop();
          break;
        case Op::Close:
          p.Close();
          break;
        case Op::CloseArmed:
          p.SetNotify(true);
          p.Close();
          break;
        case Op::Step300:
          rig.Step(300);
          break;
        case Op::RunToEnd:
          EXPECT_LT(rig.RunToEnd(), 2000u);
          break;
      }
      // Notify() reads false after every operation, clock steps included: the arm is spent by the
      // call it preceded.
      EXPECT_FALSE(p.Notify()) << "an operation takes the armed notification";
    }
    EXPECT_EQ(rig.notes, c.expected);
  }
}

// ---- lengths and positions ---------------------------------------------------------------------

struct FileCase {
  const char* name;
  std::string path;
  bool sound;
  bool video;
};

// videoSeconds defaults to 0; only the last entry sets it below `seconds`, giving sound that
// outlasts the pictures.
std::vector<FileCase> MediaFiles() {
  auto avi = [](const char* codec, int w, int h, int fps, double seconds, int rate, int channels,
                double videoSeconds = 0) {
    avitest::AviRecipe r;
    r.codec = codec;
    r.width = w;
    r.height = h;
    r.fps = fps;
    r.seconds = seconds;
    r.sampleRate = rate;
    r.channels = channels;
    r.videoSeconds = videoSeconds;
    return avitest::makeAvi(r);
  };
  // Each entry pairs a file with whether the player must report sound and video. A failed tool
  // leaves the path empty, and the ASSERT in the timing test then ends the whole test at that
  // entry.
  return {
      {"PCM 16-bit mono 11025 Hz",
       SoxWav("pcm16m.wav", {"-r", "11025", "-c", "1", "-b", "16"}, 2.5), true, false},
      {"PCM 16-bit stereo 44100 Hz",
       SoxWav("pcm16s.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 1.3), true, false},
      {"PCM 8-bit mono 8000 Hz", SoxWav("pcm8.wav", {"-r", "8000", "-c", "1", "-b", "8"}, 1.7),
       true, false},
      {"GSM 6.10 8000 Hz",
       SoxWav("gsm8000.wav", {"-r", "8000", "-c", "1", "-e", "gsm-full-rate"}, 2.0), true, false},
      {"GSM 6.10 11025 Hz",
       SoxWav("gsm11025.wav", {"-r", "11025", "-c", "1", "-e", "gsm-full-rate"}, 1.2), true, false},
      {"AVI 176x144 without sound", avi("mjpeg", 176, 144, 15, 2.0, 0, 1), false, true},
      {"AVI 320x240 with 22050 Hz sound", avi("mpeg4", 320, 240, 10, 1.5, 22050, 1), true, true},
      {"AVI with stereo sound longer than its pictures",
       avi("mjpeg", 160, 120, 15, 2.0, 11025, 2, 1.0), true, true},
  };
}

TEST(MediaPlayerTiming, LengthAndPositionFollowTheFile) {
  for (const FileCase& c : MediaFiles()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.path.empty());
    // The reference length comes from ffprobe, independently of the player's own parsing.
    const double probed = ProbeMs(c.path);
    ASSERT_GT(probed, 0);
    Rig rig;
    ASSERT_TRUE(rig.Open(c.path)) << rig.player->Error().toStdString();
    TMediaPlayer& p = *rig.player;
    EXPECT_EQ(p.Mode(), Mode::mpStopped);
    EXPECT_EQ(p.HasSound(), c.sound);
    EXPECT_EQ(p.HasVideo(), c.video);
    EXPECT_NEAR(p.Length(), probed, 2.0);
    EXPECT_EQ(p.Position(), 0);

    p.SetNotify(true);
    p.Play();
    EXPECT_EQ(p.TimedBySound(), c.sound);
    // Half the length, rounded down to a multiple of kStepMs so Step covers it exactly: a 1237 ms
    // length gives 618, then 615.
    const uint32_t half = uint32_t(p.Length() / 2) / Rig::kStepMs * Rig::kStepMs;
    rig.Step(half);
    EXPECT_EQ(p.Mode(), Mode::mpPlaying);
    // The sound clock is exact to the buffer the device plays (50 ms) and the steps.
    EXPECT_NEAR(p.Position(), half, 60.0);
    const uint32_t rest = rig.RunToEnd();
    // The steps taken before and after the midpoint must add up to the length within the same
    // tolerance.
    EXPECT_NEAR(half + rest, p.Length(), 60.0);
    EXPECT_EQ(p.Mode(), Mode::mpStopped);
    // At the end the position sits exactly on Length, not just near it.
    EXPECT_EQ(p.Position(), p.Length());
    EXPECT_EQ(rig.notes, (std::vector<Rig::Note>{{Value::nvSuccessful, Mode::mpStopped}}));

    // Played again from the start after the end.
    p.Play();
    rig.Step(100);
    EXPECT_NEAR(p.Position(), 100, 60.0);
    p.Stop();
  }
}

TEST(MediaPlayerTiming, SoundPlaysOnceThroughTheDeviceAtItsRate) {
  const std::string wav = PcmWav();
  ASSERT_FALSE(wav.empty());
  Rig rig;
  // With recording on, the card keeps every sample the device plays, so a count checks that
  // nothing is dropped or repeated.
  rig.card.setRecordOutput(true);
  ASSERT_TRUE(rig.Open(wav));
  rig.player->Play();
  rig.RunToEnd();
  // 1 s at 11025 Hz, every sample once.
  EXPECT_EQ(rig.card.recordedOutput().size(), 11025u);
}

TEST(MediaPlayerTiming, PauseHoldsPositionAndSound) {
  const std::string wav = SoxWav("pause.wav", {"-r", "11025", "-c", "1", "-b", "16"}, 3.0);
  ASSERT_FALSE(wav.empty());
  Rig rig;
  rig.card.setRecordOutput(true);
  ASSERT_TRUE(rig.Open(wav));
  TMediaPlayer& p = *rig.player;
  p.Play();
  rig.Step(700);
  p.Pause();
  EXPECT_EQ(p.Mode(), Mode::mpPaused);
  // Pause keeps the position the sound clock had reached, near the 700 ms played.
  const int held = p.Position();
  EXPECT_NEAR(held, 700, 60.0);
  const size_t played = rig.card.recordedOutput().size();
  // Ten seconds, longer than the whole 3 s file: while paused, neither the position nor the
  // recorded output may move.
  rig.Step(10000);
  EXPECT_EQ(p.Position(), held);
  EXPECT_EQ(rig.card.recordedOutput().size(), played);
  p.Pause();  // resumes
  EXPECT_EQ(p.Mode(), Mode::mpPlaying);
  rig.Step(500);
  EXPECT_NEAR(p.Position(), held + 500, 60.0);
  // 500 ms at 11025 Hz is 5512 samples; the check asks only for more than 4410, leaving room for
  // buffering.
  EXPECT_GT(rig.card.recordedOutput().size(), played + 11025 * 4 / 10);
  // A new position while paused is kept, and playing goes on from it.
  p.Pause();
  // A position set while paused changes the position without leaving the paused mode.
  p.SetPosition(2500);
  EXPECT_EQ(p.Mode(), Mode::mpPaused);
  EXPECT_EQ(p.Position(), 2500);
  p.Play();
  rig.Step(200);
  EXPECT_NEAR(p.Position(), 2700, 60.0);
  // From about 2700 ms of 3000, about 300 ms remain, so more than 200 ms of stepping shows
  // playback resumed from the new position rather than ending there.
  EXPECT_GT(rig.RunToEnd(), 200u);
}

TEST(MediaPlayerTiming, WithoutASoundDeviceTheClockTimesThePlayback) {
  const std::string wav = PcmWav();
  avitest::AviRecipe recipe;
  recipe.codec = "mjpeg";
  recipe.seconds = 1.0;
  recipe.sampleRate = 11025;
  const std::string avi = avitest::makeAvi(recipe);
  for (const std::string& file : {wav, avi}) {
    SCOPED_TRACE(file);
    ASSERT_FALSE(file.empty());
    waveio::VirtualSoundCard::Options none;
    // With no output device, the file still reports sound, but playback falls back to the clock
    // and leaves an error text.
    none.outputDevices = 0;
    Rig rig(none);
    ASSERT_TRUE(rig.Open(file));
    EXPECT_TRUE(rig.player->HasSound());
    rig.player->SetNotify(true);
    rig.player->Play();
    EXPECT_FALSE(rig.player->TimedBySound());
    EXPECT_FALSE(rig.player->Error().isEmpty());
    rig.Step(500);
    // A tighter tolerance than with sound: no device buffer stands between the clock and the
    // position.
    EXPECT_NEAR(rig.player->Position(), 500, 10.0);
    EXPECT_NEAR(rig.RunToEnd(), 500, 15.0);
    EXPECT_EQ(rig.notes, (std::vector<Rig::Note>{{Value::nvSuccessful, Mode::mpStopped}}));
  }
}

// ---- pictures ----------------------------------------------------------------------------------

// Frame `n` of the file as ffmpeg decodes it.
QImage FfmpegFrame(const std::string& avi, int n) {
  // select=eq(n\,N) keeps only frame index N, the backslash escaping the comma in the filter
  // syntax; -frames:v 1 writes that single picture.
  const std::string png = Scratch("frame" + std::to_string(n) + ".png");
  if (!corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", avi, "-vf",
                               "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", png})
           .ok())
    return {};
  // RGB888 gives three bytes per pixel with no padding per pixel, so Difference can compare bytes
  // directly.
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888);
}

// Mean absolute difference per channel between the region of `shown` at (0, 0) and `frame`.
double Difference(const QImage& shown, const QImage& frame) {
  const QImage a = shown.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  // Only the frame's rows and first width*3 bytes are compared, so `shown` must be at least as
  // large as the frame; the 352x288 display holds the 320x240 picture.
  for (int y = 0; y < frame.height(); ++y) {
    const uint8_t* p = a.constScanLine(y);
    const uint8_t* q = frame.constScanLine(y);
    for (int x = 0; x < frame.width() * 3; ++x) sum += std::abs(int(p[x]) - int(q[x]));
  }
  // The sum is divided by the number of bytes compared, giving a mean difference per channel on a
  // 0..255 scale.
  return sum / (frame.width() * frame.height() * 3.0);
}

TEST(MediaPlayerPictures, TheDisplayShowsTheFramesFfmpegDecodes) {
  avitest::AviRecipe recipe;
  recipe.codec = "mpeg4";
  recipe.width = 320;
  recipe.height = 240;
  recipe.fps = 10;
  recipe.seconds = 3.0;
  recipe.sampleRate = 11025;
  const std::string avi = avitest::makeAvi(recipe);
  ASSERT_FALSE(avi.empty());

  Rig rig;
  QWidget display;
  display.resize(352, 288);
  // The display is set before Open, so the canvas exists when the cases read it.
  rig.player->SetDisplay(&display);
  ASSERT_TRUE(rig.Open(avi));
  EXPECT_EQ(rig.player->VideoSize(), QSize(320, 240));
  struct Case {
    const char* name;
    int frame;  // the frame due, 10 per second
    std::function<void(Rig&)> go;
  } cases[] = {
      {"a position forward", 12, [](Rig& r) { r.player->SetPosition(1200); }},
      {"a position back", 3, [](Rig& r) { r.player->SetPosition(300); }},
      {"the start when playing", 0,
       [](Rig& r) {
         r.player->SetPosition(0);
         r.player->Play();
       }},
      {"played on the sound clock", 21,
       [](Rig& r) {
         // The cases run in order on one rig: the previous case left the player playing from 0, so
         // 2120 ms on the sound clock puts frame 21 due at 10 frames per second.
         r.Step(2120);
         r.player->Pause();
       }},
      {"far ahead while paused", 27, [](Rig& r) { r.player->SetPosition(2750); }},
  };
  // Frame 17 is due in none of the cases; each shown picture must be more than 5 further from it
  // than from the wanted frame, so a near match cannot come from frames that all look alike.
  const QImage other = FfmpegFrame(avi, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.go(rig);
    const QImage wanted = FfmpegFrame(avi, c.frame);
    ASSERT_FALSE(wanted.isNull());
    const platform::DrawDibCanvas* canvas = platform::DrawDibCanvas::of(&display);
    ASSERT_NE(canvas, nullptr);
    const double near = Difference(canvas->contents(), wanted);
    EXPECT_LT(near, 3.0);
    EXPECT_GT(Difference(canvas->contents(), other), near + 5.0)
        << "the frames differ enough to tell";
  }
}

// ---- refused files -----------------------------------------------------------------------------

TEST(MediaPlayerOpen, FilesItCannotPlayAreRefused) {
  const std::string text = Scratch("notes.txt");
  avitest::writeAll(text, {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string truncated = Scratch("truncated.wav");
  std::vector<unsigned char> head = avitest::readAll(PcmWav());
  // The first 30 bytes of a valid WAV, cut off inside its header.
  head.resize(30);
  avitest::writeAll(truncated, head);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", Scratch("missing.avi")},
      {"text", text},
      {"24-bit WAV", SoxWav("pcm24.wav", {"-r", "44100", "-c", "2", "-b", "24"}, 0.5)},
      {"WAV cut in its header", truncated},
      {"sound only, not a WAV", SoxWav("sound.aiff", {"-r", "8000", "-c", "1"}, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Each case starts from a good file, so the failed Open must drop a loaded player back to
    // mpNotReady with a Length of 0.
    ASSERT_TRUE(rig.Open(PcmWav()));
    rig.player->SetNotify(true);
    EXPECT_FALSE(rig.Open(c.path));
    EXPECT_FALSE(rig.player->Error().isEmpty());
    EXPECT_EQ(rig.player->Mode(), Mode::mpNotReady);
    EXPECT_EQ(rig.player->Length(), 0);
    // The armed failing Open reports nvFailure exactly once.
    EXPECT_EQ(rig.notes, (std::vector<Rig::Note>{{Value::nvFailure, Mode::mpNotReady}}));
    rig.player->Play();  // nothing to play: nothing happens
    EXPECT_EQ(rig.player->Mode(), Mode::mpNotReady);
  }
}

// An AVI's whole sound is read through the runner the player is given, which may run it on
// another thread; the step tells how far it got, and the file opens as it does without a runner.
// A WAV needs no long step.
TEST(MediaPlayerOpen, AnAvisSoundIsReadThroughTheRunnerWithItsProgress) {
  avitest::AviRecipe recipe;
  recipe.codec = "mpeg4";
  recipe.seconds = 20;
  recipe.sampleRate = 11025;
  const std::string avi = avitest::makeAvi(recipe);
  ASSERT_FALSE(avi.empty());
  Rig plain;
  ASSERT_TRUE(plain.Open(avi));

  Rig rig;
  int runs = 0;
  std::thread::id stepThread;
  std::vector<double> reports;
  // The runner runs the step on a worker thread and joins it, so it returns only after the step
  // has finished; the progress reports arrive in the order the step makes them.
  rig.player->RunLongStep = [&](const TMediaPlayer::LongStep& step) {
    ++runs;
    std::thread worker([&] {
      stepThread = std::this_thread::get_id();
      step([&](double done) { reports.push_back(done); });
    });
    worker.join();
  };
  ASSERT_TRUE(rig.Open(avi)) << rig.player->Error().toStdString();
  // One call for the whole AVI open.
  EXPECT_EQ(runs, 1);
  EXPECT_NE(stepThread, std::this_thread::get_id());
  EXPECT_TRUE(rig.player->HasSound());
  // The runner must not change the result: the length matches the player opened without one.
  EXPECT_EQ(rig.player->Length(), plain.player->Length());
  ASSERT_GE(reports.size(), 2u);
  // Progress only rises, starts above 0 and ends between 0.8 and 1.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GT(reports.front(), 0.0);
  EXPECT_GT(reports.back(), 0.8);
  EXPECT_LE(reports.back(), 1.0);

  // A WAV opens without calling the runner, so the count stays at 1.
  ASSERT_TRUE(rig.Open(PcmWav()));
  EXPECT_EQ(runs, 1);
}

// ---- real clock --------------------------------------------------------------------------------

TEST(MediaPlayerRealClock, OperationsInAnyOrderKeepThePlayerWhole) {
  avitest::AviRecipe recipe;
  recipe.codec = "mjpeg";
  recipe.fps = 15;
  recipe.seconds = 1.0;
  recipe.sampleRate = 11025;
  const std::vector<std::string> files = {
      avitest::makeAvi(recipe), PcmWav(),
      SoxWav("gsm8000.wav", {"-r", "8000", "-c", "1", "-e", "gsm-full-rate"}, 2.0)};
  for (const std::string& f : files) ASSERT_FALSE(f.empty());
  QWidget display;
  display.resize(176, 144);
  // Built without a clock, unlike the rig's players, so playing threads run on real time beside
  // this loop.
  auto player = std::make_unique<TMediaPlayer>();
  player->SetDisplay(&display);
  int notes = 0;
  player->OnNotify = [&](QObject*) {
    ++notes;
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
  };
  // A fixed seed repeats the sequence of choices, though the timing between them still varies from
  // run to run.
  QRandomGenerator random(14);
  int operations = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end) {
    ++operations;
    // The notify arm is redrawn before every operation, so armed and unarmed calls mix.
    player->SetNotify(random.bounded(2) == 1);
    switch (random.bounded(7)) {
      case 0:
        player->SetFileName(QString::fromStdString(files[random.bounded(int(files.size()))]));
        EXPECT_TRUE(player->Open());
        break;
      case 1:
        player->Play();
        break;
      case 2:
        player->Pause();
        break;
      case 3:
        player->Stop();
        break;
      case 4:
        player->SetPosition(random.bounded(2500));
        break;
      case 5:
        player->Close();
        break;
      case 6:  // a fresh player dropped while it plays
        player->SetFileName(QString::fromStdString(files[0]));
        player->Open();
        player->Play();
        // The old player is destroyed while it is still playing.
        player = std::make_unique<TMediaPlayer>();
        player->SetDisplay(&display);
        // The replacement's handler only counts notifications; the thread check stays on the first
        // player's handler.
        player->OnNotify = [&](QObject*) { ++notes; };
        break;
    }
    // After any operation, open or closed, the position must stay within 0 and Length.
    EXPECT_GE(player->Position(), 0);
    EXPECT_LE(player->Position(), player->Length());
    // Pumps events for up to 40 ms, letting the player's threads race the next operation.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(random.bounded(40));
    while (std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Destroyed explicitly before the counts are checked, while the display it draws on still
  // exists.
  player.reset();
  EXPECT_GT(operations, 20);
  EXPECT_GT(notes, 0);
}

}  // namespace
}  // namespace player
