// The AVI converter on AVI files written by ffmpeg: the message it writes passes our message
// check, its pictures decode with ffmpeg's H.263 decoder at the message size, its frame times
// follow the AVI's timestamps, its sound has the AVI's length, and the progress messages come in
// their order. Failures leave no file behind.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "support/StderrCapture.h"
#include "gsm610/Gsm610.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageReader.h"
#include "ovavicvt/AviConvert.h"
#include "ovavicvt/AviConverter.h"
#include "ovavicvt/ConvertMessages.h"
#include "ovavicvt/MessageSize.h"
#include "platform/MessageWindow.h"

using avitest::AviRecipe;
namespace fs = std::filesystem;

namespace {

// The player stub the converter builds messages from, taken from the panel's build folder.
const std::string kStub = std::string(CORVANA_PANEL_DIR) + "/_VExtract.exe";

// The converter on the fixtures' paths.
platform::Status convertAvi(const std::string& stub, const std::string& source,
                            const std::string& target, int quality, platform::WindowHandle window) {
  // Builds a fresh converter for each call from the stub path and runs one conversion.
  return ovavicvt::AviConverter(QString::fromStdString(stub))
      .convert(QString::fromStdString(source), QString::fromStdString(target), quality, window);
}

// A window that notes every converter message it receives.
class RecordingWindow {
 public:
  // One received message with its two parameters.
  struct Entry {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
  };
  // Registers a recorder for every id from kVideoStageStart through kSoundStageDone, so only
  // messages with ids in that range are recorded.
  RecordingWindow() {
    for (uint32_t id = ovavicvt::kVideoStageStart; id <= ovavicvt::kSoundStageDone; ++id)
      window_.map().on(id, [this](platform::Message& m) {
        entries.push_back({m.msg, m.wParam, m.lParam});
      });
  }
  platform::WindowHandle handle() { return &window_; }
  std::vector<Entry> entries;

