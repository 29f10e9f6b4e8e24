// The export of messages, AVI and WAV files into MP4 and WebM, read back by ffprobe and ffmpeg:
// codecs, profile and level, picture format and size, every picture at the message's own time,
// the length of the sound, picture quality against the message's own pictures and the sound
// against the message's sound. Cancel and a full disk leave nothing behind and keep an existing
// target.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gsm610/Gsm610.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageReader.h"
#include "ovavicvt/AviConverter.h"
#include "ovexport/VideoExporter.h"
#include "support/AviFixtures.h"
#include "support/SignalMeasures.h"
#include "support/ToolRun.h"

namespace ovexport {
namespace {

namespace fs = std::filesystem;
using corvana::test::runTool;
using corvana::test::ToolRun;

// kStub is the stub the converter builds messages from; kVmsg is the command-line tool, run under
// limits in the failure test.
const std::string kStub = std::string(CORVANA_PANEL_DIR) + "/_VExtract.exe";
const std::string kVmsg = std::string(CORVANA_PANEL_DIR) + "/vmsg";

// Creates the shared scratch folder if it is missing and returns its path; all the tests here
// write into it.
std::string folder() {
  const std::string f = avitest::scratchDir() + "/export";
  fs::create_directories(f);
  return f;
}

// A message made by the converter from an AVI of ffmpeg's test picture with a tone.
std::string makeMessage(int width, int height, int fps, double seconds) {
  // The AVI is MJPEG at the given size, rate and length, with 11025 Hz mono 16-bit PCM sound.
  const std::string avi = avitest::makeAvi(
      avitest::AviRecipe{"mjpeg", width, height, fps, seconds, 11025, 1, "pcm_s16le"});
  if (avi.empty()) return {};
  // The name holds the size and rate but not the length, e.g. "msg_176x144_15.exe". Two calls that
  // differ only in seconds therefore share one file.
  const std::string message = folder() + "/msg_" + std::to_string(width) + "x" +
                              std::to_string(height) + "_" + std::to_string(fps) + ".exe";
  // An existing message is reused, so the tests that ask for the same size and rate convert only
  // once.
  if (!fs::exists(message)) {
    auto status =
        ovavicvt::AviConverter(QString::fromStdString(kStub))
            .convert(QString::fromStdString(avi), QString::fromStdString(message), 70, nullptr);
    if (!status) return {};
  }
  return message;
}

// Splits the text at newlines and drops empty lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// ffprobe's "key=value" lines of one stream ("v:0", "a:0") or of the format ("").
std::map<std::string, std::string> probeEntries(const std::string& file, const std::string& stream,
                                                const std::string& entries) {
  // "default=noprint_wrappers=1" makes ffprobe print bare "key=value" lines, without section
  // markers.
  std::vector<std::string> args = {"ffprobe", "-v", "error", "-of", "default=noprint_wrappers=1"};
  if (!stream.empty()) args.insert(args.end(), {"-select_streams", stream});
  args.insert(args.end(), {"-show_entries", entries, file});
  std::map<std::string, std::string> values;
  const ToolRun run = runTool(args);
  for (const std::string& line : lines(run.out)) {
    const auto eq = line.find('=');
    // The split is at the first '=', so a value that contains '=' stays whole. Lines without '='
    // are skipped, and a failed run gives an empty map, so any lookup yields "".
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The message's picture times as its player shows them: a picture replaced at the same time by
// its successor never shows.
std::vector<uint32_t> shownTimes(const std::vector<unsigned char>& bytes, std::string* h263) {
  // Returns an empty list when the message does not pass CheckMessage.
  auto summary = messagefile::CheckMessage(bytes);
  if (!summary) return {};
  messagefile::MessageReader reader(bytes);
  auto header = reader.header(summary.value().headerOffset);
  auto video = reader.videoData(header.value());
  std::vector<messagefile::FrameRecord> records;
  auto walker = reader.frames(video.value(), header.value().version);
  while (auto r = walker.next()) records.push_back(*r);
  std::vector<uint32_t> times;
  for (size_t k = 0; k < records.size(); ++k) {
    // Every record's picture is appended in order, including pictures that never show, so the
    // H.263 stream holds all of them.
    if (h263) {
      auto p = records[k].picture();
      h263->append(reinterpret_cast<const char*>(p.data()), p.size());
    }
    // A time is kept only for the last record or when the next record is later. For example, times
    // 0, 0, 66 give 0, 66: the first 0 is replaced by its successor.
    if (k + 1 == records.size() || records[k + 1].timeMs > records[k].timeMs)
      times.push_back(records[k].timeMs);
  }
  return times;
}

// The message's sound decoded by ffmpeg (GSM in a WAV), resampled by ffmpeg to 48 kHz.
std::vector<int16_t> messageSound48k(const std::vector<unsigned char>& bytes, double& seconds) {
  auto summary = messagefile::CheckMessage(bytes);
  messagefile::MessageReader reader(bytes);
  auto header = reader.header(summary.value().headerOffset);
  auto audio = reader.audioData(header.value()).value();
  // The length counts whole GSM blocks only, since the integer division drops a partial block. N
  // blocks give N * kBlockSamples / 11025 seconds.
  seconds = double(audio.size() / gsm610::kBlockBytes * gsm610::kBlockSamples) / 11025.0;
  // The raw GSM data gets a WAV header so that ffmpeg can decode it.
  auto wav = gsm610::Gsm610Wav::header(11025, uint32_t(audio.size()));
  wav.insert(wav.end(), audio.begin(), audio.end());
  const std::string wavPath = folder() + "/sound.wav", pcm = folder() + "/sound.pcm";
  avitest::writeAll(wavPath, wav);
  // ffmpeg writes raw mono signed 16-bit little-endian samples at 48000 Hz. The result of the run
  // is not checked; the file is simply read back.
  runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wavPath, "-ar", "48000", "-f",
           "s16le", "-ac", "1", pcm});
  auto raw = avitest::readAll(pcm);
  // There are two bytes per sample, and a trailing odd byte is dropped.
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// Decodes only the sound of any file ("-vn") to raw mono 48 kHz 16-bit samples, and deletes the
// temporary .pcm file once it is read.
std::vector<int16_t> decodedSound(const std::string& file) {
  const std::string pcm = file + ".pcm";
  runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", file, "-vn", "-ar", "48000",
           "-f", "s16le", "-ac", "1", pcm});
  auto raw = avitest::readAll(pcm);
  fs::remove(pcm);
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// Mean luma PSNR of two raw yuv420p files of equal picture count.
double meanPsnr(const std::string& a, const std::string& b, int width, int height, size_t& count) {
  const auto x = avitest::readAll(a), y = avitest::readAll(b);
  const size_t frame = size_t(width) * height * 3 / 2, luma = size_t(width) * height;
  count = std::min(x.size(), y.size()) / frame;
  if (x.size() != y.size() || count == 0) return 0;
  double sum = 0;
  for (size_t f = 0; f < count; ++f) {
    double squared = 0;
    for (size_t i = 0; i < luma; ++i) {
      const double d = double(x[f * frame + i]) - double(y[f * frame + i]);
      squared += d * d;
    }
    sum += 10 * std::log10(255.0 * 255.0 / std::max(squared / double(luma), 1e-3));
  }
  return sum / double(count);
}

// The name serves as both the test name and the target file's base name.
struct Case {
  const char* name;
  int width, height, fps;
  Container container;
};

class ExportMessage : public ::testing::TestWithParam<Case> {};

TEST_P(ExportMessage, ReadsBackWithTheMessagesSizeTimesPicturesAndSound) {
  const Case& c = GetParam();
  const std::string message = makeMessage(c.width, c.height, c.fps, 3.0);
  ASSERT_FALSE(message.empty());
  const bool mp4 = c.container == Container::Mp4;
  const std::string target = folder() + "/" + c.name + (mp4 ? ".mp4" : ".webm");
  // A target left by an earlier run is removed first, so the checks read this export only.
  fs::remove(target);
  std::vector<double> progress;
  ExportCallbacks callbacks;
  // Every progress value is recorded. They must never decrease and must end at exactly 1.0.
  callbacks.progress = [&](double done) { progress.push_back(done); };
  ExportSettings settings;
  settings.container = c.container;
  const auto status = VideoExporter().exportFile(
      QString::fromStdString(message), QString::fromStdString(target), settings, callbacks);
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);

