// The converter on the videos people have today, made by the ffmpeg command line as phones and
// browsers make them: a turned H.264/AAC MP4, a 16:9 VP9/Opus WebM, an MKV with two sound tracks,
// 60 pictures a second, 10-bit BT.2020, HEVC in MOV. Pictures come out upright and boxed (a
// colour at a place of a test picture), their count and times match ffprobe's, the default sound
// track is the one taken; sound alone and a file FFmpeg cannot read are refused with a reason.
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "messagefile/MessageCheck.h"
#include "messagefile/MessageReader.h"
#include "gsm610/Gsm610.h"
#include "ovavicvt/AviConverter.h"
#include "support/AviFixtures.h"
#include "support/ToolRun.h"

namespace ovavicvt {
namespace {

namespace fs = std::filesystem;
using corvana::test::runTool;
using corvana::test::ToolRun;

const std::string kStub = std::string(CORVANA_PANEL_DIR) + "/_VExtract.exe";

std::string folder() {
  const std::string f = avitest::scratchDir() + "/videos";
  fs::create_directories(f);
  return f;
}

// A colour expected at a place of the message's first picture.
struct Spot {
  int x, y;
  int r, g, b;
  int tolerance = 40;  // per channel: the edges of a coded picture wander
};

struct Source {
  const char* name;               // also the file name
  const char* encoder;            // an encoder the source needs ("" none)
  std::vector<std::string> make;  // ffmpeg arguments between the inputs and the file
  std::vector<std::string> inputs;
  int messageWidth = 0, messageHeight = 0;  // 0: refused
  std::vector<Spot> spots;
  bool sampled = false;      // faster than the message's rate: every other picture
  int toneHz = 0;            // the sound track that must be taken, by its tone
  const char* refusal = "";  // a few words of the reason when refused
  // Tags set afterwards on a copy of the streams (the display matrix is written this way),
  // and the rotation ffprobe must then report.
  std::vector<std::string> retag = {};
  const char* rotation = "";
};

// Upright 4-colour picture: red top left, green top right, blue bottom left, white bottom right.
std::string quarters(int w, int h, int rate, double seconds) {
  const std::string size = std::to_string(w / 2) + "x" + std::to_string(h / 2);
  const std::string tail =
      ":s=" + size + ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
  return "color=c=red" + tail + "[a];color=c=lime" + tail + "[b];color=c=blue" + tail +
         "[c];color=c=white" + tail + "[d];[a][b]hstack[top];[c][d]hstack[bottom];" +
         "[top][bottom]vstack,format=yuv420p";
}

std::vector<std::string> lavfi(const std::string& graph) { return {"-f", "lavfi", "-i", graph}; }

std::string make(const Source& s) {
  const std::string path = folder() + "/" + s.name;
  if (fs::exists(path)) return path;
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  args.insert(args.end(), s.inputs.begin(), s.inputs.end());
  args.insert(args.end(), s.make.begin(), s.make.end());
  const std::string first =
      s.retag.empty() ? path : path + ".untagged" + fs::path(path).extension().string();
  args.push_back(first);
  ToolRun run = runTool(args);
  if (run.ok() && !s.retag.empty()) {
    std::vector<std::string> copy = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                     first,    "-c",       "copy",      "-map",  "0"};
    copy.insert(copy.end(), s.retag.begin(), s.retag.end());
    copy.push_back(path);
    run = runTool(copy);
    fs::remove(first);
  }
  if (!run.ok()) {
    ADD_FAILURE() << "ffmpeg could not make " << s.name << ": " << run.err;
    fs::remove(path);
    return {};
  }
  return path;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The message's pictures as one H.263 stream, and their times.
void framesOf(const std::vector<unsigned char>& bytes, std::string& h263,
              std::vector<uint32_t>& times, std::vector<int16_t>* sound) {
  auto summary = messagefile::CheckMessage(bytes);
  ASSERT_TRUE(summary.ok()) << summary.error().error().toStdString();
  messagefile::MessageReader reader(bytes);
  auto header = reader.header(summary.value().headerOffset);
  auto walker = reader.frames(reader.videoData(header.value()).value(), header.value().version);
  while (auto r = walker.next()) {
    times.push_back(r->timeMs);
    auto p = r->picture();
    h263.append(reinterpret_cast<const char*>(p.data()), p.size());
  }
  if (sound) {
    auto audio = reader.audioData(header.value()).value();
    gsm610::Gsm610Decoder decoder;
    decoder.decode(audio.data(), audio.size(), *sound);
  }
}

// Zero crossings per second of the middle of the sound, halved: its tone.
double toneOf(const std::vector<int16_t>& samples, int rate) {
  const size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings / 2.0 / (double(to - from) / rate);
}

class OtherVideo : public ::testing::TestWithParam<Source> {};

TEST_P(OtherVideo, ConvertsUprightBoxedAtItsOwnTimesOrIsRefused) {
  const Source& s = GetParam();
  if (*s.encoder && !avitest::haveEncoder(s.encoder))
    GTEST_SKIP() << "this ffmpeg has no " << s.encoder << " encoder";
  const std::string source = make(s);
  ASSERT_FALSE(source.empty());
  if (*s.rotation) {
    const ToolRun tagged =
        runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream_side_data=rotation", "-of", "csv=p=0", source});
    ASSERT_EQ(lines(tagged.out), std::vector<std::string>{s.rotation}) << "the source's turn";
  }
  const std::string target = folder() + "/" + s.name + ".exe";
  fs::remove(target);
  const auto status =
      AviConverter(QString::fromStdString(kStub))
          .convert(QString::fromStdString(source), QString::fromStdString(target), 70, nullptr);
  if (s.messageWidth == 0) {
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().toStdString().find(s.refusal), std::string::npos)
        << status.error().toStdString();
    EXPECT_FALSE(fs::exists(target));
    return;
  }
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  const auto bytes = avitest::readAll(target);
  auto summary = messagefile::CheckMessage(bytes);
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary.value().header.width, s.messageWidth);
  EXPECT_EQ(summary.value().header.height, s.messageHeight);