 private:
  platform::MessageWindow window_;
};

// ffprobe's "key=value" lines for the arguments.
std::map<std::string, std::string> probeValues(std::vector<std::string> args) {
  // Puts quiet ffprobe with plain key=value lines in front of the caller's options and input file.
  args.insert(args.begin(), {"ffprobe", "-v", "error", "-of", "default=noprint_wrappers=1"});
  std::map<std::string, std::string> values;
  const corvana::test::ToolRun probe = corvana::test::runTool(args);
  // An empty map when ffprobe fails; callers check for the keys they need.
  if (!probe.ok()) return values;
  std::istringstream in(probe.out);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    // A repeated key keeps its last value, and lines without = are skipped.
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// "30/1" as 30.0.
double fraction(const std::string& text) {
  auto slash = text.find('/');
  if (slash == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// Checks the progress messages: a whole video stage, then a whole sound stage exactly when the
// AVI has sound, nothing else.
void expectStages(const std::vector<RecordingWindow::Entry>& e, bool withSound, size_t pictures) {
  // i walks e across both stages, so the sound stage must follow the video stage directly with
  // nothing between.
  size_t i = 0;
  // A stage is its start message, whose lParam gives the step count, then progress messages whose
  // wParam stays below that count, never goes down and ends at steps - 1, then its done message.
  // There must be at least one progress message. An expectedSteps of 0 leaves the count unchecked.
  // With 15 steps the progress must end at 14.
  auto stage = [&](uint32_t start, uint32_t progress, uint32_t done, size_t expectedSteps) {
    ASSERT_LT(i, e.size());
    ASSERT_EQ(e[i].msg, start);
    intptr_t steps = e[i].lParam;
    ASSERT_GE(steps, 1);
    if (expectedSteps) {
      EXPECT_EQ(size_t(steps), expectedSteps);
    }
    ++i;
    uintptr_t last = 0;
    size_t count = 0;
    for (; i < e.size() && e[i].msg == progress; ++i, ++count) {
      EXPECT_LT(e[i].wParam, uintptr_t(steps));
      if (count) {
        EXPECT_GE(e[i].wParam, last);
      }
      last = e[i].wParam;
    }
    EXPECT_GT(count, 0u);
    EXPECT_EQ(last, uintptr_t(steps - 1));  // the bar ends full
    ASSERT_LT(i, e.size());
    EXPECT_EQ(e[i].msg, done);
    ++i;
  };
  stage(ovavicvt::kVideoStageStart, ovavicvt::kVideoProgress, ovavicvt::kVideoStageDone, pictures);
  if (withSound)
    stage(ovavicvt::kSoundStageStart, ovavicvt::kSoundProgress, ovavicvt::kSoundStageDone, 0);
  EXPECT_EQ(i, e.size()) << "messages after the last stage";
}

// An AVI recipe and the width and height the message must get.
struct Case {
  AviRecipe avi;
  int messageWidth;
  int messageHeight;
};

// Lets gtest print a case as its recipe name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.avi.name(); }

class ConvertFfmpegAvi : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertFfmpegAvi, WritesAMessageOfTheAvisPicturesTimesAndSound) {
  const Case& c = GetParam();
  // The sound encoder matters only when the recipe has sound; for a silent one the empty string is
  // skipped.
  for (const std::string& encoder :
       {c.avi.codec, c.avi.sampleRate ? c.avi.soundCodec : std::string()}) {
    if (!encoder.empty() && !avitest::haveEncoder(encoder))
      GTEST_SKIP() << "this ffmpeg has no " << encoder << " encoder to make the AVI with";
  }
  std::string avi = avitest::makeAvi(c.avi);
  ASSERT_FALSE(avi.empty());
  std::string target = avitest::scratchDir() + "/conv_" + c.avi.name() + ".exe";
  // A file left from an earlier run would make the exists check below prove nothing.
  fs::remove(target);

  RecordingWindow window;
  platform::Status status = convertAvi(kStub, avi, target, 70, window.handle());
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  ASSERT_TRUE(fs::exists(target));
  // The written message must be executable by its owner.
  EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Our message check accepts it.
  auto bytes = avitest::readAll(target);
  auto outcome = messagefile::CheckMessage(bytes);
  ASSERT_TRUE(outcome.ok()) << outcome.error().error().toStdString();
  const auto& summary = outcome.value();
  EXPECT_EQ(summary.header.width, c.messageWidth);
  EXPECT_EQ(summary.header.height, c.messageHeight);
  EXPECT_EQ(summary.header.version, messagefile::kVersionCurrent);

  // One picture per AVI picture, as many as ffprobe decodes, each at its time from the source's
  // start: the picture's place in the stream at ffprobe's frame rate. A codec that holds pictures
  // back to reorder them adds no time.
  auto video = probeValues({"-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,nb_frames,r_frame_rate,start_time", avi});
  auto source = probeValues({"-show_entries", "format=start_time", avi});
  ASSERT_TRUE(video.count("nb_read_frames") && video.count("nb_frames") &&
              video.count("r_frame_rate") && source.count("start_time"));
  // nb_read_frames is the count ffprobe decoded, and nb_frames the count the header announces. The
  // picture checks use the first, and the stage check at the end uses the second.
  const size_t aviPictures = std::stoul(video["nb_read_frames"]);
  const double frameSeconds = 1.0 / fraction(video["r_frame_rate"]);
  // Times count from the container's start, so a video stream that starts late shifts every
  // picture. At 15/1, picture k is expected at first + k * 66.7 ms, within 1 ms.
  const double firstSeconds = std::stod(video["start_time"]) - std::stod(source["start_time"]);
  ASSERT_GT(aviPictures, 0u);
  ASSERT_EQ(summary.frameCount, aviPictures);

  // Walks the message's frames, checking each time and gathering the H.263 pictures back to back.
  messagefile::MessageReader reader(bytes);
  auto header = reader.header(summary.headerOffset);
  ASSERT_TRUE(header.ok());
  auto videoData = reader.videoData(header.value());
  ASSERT_TRUE(videoData.ok());
  auto walker = reader.frames(videoData.value(), header.value().version);
  std::vector<uint8_t> h263;
  size_t k = 0;
  while (auto frame = walker.next()) {
    // A frame beyond the AVI's decoded count fails the test at once.
    ASSERT_LT(k, aviPictures);
    EXPECT_NEAR(double(frame->timeMs), (firstSeconds + double(k) * frameSeconds) * 1000.0, 1.0)
        << "picture " << k;
    auto picture = frame->picture();
    h263.insert(h263.end(), picture.begin(), picture.end());
    ++k;
  }
  // The walk must end cleanly, not on a read error.
  EXPECT_EQ(walker.error(), messagefile::ReadError::None);
  EXPECT_EQ(k, aviPictures);

  // ffmpeg's H.263 decoder reads every picture at the message size.
  std::string raw = target + ".h263";
  ASSERT_TRUE(avitest::writeAll(raw, h263));
  const corvana::test::ToolRun probed = corvana::test::runTool(
      {"ffprobe", "-v", "error", "-f", "h263", "-count_frames", "-show_entries",
       "stream=width,height,nb_read_frames", "-of", "csv=p=0", raw});
  ASSERT_TRUE(probed.ok()) << probed.err;
  // csv=p=0 prints width, height and frame count on one line, such as 176,144 and the picture
  // count.
  EXPECT_EQ(probed.out, std::to_string(c.messageWidth) + "," + std::to_string(c.messageHeight) +
                            "," + std::to_string(aviPictures) + "\n");
  // The first picture shows the AVI's first frame: its luma against ffmpeg's own scaling of that
  // frame to the message size.
  {
    std::string ours = raw + ".y", theirs = raw + ".ref.y";
    std::string size = std::to_string(c.messageWidth) + ":" + std::to_string(c.messageHeight);
    ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                        "h263", "-i", raw, "-frames:v", "1", "-f", "rawvideo",
                                        "-pix_fmt", "yuv420p", ours})
                    .ok());
    ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", avi,
                                        "-frames:v", "1", "-vf", "scale=" + size, "-f", "rawvideo",
                                        "-pix_fmt", "yuv420p", theirs})
                    .ok());
    auto a = avitest::readAll(ours), b = avitest::readAll(theirs);
    size_t luma = size_t(c.messageWidth) * c.messageHeight;
    ASSERT_GE(a.size(), luma);
    ASSERT_GE(b.size(), luma);
    double squared = 0;
    // The bytes are promoted to int before subtracting, so each difference keeps its sign.
    for (size_t i = 0; i < luma; ++i) squared += double(a[i] - b[i]) * (a[i] - b[i]);
    // Peak signal to noise over the luma plane; the 1e-9 floor keeps identical planes from
    // dividing by zero. 26 dB allows a mean squared error of up to about 163.
    double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / double(luma), 1e-9));
    EXPECT_GT(psnr, 26.0);
    fs::remove(ours);
    fs::remove(theirs);
  }
  fs::remove(raw);

  // Sound: GSM 6.10 blocks covering the AVI's sound, no more than one block longer.
  if (c.avi.sampleRate) {
    ASSERT_TRUE(summary.audioFormat.has_value());
    EXPECT_EQ(*summary.audioFormat, messagefile::kGsmFormat);
    EXPECT_EQ(summary.audioBytes % gsm610::kBlockBytes, 0u);
    // The message's sound runs at 11025 Hz, so its length is the block count times kBlockSamples
    // over that rate.
    double seconds =
        double(summary.audioBytes) / gsm610::kBlockBytes * gsm610::kBlockSamples / 11025.0;
    // The AVI's sound length as ffmpeg decodes it.
    std::string aviPcm = target + ".avi.pcm";
    ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", avi,
                                        "-vn", "-f", "s16le", "-ac", "1", aviPcm})
                    .ok());
    // Signed 16-bit mono, so 2 bytes per sample at the AVI's rate.
    double aviSeconds = double(fs::file_size(aviPcm)) / 2 / c.avi.sampleRate;
    fs::remove(aviPcm);
    // The message's sound must cover the AVI's, be at most one block longer, and allow 0.01 s
    // either way.
    EXPECT_GE(seconds, aviSeconds - 0.01);
    EXPECT_LE(seconds, aviSeconds + double(gsm610::kBlockSamples) / 11025.0 + 0.01);
    // The sound decodes with ffmpeg's GSM decoder to the tone, not silence.
    auto audio = reader.audioData(header.value());
    ASSERT_TRUE(audio.ok());
    // Wraps the raw blocks in a WAV header at 11025 Hz so ffmpeg can decode them from a file.
    auto wav = gsm610::Gsm610Wav::header(11025, uint32_t(audio.value().size()));
    wav.insert(wav.end(), audio.value().begin(), audio.value().end());
    std::string wavPath = target + ".wav", pcmPath = target + ".pcm";
    ASSERT_TRUE(avitest::writeAll(wavPath, wav));
    ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                        wavPath, "-f", "s16le", "-ac", "1", pcmPath})
                    .ok());
    auto pcm = avitest::readAll(pcmPath);
    // Every block must decode to exactly kBlockSamples samples.
    ASSERT_EQ(pcm.size() / 2, summary.audioBytes / gsm610::kBlockBytes * gsm610::kBlockSamples);
    double energy = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      int16_t s;
      std::memcpy(&s, &pcm[i], 2);
      energy += double(s) * s;
    }
    // Root mean square over all decoded samples; silence would sit near 0.
    double rms = std::sqrt(energy / double(pcm.size() / 2));
    EXPECT_GT(rms, 1000.0);  // ffmpeg's tone source is 1/8 of full scale: about 2900 RMS
    fs::remove(wavPath);
    fs::remove(pcmPath);
  } else {
    // Without sound the message has no sound bytes and an audio offset of 0.
    EXPECT_EQ(summary.audioBytes, 0u);
    EXPECT_EQ(summary.header.audioOffset, 0u);
  }

  // The video stage has a step per picture the AVI's header announces (empty chunks included).
  expectStages(window.entries, c.avi.sampleRate != 0, std::stoul(video["nb_frames"]));
  // Reached only when no fatal check failed, so a failing run leaves its message in place.
  fs::remove(target);
}