  // Codecs, profile, level, picture format and size.
  auto video = probeEntries(target, "v:0", "stream=codec_name,profile,level,pix_fmt,width,height");
  auto audio = probeEntries(target, "a:0", "stream=codec_name,profile,sample_rate");
  EXPECT_EQ(video["codec_name"], mp4 ? "h264" : "vp9");
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(video["width"], std::to_string(c.width));
  EXPECT_EQ(video["height"], std::to_string(c.height));
  if (mp4) {
    EXPECT_EQ(video["profile"], "Main");
    ASSERT_FALSE(video["level"].empty());
    // ffprobe reports the H.264 level as ten times its number, so 30 here is level 3.0.
    EXPECT_LE(std::stoi(video["level"]), 30);
    EXPECT_EQ(audio["profile"], "LC");
  }
  EXPECT_EQ(audio["codec_name"], mp4 ? "aac" : "opus");
  EXPECT_EQ(audio["sample_rate"], "48000");
  if (mp4) {
    // The index comes before the media data, so a player starts while the file downloads.
    const auto head = avitest::readAll(target);
    const std::string text(head.begin(), head.end());
    EXPECT_LT(text.find("moov"), text.find("mdat"));
  }

  // Every picture at the message's own time.
  const auto bytes = avitest::readAll(message);
  std::string h263;
  const std::vector<uint32_t> times = shownTimes(bytes, &h263);
  ASSERT_FALSE(times.empty());
  // "csv=p=0" prints one pts_time per decoded frame, one per line, so the line count is the
  // picture count.
  const ToolRun frames = runTool({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                  "-show_entries", "frame=pts_time", "-of", "csv=p=0", target});
  ASSERT_TRUE(frames.ok()) << frames.err;
  const auto ptsLines = lines(frames.out);
  ASSERT_EQ(ptsLines.size(), times.size());
  for (size_t k = 0; k < times.size(); ++k)
    EXPECT_NEAR(std::stod(ptsLines[k]) * 1000.0, double(times[k]), 1.0) << "picture " << k;