  std::string h263;
  std::vector<uint32_t> times;
  std::vector<int16_t> sound;
  framesOf(bytes, h263, times, &sound);

  // Counts and times against ffprobe's frame times of the source, from its start.
  const ToolRun probed =
      runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
               "frame=best_effort_timestamp_time", "-of", "csv=p=0", source});
  const ToolRun start = runTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", source});
  ASSERT_TRUE(probed.ok() && start.ok());
  const double origin = std::stod(start.out);
  std::vector<double> sourceMs;
  for (const std::string& line : lines(probed.out))
    sourceMs.push_back((std::stod(line) - origin) * 1000.0);
  if (s.sampled) {
    EXPECT_NEAR(double(times.size()), sourceMs.size() / 2.0, 1.0);
    for (size_t k = 0; k < times.size(); ++k) {
      bool found = false;
      for (double t : sourceMs) found = found || std::abs(t - times[k]) <= 1.0;
      EXPECT_TRUE(found) << "picture " << k << " at " << times[k] << " ms is no source time";
      if (k) {
        EXPECT_GE(times[k] - times[k - 1], 25u) << "picture " << k;
      }
    }
  } else {
    ASSERT_EQ(times.size(), sourceMs.size());
    for (size_t k = 0; k < times.size(); ++k)
      EXPECT_NEAR(double(times[k]), sourceMs[k], 1.0) << "picture " << k;
  }

  // The first picture, decoded by ffmpeg: the colours where the upright picture has them.
  const std::string raw = target + ".h263", rgb = target + ".rgb";
  ASSERT_TRUE(avitest::writeAll(raw, std::vector<unsigned char>(h263.begin(), h263.end())));
  ASSERT_TRUE(runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "h263", "-i", raw,
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", rgb})
                  .ok());
  const auto pixels = avitest::readAll(rgb);
  ASSERT_EQ(pixels.size(), size_t(s.messageWidth) * s.messageHeight * 3);
  for (const Spot& spot : s.spots) {
    const size_t at = (size_t(spot.y) * s.messageWidth + spot.x) * 3;
    SCOPED_TRACE("at " + std::to_string(spot.x) + "," + std::to_string(spot.y));
    EXPECT_NEAR(pixels[at], spot.r, spot.tolerance);
    EXPECT_NEAR(pixels[at + 1], spot.g, spot.tolerance);
    EXPECT_NEAR(pixels[at + 2], spot.b, spot.tolerance);
  }
  fs::remove(raw);
  fs::remove(rgb);

  if (s.toneHz) {
    ASSERT_FALSE(sound.empty());
    EXPECT_NEAR(toneOf(sound, 11025), s.toneHz, s.toneHz * 0.05);
  }
  fs::remove(target);
}

const std::vector<std::string> kH264Aac = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> inputs(const std::string& picture, const std::vector<int>& tones,
                                double seconds) {
  std::vector<std::string> args = lavfi(picture);
  for (int hz : tones) {
    auto tone = lavfi("sine=frequency=" + std::to_string(hz) +
                      ":sample_rate=48000:duration=" + std::to_string(seconds));
    args.insert(args.end(), tone.begin(), tone.end());
  }
  return args;
}