// The 200 by 150 row is the one whose message size differs from its picture size, matching the
// 200x150 row of ConvertedMessageSize.
INSTANTIATE_TEST_SUITE_P(
    Avis, ConvertFfmpegAvi,
    ::testing::Values(Case{{"mjpeg", 176, 144, 15, 1.0, 0, 1}, 176, 144},
                      Case{{"mjpeg", 160, 120, 10, 1.0, 8000, 1}, 160, 120},
                      Case{{"mjpeg", 352, 288, 15, 1.0, 22050, 2}, 352, 288},
                      Case{{"rawvideo", 320, 240, 5, 1.0, 0, 1}, 320, 240},
                      Case{{"rawvideo", 176, 144, 10, 1.0, 44100, 1}, 176, 144},
                      Case{{"mjpeg", 640, 480, 5, 1.0, 11025, 1}, 640, 480},
                      Case{{"mjpeg", 200, 150, 12, 1.0, 16000, 1}, 352, 288},
                      // Codecs that hold pictures back to reorder them, and other sound codings.
                      Case{{"mpeg4", 176, 144, 5, 2.0, 11025, 1, "pcm_s16le", 0}, 176, 144},
                      Case{{"mpeg4", 176, 144, 5, 2.0, 8000, 1, "pcm_u8", 2}, 176, 144},
                      Case{{"mpeg4", 160, 120, 30, 1.0, 44100, 2, "libmp3lame", 2}, 160, 120},
                      Case{{"libx264", 176, 144, 1, 4.0, 0, 1, "pcm_s16le", 2}, 176, 144},
                      Case{{"libx264", 176, 144, 30, 1.0, 48000, 2, "pcm_s16le", 0}, 176, 144},
                      Case{{"libx264", 176, 144, 24, 1.0, 22050, 2, "adpcm_ms", 3}, 176, 144},
                      Case{{"libx264", 160, 120, 60, 0.5, 0, 1, "pcm_s16le", 2}, 160, 120},
                      Case{{"mjpeg", 176, 144, 60, 0.5, 44100, 2, "pcm_s16le"}, 176, 144},
                      Case{{"mjpeg", 176, 144, 24, 1.0, 11025, 1, "adpcm_ima_wav"}, 176, 144},
                      // One picture with seconds of sound.
                      Case{{"mjpeg", 176, 144, 1, 3.0, 22050, 1, "pcm_s16le", 0, 1.0}, 176, 144},
                      Case{
                          {"libx264", 176, 144, 1, 3.0, 44100, 2, "libmp3lame", 0, 1.0}, 176, 144}),
    [](const auto& info) {
      // Every character that is not a letter or digit becomes an underscore, as test names
      // require.
      std::string n = info.param.avi.name();
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Sizes in the list are kept and others move to one of them, but not always the smallest that
// holds the picture. 128x96 becomes 176x144, not 160x120, and 1280x720 comes down to 640x480.
TEST(ConvertedMessageSize, KeepsTheShownSizesAndPicksAClassOtherwise) {
  struct Row {
    int w, h, mw, mh;
  };
  const Row rows[] = {{160, 120, 160, 120}, {176, 144, 176, 144}, {320, 240, 320, 240},
                      {352, 288, 352, 288}, {640, 480, 640, 480}, {128, 96, 176, 144},
                      {176, 100, 176, 144}, {200, 150, 352, 288}, {352, 240, 352, 288},
                      {368, 240, 640, 480}, {1280, 720, 640, 480}};
  for (const auto& r : rows) {
    EXPECT_EQ(ovavicvt::MessageSize::forPicture(r.w, r.h), (ovavicvt::MessageSize{r.mw, r.mh}))
        << r.w << "x" << r.h;
  }
}

// Nothing of a failed conversion stays in the target's folder.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// truncated.avi and the missing paths sit beside the folder, not in it, so only the converter's
// own files could change the folder's listing.
TEST(AviConverter, FailuresLeaveNoTargetAndSendNoStageEnd) {
  std::string folder = avitest::scratchDir() + "/failures";
  fs::create_directories(folder);
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  std::string soundOnly = avitest::makeAvi(AviRecipe{"", 0, 0, 0, 1.0, 11025, 1});
  std::string bmp = avitest::makeBmp(32, 32, "bgr24");
  std::string truncated = folder + "/../truncated.avi";
  {
    auto bytes = avitest::readAll(good);
    // Keeping 200 bytes leaves the start of the file but cuts it inside its headers.
    bytes.resize(200);
    ASSERT_TRUE(avitest::writeAll(truncated, bytes));
  }
  struct Row {
    const char* why;
    std::string source;
    std::string stub;
  };
  // A BMP is a readable file that is no AVI, and as a stub it has no header area.
  const Row rows[] = {
      {"not an AVI", bmp, kStub},
      {"cut in its headers", truncated, kStub},
      {"no video", soundOnly, kStub},
      {"missing", folder + "/../missing.avi", kStub},
      {"no stub", good, folder + "/../no_stub.exe"},
      {"stub without header area", good, bmp},
  };
  std::string target = folder + "/out.exe";
  // Each row runs twice: once with a recording window and no target, and once over a three-byte
  // target with no window.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    fs::remove(target);
    auto before = folderEntries(folder);
    RecordingWindow window;
    EXPECT_FALSE(convertAvi(row.stub, row.source, target, 50, window.handle()).ok());
    EXPECT_EQ(folderEntries(folder), before);
    // An existing target is kept as it was.
    ASSERT_TRUE(avitest::writeAll(target, {'o', 'l', 'd'}));
    EXPECT_FALSE(convertAvi(row.stub, row.source, target, 50, nullptr).ok());
    EXPECT_EQ(avitest::readAll(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
  }
  // A target in a folder that does not exist.
  EXPECT_FALSE(convertAvi(kStub, good, folder + "/none/out.exe", 50, nullptr).ok());
}

// A window that answers one of the converter's messages with a stop: the conversion ends there
// and fails, sends nothing more, and leaves the folder as it was (an existing target kept).
TEST(AviConverter, AnAnswerToStopEndsTheConversionWithNothingLeftBehind) {
  std::string folder = avitest::scratchDir() + "/stopped";
  fs::create_directories(folder);
  std::string avi = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  struct Row {
    const char* when;
    uint32_t msg;
    size_t nth;  // 0 for the first message of that kind
  };
  const Row rows[] = {
      {"the video stage's start", ovavicvt::kVideoStageStart, 0},
      {"the third picture", ovavicvt::kVideoProgress, 2},
      {"the video stage's end", ovavicvt::kVideoStageDone, 0},
      {"the sound stage's start", ovavicvt::kSoundStageStart, 0},
      {"a block of sound", ovavicvt::kSoundProgress, 1},
      {"the sound stage's end", ovavicvt::kSoundStageDone, 0},
  };
  const std::string target = folder + "/out.exe";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    // Each stop point is tried with no target and again over an existing three-byte target.
    for (bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an existing file" : "a new file");
      fs::remove(target);
      if (existing) {
        ASSERT_TRUE(avitest::writeAll(target, {'o', 'l', 'd'}));
      }
      const auto before = folderEntries(folder);
      platform::MessageWindow window;
      std::vector<uint32_t> seen;
      // count numbers only messages of the row's kind, so nth 2 stops at the third progress
      // message.
      size_t count = 0;
      for (uint32_t id = ovavicvt::kVideoStageStart; id <= ovavicvt::kSoundStageDone; ++id)
        window.map().on(id, [&](platform::Message& m) {
          seen.push_back(m.msg);
          // The stop is given as the message's result.
          if (m.msg == row.msg && count++ == row.nth) m.result = ovavicvt::kStopConverting;
        });
      EXPECT_FALSE(convertAvi(kStub, avi, target, 50, &window).ok());
      ASSERT_FALSE(seen.empty());
      // The stopping message must be the last one the window sees.
      EXPECT_EQ(seen.back(), row.msg) << "messages after the stop";
      EXPECT_EQ(folderEntries(folder), before);
      if (existing) {
        EXPECT_EQ(avitest::readAll(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
      }
    }
  }
}

TEST(AviConverter, AviCutInItsMediaDataConvertsThePicturesThatAreThere) {
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1});
  auto bytes = avitest::readAll(good);
  // Keeps the first 60 percent of the file; the test expects some but not all of its 15 pictures
  // to survive.
  bytes.resize(bytes.size() * 6 / 10);
  std::string cut = avitest::scratchDir() + "/cut_in_media.avi";
  ASSERT_TRUE(avitest::writeAll(cut, bytes));
  std::string target = avitest::scratchDir() + "/cut_in_media.exe";
  RecordingWindow window;
  auto status = convertAvi(kStub, cut, target, 70, window.handle());
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  auto outcome = messagefile::CheckMessage(avitest::readAll(target));
  ASSERT_TRUE(outcome.ok()) << outcome.error().error().toStdString();
  EXPECT_GT(outcome.value().frameCount, 0u);
  // At least one picture, but fewer than the header's 15.
  EXPECT_LT(outcome.value().frameCount, 15u);
  // The stage announces the 15 pictures of the header and still ends with a full bar.
  expectStages(window.entries, false, 15);
}

// AviConvertExe returns nonzero on success, and 0 for a null source, a null target or an empty
// target path.
TEST(AviConvertExe, UsesTheStubBesideTheProgram) {
  // The build puts a copy of the player stub beside this test program.
  std::string avi = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1});
  std::string target = avitest::scratchDir() + "/exe_entry.exe";
  fs::remove(target);
  ASSERT_TRUE(fs::exists(ovavicvt::AviConverter::programStub().toStdString()))
      << ovavicvt::AviConverter::programStub().toStdString();
  RecordingWindow window;
  EXPECT_NE(AviConvertExe(avi.c_str(), target.c_str(), 100, window.handle()), 0);
  auto outcome = messagefile::CheckMessage(avitest::readAll(target));
  EXPECT_TRUE(outcome.ok()) << outcome.error().error().toStdString();
  // The recipe has no sound, so the video stage's end is the last message.
  EXPECT_EQ(window.entries.back().msg, ovavicvt::kVideoStageDone);
  EXPECT_EQ(AviConvertExe(nullptr, target.c_str(), 100, nullptr), 0);
  EXPECT_EQ(AviConvertExe(avi.c_str(), nullptr, 100, nullptr), 0);
  EXPECT_EQ(AviConvertExe(avi.c_str(), "", 100, nullptr), 0);
}