  // The file lasts as long as the sound, within one picture.
  double soundSeconds = 0;
  const std::vector<int16_t> reference = messageSound48k(bytes, soundSeconds);
  auto format = probeEntries(target, "", "format=duration");
  // The tolerance is one picture period plus 5 ms: 1/15 + 0.005 ≈ 0.072 s at 15 per second.
  EXPECT_NEAR(std::stod(format["duration"]), soundSeconds, 1.0 / c.fps + 0.005);

  // The pictures against the message's own, both decoded by ffmpeg.
  const std::string raw = target + ".h263", ours = target + ".ours.yuv",
                    theirs = target + ".message.yuv";
  ASSERT_TRUE(avitest::writeAll(raw, std::vector<unsigned char>(h263.begin(), h263.end())));
  // The message's own pictures, joined into one H.263 stream by shownTimes, are decoded to raw
  // yuv420p.
  ASSERT_TRUE(runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "h263", "-i", raw,
                       "-f", "rawvideo", "-pix_fmt", "yuv420p", theirs})
                  .ok());
  // "-fps_mode passthrough" keeps each decoded frame as it is, with no frames duplicated or
  // dropped to reach a constant rate, so the frame count can be compared.
  ASSERT_TRUE(runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", target, "-fps_mode",
                       "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", ours})
                  .ok());
  size_t compared = 0;
  const double psnr = meanPsnr(ours, theirs, c.width, c.height, compared);
  // Both files must hold exactly one frame per shown time; if their sizes differ, meanPsnr returns
  // 0 and the PSNR check fails too.
  EXPECT_EQ(compared, times.size());
  EXPECT_GE(psnr, 35.0);
  for (const auto& f : {raw, ours, theirs}) fs::remove(f);

  // The sound against the message's.
  const std::vector<int16_t> decoded = decodedSound(target);
  // The decoded length may differ from the reference by up to 2400 samples, which is 50 ms at 48
  // kHz.
  EXPECT_NEAR(double(decoded.size()), double(reference.size()), 48000 * 0.05);
  EXPECT_GE(corvana::test::snrDb(reference, decoded, 4800), 15.0);
}

