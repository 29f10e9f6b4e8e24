// Times the two directions of standard video against the ffmpeg command line in the same run and
// prints the ratios: exporting a 640x480 message (5 minutes by default) to MP4, against ffmpeg
// transcoding the message's own streams (its H.263 pictures and GSM sound, extracted) with the
// same encoder settings; and converting a phone-like MP4 of the same length into a message,
// against ffmpeg transcoding it to H.263+ and GSM at the same size and quantiser.

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gsm610/Gsm610Wav.h"
#include "h263enc/H263Encoder.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageReader.h"
#include "ovavicvt/AviConverter.h"
#include "ovexport/ExportSettings.h"
#include "ovexport/VideoExporter.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using benchsupport::BestSeconds;
using benchsupport::RunProgram;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, because the
// stream iterator then starts at its end.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any existing file. The result is false if opening or writing failed, since the stream's
// state is tested after the single write.
bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The message's pictures as a raw H.263 stream and its sound as a GSM WAV.
bool extract(const std::string& message, const std::string& h263, const std::string& wav) {
  // The same bytes feed both the check and the reader. The check must pass before the header
  // offset it reports is used to find the header.
  const auto bytes = readAll(message);
  auto summary = messagefile::CheckMessage(bytes);
  if (!summary) return false;
  messagefile::MessageReader reader(bytes);
  auto header = reader.header(summary.value().headerOffset);
  // The walker takes the header's version along with the video data, so the version decides how
  // the frame records are read.
  auto walker = reader.frames(reader.videoData(header.value()).value(), header.value().version);
  std::vector<uint8_t> video;
  // Each picture's bytes are appended with nothing between them. The .h263 file is therefore a
  // bare picture stream with no container or timing, and ffmpeg needs the rate given with -r.
  while (auto r = walker.next()) {
    auto p = r->picture();
    video.insert(video.end(), p.begin(), p.end());
  }
  auto audio = reader.audioData(header.value()).value();
  // The WAV header is built for exactly the GSM byte count at 11025 Hz, and the GSM bytes follow
  // it unchanged. This keeps the header's length equal to the data that follows.
  auto sound = gsm610::Gsm610Wav::header(11025, uint32_t(audio.size()));
  sound.insert(sound.end(), audio.begin(), audio.end());
  // Because of &&, the WAV is not written when writing the H.263 file failed.
  return writeAll(h263, video) && writeAll(wav, sound);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs and minutes come from the first two arguments and are at least 1. A non-numeric argument
  // makes atoi return 0, which becomes 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // Passed to every lavfi source as its duration. For example, the default 5 minutes gives "300".
  const std::string seconds = std::to_string(minutes * 60);
  // The one quality feeds the message conversion, the export settings, the x264 CRF and the H.263
  // quantiser, so each pair of sides encodes at matching settings.
  const int quality = 70;
  fs::path dir = fs::path(CORVANA_BINARY_DIR) / "bench-scratch" / "export";
  // Does nothing when the folder already exists, so the inputs made here survive between
  // invocations.
  fs::create_directories(dir);
  const std::string stub = std::string(CORVANA_PANEL_DIR) + "/_VExtract.exe";
  // The length is part of every input name, for example "vga_5min.avi". Inputs of different
  // lengths are kept apart and reused only for the same length.
  const std::string tag = std::to_string(minutes) + "min";
  const std::string avi = (dir / ("vga_" + tag + ".avi")).string();
  const std::string message = (dir / ("vga_" + tag + ".exe")).string();
  const std::string phone = (dir / ("phone_" + tag + ".mp4")).string();
  // The source AVI is made only when it is absent. It holds a 640x480 test pattern at 15 pictures
  // a second as MJPEG, and a 440 Hz tone as 16-bit mono PCM at 11025 Hz.
  if (!fs::exists(avi) && !RunProgram({"ffmpeg",
                                       "-nostdin",
                                       "-loglevel",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=640x480:rate=15:duration=" + seconds,
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:sample_rate=11025:duration=" + seconds,
                                       "-c:v",
                                       "mjpeg",
                                       "-q:v",
                                       "4",
                                       "-c:a",
                                       "pcm_s16le",
                                       "-ac",
                                       "1",
                                       avi})) {
    std::fprintf(stderr, "bench_export: ffmpeg could not make the AVI\n");
    return 1;
  }
  // The message is made from the AVI once and then reused. Like the AVI, it is not part of any
  // timed step.
  if (!fs::exists(message) &&
      !ovavicvt::AviConverter(QString::fromStdString(stub))
           .convert(QString::fromStdString(avi), QString::fromStdString(message), quality, nullptr)
           .ok()) {
    std::fprintf(stderr, "bench_export: the message could not be made\n");
    return 1;
  }
  // A phone held upright: 1280x720 stored turned, 30 pictures a second, AAC sound.
  if (!fs::exists(phone) && !RunProgram({"ffmpeg",
                                         "-nostdin",
                                         "-loglevel",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc2=size=1280x720:rate=30:duration=" + seconds,
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=48000:duration=" + seconds,
                                         "-c:v",
                                         "libx264",
                                         "-preset",
                                         "ultrafast",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-c:a",
                                         "aac",
                                         "-metadata:s:v:0",
                                         "rotate=90",
                                         phone})) {
    std::fprintf(stderr, "bench_export: ffmpeg could not make the phone video\n");
    return 1;
  }

  // Export against ffmpeg on the extracted streams, with the same encoder settings.
  const std::string h263 = (dir / "streams.h263").string(), wav = (dir / "streams.wav").string();
  // Extraction runs outside the timers, so ffmpeg's timing covers only transcoding and not getting
  // at the message's streams.
  if (!extract(message, h263, wav)) {
    std::fprintf(stderr, "bench_export: the streams could not be extracted\n");
    return 1;
  }
  const std::string ours = (dir / "ours.mp4").string(), theirs = (dir / "ffmpeg.mp4").string();
  // Only the quality is changed from the default settings. The ffmpeg side below copies the
  // exporter's preset, profile, level, rate cap, thread count and sound settings from the same
  // constants.
  ovexport::ExportSettings settings;
  settings.quality = quality;
  const double exportSeconds = BestSeconds(runs, [&] {
    auto status = ovexport::VideoExporter().exportFile(QString::fromStdString(message),
                                                       QString::fromStdString(ours), settings);
    if (!status) std::fprintf(stderr, "export: %s\n", status.error().toStdString().c_str());
    return status.ok();
  });
  // Raw H.263 carries no rate, so -r 15 sets the input rate to match the 15 pictures a second of
  // the source. The buffer size equals the max rate, and +faststart puts the index at the front of
  // the file.
  const double ffmpegExportSeconds = BestSeconds(runs, [&] {
    return RunProgram({"ffmpeg",
                       "-nostdin",
                       "-loglevel",
                       "error",
                       "-y",
                       "-f",
                       "h263",
                       "-r",
                       "15",
                       "-i",
                       h263,
                       "-i",
                       wav,
                       "-c:v",
                       "libx264",
                       "-preset",
                       ovexport::kX264Preset,
                       "-profile:v",
                       ovexport::kX264Profile,
                       "-level",
                       ovexport::kX264Level,
                       "-crf",
                       std::to_string(ovexport::X264Crf(quality)),
                       "-maxrate",
                       std::to_string(ovexport::kX264MaxRate),
                       "-bufsize",
                       std::to_string(ovexport::kX264MaxRate),
                       "-pix_fmt",
                       "yuv420p",
                       "-threads",
                       std::to_string(ovexport::kEncoderThreads),
                       "-c:a",
                       "aac",
                       "-b:a",
                       std::to_string(ovexport::kSoundBitRate),
                       "-ar",
                       std::to_string(ovexport::kSoundRate),
                       "-ac",
                       "1",
                       "-movflags",
                       "+faststart",
                       theirs});
  });

  // Opening the phone video against ffmpeg turning it into H.263+ and GSM of the message's size.
  const std::string opened = (dir / "opened.exe").string(),
                    ffmpegOpened = (dir / "ffmpeg_opened.avi").string();
  // ffmpeg's -q:v takes the quantiser the encoder derives from the same quality, so both sides
  // compress the phone video equally.
  const std::string q = std::to_string(h263enc::H263Encoder::quantiserForQuality(quality));
  // The same converter that made the message now opens the MP4. Each round overwrites opened.exe.
  const double openSeconds = BestSeconds(runs, [&] {
    auto status = ovavicvt::AviConverter(QString::fromStdString(stub))
                      .convert(QString::fromStdString(phone), QString::fromStdString(opened),
                               quality, nullptr);
    if (!status) std::fprintf(stderr, "open: %s\n", status.error().toStdString().c_str());
    return status.ok();
  });
  // ffmpeg turns the 1280x720 picture by its rotate tag into 720x1280. Scaling that to height 480
  // gives width 270 (720 * 480 / 1280). The pad places it 184 columns in, leaving 186 on the right
  // of the 640 width. Sound becomes 8000 Hz mono GSM.
  const double ffmpegOpenSeconds = BestSeconds(runs, [&] {
    return RunProgram({"ffmpeg", "-nostdin",  "-loglevel",
                       "error",  "-y",        "-i",
                       phone,    "-vf",       "scale=270:480,pad=640:480:184:0",
                       "-c:v",   "h263p",     "-q:v",
                       q,        "-c:a",      "libgsm_ms",
                       "-ar",    "8000",      "-ac",
                       "1",      ffmpegOpened});
  });
  // Every timing is checked before anything is printed, so no ratio is built from a failed side.
  if (exportSeconds < 0 || ffmpegExportSeconds < 0 || openSeconds < 0 || ffmpegOpenSeconds < 0) {
    std::fprintf(stderr, "bench_export: a run failed\n");
    return 1;
  }
  std::printf("Export of a %d-minute 640x480 message to MP4 (x264 %s, CRF %d), best of %d\n",
              minutes, ovexport::kX264Preset, ovexport::X264Crf(quality), runs);
  // File sizes are read after the timed runs, so they are those of the last run's outputs.
  std::printf("  ours:   %.2f s (%ju bytes)\n", exportSeconds, uintmax_t(fs::file_size(ours)));
  std::printf("  ffmpeg: %.2f s (%ju bytes)\n", ffmpegExportSeconds,
              uintmax_t(fs::file_size(theirs)));
  // A ratio above 1 means our export took longer than ffmpeg's.
  std::printf("  ratio ours/ffmpeg: %.2f (goal <= 1.0)\n", exportSeconds / ffmpegExportSeconds);
  std::printf("Opening a %d-minute 1280x720 phone MP4 (turned) into a VGA message, best of %d\n",
              minutes, runs);
  std::printf("  ours:   %.2f s\n  ffmpeg: %.2f s\n", openSeconds, ffmpegOpenSeconds);
  std::printf("  ratio ours/ffmpeg: %.2f (goal <= 1.0)\n", openSeconds / ffmpegOpenSeconds);
  return 0;
}