// The same AVI at quality 10 and at 95; the higher one's video data must be more than twice as
// long.
TEST(AviConverter, HigherQualityGivesMoreVideoData) {
  std::string avi = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1});
  std::string low = avitest::scratchDir() + "/q10.exe", high = avitest::scratchDir() + "/q95.exe";
  ASSERT_TRUE(convertAvi(kStub, avi, low, 10, nullptr).ok());
  ASSERT_TRUE(convertAvi(kStub, avi, high, 95, nullptr).ok());
  auto lowCheck = messagefile::CheckMessage(avitest::readAll(low));
  auto highCheck = messagefile::CheckMessage(avitest::readAll(high));
  ASSERT_TRUE(lowCheck.ok() && highCheck.ok());
  EXPECT_GT(highCheck.value().header.videoLength, lowCheck.value().header.videoLength * 2);
}

}  // namespace

namespace {

// The panel's conversion of a damaged AVI: the codec libraries' complaints do not reach the
// terminal the panel was started from.
TEST(AviConvertExe, KeepsTheLibrariesComplaintsOffTheTerminal) {
  auto bytes = avitest::readAll(avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1}));
  ASSERT_FALSE(bytes.empty());
  // Flips every 97th byte between 30 and 70 percent of the file, damaging its middle.
  for (size_t i = bytes.size() * 3 / 10; i < bytes.size() * 7 / 10; i += 97) bytes[i] ^= 0x5A;
  std::string damaged = avitest::scratchDir() + "/quiet_damaged.avi";
  ASSERT_TRUE(avitest::writeAll(damaged, bytes));
  std::string target = avitest::scratchDir() + "/quiet_damaged.exe";
  std::string errors = avitest::scratchDir() + "/quiet_damaged.err";

  // The conversion runs inside the capture, so anything written to standard error lands in the
  // errors file.
  int32_t ok = 0;
  const auto said = corvana::test::CaptureStderr(
      errors, [&] { ok = AviConvertExe(damaged.c_str(), target.c_str(), 70, nullptr); });
  ASSERT_TRUE(said.has_value());

  // The damaged AVI still converts, and nothing it causes may reach standard error.
  EXPECT_NE(ok, 0);
  EXPECT_EQ(*said, "");
}

}  // namespace