// There are two containers and three sizes and rates. Each name becomes both the test name and the
// target file.
INSTANTIATE_TEST_SUITE_P(Messages, ExportMessage,
                         ::testing::Values(Case{"small_mp4", 176, 144, 15, Container::Mp4},
                                           Case{"small_webm", 176, 144, 15, Container::WebM},
                                           Case{"vga_mp4", 640, 480, 10, Container::Mp4},
                                           Case{"big_webm", 352, 288, 30, Container::WebM}),
                         [](const auto& info) { return std::string(info.param.name); });

// The names are sorted so that the before and after lists compare regardless of directory order.
std::vector<std::string> folderEntries(const std::string& f) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Cancel at the third picture, and an export that hits a full disk (a file-size limit on vmsg),
// leave the folder as it was and an existing target untouched.
TEST(VideoExporter, CancelAndAFullDiskLeaveNothingAndKeepTheTarget) {
  const std::string message = makeMessage(176, 144, 15, 3.0);
  ASSERT_FALSE(message.empty());
  const std::string out = avitest::scratchDir() + "/export-failures";
  fs::create_directories(out);
  // Each container is tried twice: once with no target and once over an existing three-byte
  // target.
  for (const char* ext : {".mp4", ".webm"}) {
    SCOPED_TRACE(ext);
    const std::string target = out + "/out" + ext;
    for (bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an existing file" : "a new file");
      fs::remove(target);
      if (existing) {
        ASSERT_TRUE(avitest::writeAll(target, {'o', 'l', 'd'}));
      }
      const auto before = folderEntries(out);
      int asked = 0;
      ExportCallbacks callbacks;
      // The callback says cancel on its third call. Exactly three calls are expected, so the
      // exporter must stop asking once it is cancelled.
      callbacks.cancelled = [&] { return ++asked >= 3; };
      ExportSettings settings;
      settings.container = std::string(ext) == ".mp4" ? Container::Mp4 : Container::WebM;
      const auto status = VideoExporter().exportFile(
          QString::fromStdString(message), QString::fromStdString(target), settings, callbacks);
      EXPECT_FALSE(status.ok());
      EXPECT_NE(status.error().toStdString().find("cancelled"), std::string::npos);
      EXPECT_EQ(asked, 3);
      // An unchanged name list means no temporary file was left behind and an existing target was
      // not removed.
      EXPECT_EQ(folderEntries(out), before);

      // The tool runs with a file-size limit of 8000 and a 120000 ms timeout. It must exit with
      // code 1 and an error message, not crash, and must leave the folder and the old target as
      // they were.
      corvana::test::ToolLimits limits;
      limits.fileSizeLimit = 8000;
      limits.timeoutMs = 120000;
      const ToolRun run = runTool({kVmsg, "export", message, "-o", target}, limits);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_FALSE(run.crashed);
      EXPECT_NE(run.err.find("cannot export"), std::string::npos) << run.err;
      EXPECT_EQ(folderEntries(out), before);
      if (existing) {
        EXPECT_EQ(avitest::readAll(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
      }
    }
  }
}

// An AVI keeps its own size and picture count; a WAV gives sound only, as long as the WAV.
TEST(VideoExporter, AnAviKeepsItsPicturesAndAWavGivesSoundOnly) {
  // The AVI is 320x240 at 15 per second for 2 s, which is 30 pictures, with 22050 Hz stereo sound.
  const std::string avi =
      avitest::makeAvi(avitest::AviRecipe{"mjpeg", 320, 240, 15, 2.0, 22050, 2, "pcm_s16le"});
  ASSERT_FALSE(avi.empty());
  const std::string wav = folder() + "/tone.wav";
  // The WAV is a 2.5 s, 440 Hz sine at 11025 Hz generated by ffmpeg's lavfi source.
  ASSERT_TRUE(runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=2.5:sample_rate=11025", wav})
                  .ok());
  struct Row {
    std::string source, target;
    bool pictures;
    const char* audioCodec;
  };
  const Row rows[] = {{avi, folder() + "/avi.mp4", true, "aac"},
                      {avi, folder() + "/avi.webm", true, "opus"},
                      {wav, folder() + "/tone.m4a", false, "aac"},
                      {wav, folder() + "/tone.webm", false, "opus"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    fs::remove(row.target);
    ExportSettings settings;
    // The container comes from the target's extension and is dereferenced unchecked, so every
    // target here (.mp4, .webm, .m4a) must have a known extension.
    settings.container = *ContainerForName(QString::fromStdString(row.target));
    const auto status = VideoExporter().exportFile(QString::fromStdString(row.source),
                                                   QString::fromStdString(row.target), settings);
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    auto audio = probeEntries(row.target, "a:0", "stream=codec_name,sample_rate");
    EXPECT_EQ(audio["codec_name"], row.audioCodec);
    EXPECT_EQ(audio["sample_rate"], "48000");
    const ToolRun streams =
        runTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=index",
                 "-of", "csv=p=0", row.target});
    // "csv=p=0" prints one line per video stream: one for the AVI and none for the WAV.
    EXPECT_EQ(lines(streams.out).size(), row.pictures ? 1u : 0u);
    auto format = probeEntries(row.target, "", "format=duration");
    if (row.pictures) {
      auto video = probeEntries(row.target, "v:0", "stream=width,height");
      EXPECT_EQ(video["width"], "320");
      EXPECT_EQ(video["height"], "240");
      const ToolRun frames =
          runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                   "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", row.target});
      // The expected 30 frames is 15 per second times 2 s.
      EXPECT_EQ(frames.out, "30\n");
      EXPECT_NEAR(std::stod(format["duration"]), 2.0, 1.0 / 15 + 0.005);
    } else {
      EXPECT_NEAR(std::stod(format["duration"]), 2.5, 0.03);
    }
  }
}