// Colours of the quarters, and the black of the bars.
constexpr Spot Red(int x, int y) { return {x, y, 255, 0, 0}; }
constexpr Spot Green(int x, int y) { return {x, y, 0, 255, 0}; }
constexpr Spot Blue(int x, int y) { return {x, y, 0, 0, 255}; }
constexpr Spot White(int x, int y) { return {x, y, 255, 255, 255}; }
constexpr Spot Black(int x, int y) { return {x, y, 0, 0, 0}; }

std::vector<Source> sources() {
  std::vector<Source> list;
  // A phone held upright: stored 640x360 turned a quarter to the left, with a display matrix
  // that turns it back (ffprobe's rotation -90, as phones write it; the matrix is set on a copy
  // of the streams); shown 360x640 and pillar-boxed into VGA as 270x480 from x = 184.
  list.push_back({"phone_rotated.mp4",
                  "libx264",
                  join(join({"-map", "0:v", "-map", "1:a", "-vf", "transpose=cclock"}, kH264Aac),
                       {"-shortest"}),
                  inputs(quarters(360, 640, 30, 2), {440}, 2),
                  640,
                  480,
                  {Red(220, 100), Green(420, 100), Blue(220, 380), White(420, 380), Black(60, 240),
                   Black(600, 240)},
                  false,
                  0,
                  "",
                  {"-metadata:s:v:0", "rotate=270"},
                  "-90"});
  // A browser's 16:9 WebM: letter-boxed into VGA as 640x360 from y = 60.
  list.push_back({"browser_wide.webm",
                  "libvpx-vp9",
                  {"-map", "0:v", "-map", "1:a", "-c:v", "libvpx-vp9", "-deadline", "realtime",
                   "-cpu-used", "8", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-shortest"},
                  inputs(quarters(640, 360, 25, 2), {440}, 2),
                  640,
                  480,
                  {Red(100, 100), Green(540, 100), Blue(100, 380), White(540, 380), Black(320, 20),
                   Black(320, 460)}});
  // Two sound tracks, the second marked as default (1000 Hz), a 4:3 picture of its own class.
  list.push_back({"two_tracks.mkv",
                  "libx264",
                  join(join({"-map", "0:v", "-map", "1:a", "-map", "2:a"}, kH264Aac),
                       {"-disposition:a:0", "0", "-disposition:a:1", "default", "-shortest"}),
                  inputs(quarters(320, 240, 15, 2), {300, 1000}, 2),
                  320,
                  240,
                  {Red(80, 60), Green(240, 60), Blue(80, 180), White(240, 180)},
                  false,
                  1000});
  // 60 pictures a second: every other one, at its own time.
  list.push_back({"sixty.mp4",
                  "libx264",
                  join({"-map", "0:v", "-map", "1:a"}, join(kH264Aac, {"-shortest"})),
                  inputs(quarters(176, 144, 60, 2), {440}, 2),
                  176,
                  144,
                  {Red(44, 36), White(132, 108)},
                  true});
  // 10-bit BT.2020, coded from RGB with BT.2020's own weights: this green comes out 29 levels
  // too bright when read with BT.601's.
  list.push_back(
      {"tenbit_bt2020.mp4",
       "libx264",
       {"-vf", "format=gbrp,scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le", "-c:v",
        "libx264", "-profile:v", "high10", "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
        "-color_trc", "bt2020-10"},
       lavfi("color=c=0x00DC00:s=352x288:r=15:d=1"),
       352,
       288,
       {{176, 144, 0, 220, 0, 12}}});
  // HEVC in a MOV.
  list.push_back({"hevc.mov",
                  "libx265",
                  {"-map", "0:v", "-map", "1:a", "-c:v", "libx265", "-pix_fmt", "yuv420p", "-tag:v",
                   "hvc1", "-c:a", "aac", "-shortest"},
                  inputs(quarters(352, 288, 25, 1), {440}, 1),
                  352,
                  288,
                  {Red(88, 72), White(264, 216)}});
  // Sound alone.
  list.push_back({"sound_only.m4a",
                  "",
                  {"-c:a", "aac"},
                  lavfi("sine=duration=1"),
                  0,
                  0,
                  {},
                  false,
                  0,
                  "sound only"});
  // A text file under a video's name (ffmpeg's metadata file: no streams at all).
  list.push_back({"not_a_video.mp4",
                  "",
                  {"-f", "ffmetadata"},
                  lavfi("color=c=gray:s=16x16:d=0.1"),
                  0,
                  0,
                  {},
                  false,
                  0,
                  "can read"});
  return list;
}

INSTANTIATE_TEST_SUITE_P(Videos, OtherVideo, ::testing::ValuesIn(sources()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
}  // namespace ovavicvt