// Two exports at once, each on a thread of its own (as the panel runs one off its UI thread):
// both complete with every picture, the callbacks called on the exporting thread.
TEST(VideoExporter, RunsOnWorkerThreads) {
  const std::string message = makeMessage(176, 144, 15, 3.0);
  ASSERT_FALSE(message.empty());
  // Each thread writes only its own Job, and the main thread reads the Jobs only after join.
  struct Job {
    std::string target;
    Container container = Container::Mp4;
    platform::Status status = platform::Status::success();
    bool calledOnItsThread = true;
    // calledOnItsThread starts true and is ANDed on every progress call, so a single call on
    // another thread leaves it false.
    std::thread::id thread = {};
  };
  Job jobs[2];
  jobs[0].target = folder() + "/thread.mp4";
  jobs[0].container = Container::Mp4;
  jobs[1].target = folder() + "/thread.webm";
  jobs[1].container = Container::WebM;
  std::vector<std::thread> threads;
  for (Job& job : jobs) {
    threads.emplace_back([&job, &message] {
      // The thread's id is stored before the export starts, so each callback can compare against
      // it.
      job.thread = std::this_thread::get_id();
      ExportCallbacks callbacks;
      callbacks.progress = [&job](double) {
        job.calledOnItsThread = job.calledOnItsThread && std::this_thread::get_id() == job.thread;
      };
      ExportSettings settings;
      settings.container = job.container;
      job.status = VideoExporter().exportFile(
          QString::fromStdString(message), QString::fromStdString(job.target), settings, callbacks);
    });
  }
  for (auto& t : threads) t.join();
  // The expected picture count is the number of times the message's player shows, as used in the
  // parameterised test.
  const size_t pictures = shownTimes(avitest::readAll(message), nullptr).size();
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.target);
    ASSERT_TRUE(job.status.ok()) << job.status.error().toStdString();
    EXPECT_TRUE(job.calledOnItsThread);
    const ToolRun frames =
        runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                 "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", job.target});
    EXPECT_EQ(frames.out, std::to_string(pictures) + "\n");
  }
}

// A target size: the file stays near it, and far below the constant-quality one.
TEST(VideoExporter, AMaximumSizeIsKept) {
  // With a limit of 60000, the file may be at most 15% over it, which is 69000.
  const std::string message = makeMessage(640, 480, 10, 3.0);
  ASSERT_FALSE(message.empty());
  const std::string target = folder() + "/sized.mp4";
  ExportSettings settings;
  settings.maxBytes = 60000;
  const auto status = VideoExporter().exportFile(QString::fromStdString(message),
                                                 QString::fromStdString(target), settings);
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  EXPECT_LE(double(fs::file_size(target)), 60000 * 1.15);
  // Per its comment, this limit is too small for the sound alone, so the export must fail.
  settings.maxBytes = 2000;  // less than the sound alone
  EXPECT_FALSE(
      VideoExporter()
          .exportFile(QString::fromStdString(message), QString::fromStdString(target), settings)
          .ok());
}

}  // namespace
}  // namespace ovexport
