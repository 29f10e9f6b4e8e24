// What keeping a recording recoverable costs and how fast it comes back:
// The pictures carry grain, so they code to what a webcam's pictures code to.
//  1. writing the frame records of a 640x480 recording with the working file's periodic flush
//     (one fdatasync per 3 s of pictures, as a real recording does) against no flush at all,
//     and a whole compressed recording (encoding included) flushing after every picture
//     against never: ratios of throughput;
//  2. finding and recovering a 5-minute 352x288 message with sound, its last record cut in
//     half as a kill leaves it, against `cp` of the same working files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gsm610/Gsm610Wav.h"
#include "ovvideo/BitmapInfo.h"
#include "ovvideo/CompressedRecorder.h"
#include "ovvideo/TestPatternCamera.h"
#include "ovvideo/WorkingFile.h"
#include "support/Figures.h"
#include "workfiles/Recovery.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Records `pictures` test-pattern pictures into `folder`; the frame records come back.
std::vector<QByteArray> Record(const QString& folder, QSize size, int pictures, int rate,
                               std::chrono::milliseconds sync, double* seconds) {
  ovvideo::CompressedRecorder recorder;
  ovvideo::CompressedRecorder::Settings settings;
  settings.folder = folder;
  settings.size = size;
  settings.frameRate = rate;
  settings.audio = false;
  settings.syncInterval = sync;
  if (!recorder.start(settings)) return {};
  std::vector<uint8_t> bits(ovvideo::DibRowBytes(size.width()) * std::size_t(size.height()));
  uint64_t grain = 0x9E3779B97F4A7C15ull;
  const auto began = Clock::now();
  for (int i = 0; i < pictures; ++i) {
    const uint32_t ms = uint32_t(i) * 1000 / uint32_t(rate);
    ovvideo::ImageToDib(ovvideo::TestPatternCamera::pattern(size, ms), bits.data());
    // Grain of up to 96 over every colour value (as bench_stop_to_play), so the pictures are as
    // large as a webcam's.
    for (uint8_t& b : bits) {
      grain ^= grain << 13;
      grain ^= grain >> 7;
      grain ^= grain << 17;
      b = uint8_t(std::clamp(int(b) + int(grain % 193) - 96, 0, 255));
    }
    uint32_t coded = 0;
    if (!recorder.addPicture(bits.data(), bits.size(), ms, coded)) return {};
  }
  if (!recorder.finish()) return {};
  if (seconds) *seconds = Seconds(began);
  QFile file(recorder.videoPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  std::vector<QByteArray> records;
  for (qsizetype at = 0; at + 8 <= all.size();) {
    const uint32_t length = uint32_t(uint8_t(all[at])) | uint32_t(uint8_t(all[at + 1])) << 8 |
                            uint32_t(uint8_t(all[at + 2])) << 16 |
                            uint32_t(uint8_t(all[at + 3])) << 24;
    records.push_back(all.mid(at, length));
    at += length;
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::path(CORVANA_BINARY_DIR) / "bench-scratch" / "working-file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const QString folder = QString::fromStdString(dir.string());

  // 1a. The writing side: 3 minutes of 640x480 records at 30 per second, a flush every 90
  // records (3 s of pictures) against none.
  constexpr int kRate = 30;
  const std::vector<QByteArray> vga =
      Record(folder, QSize(640, 480), 60, kRate, std::chrono::milliseconds(-1), nullptr);
  if (vga.empty()) {
    std::fprintf(stderr, "bench_working_file: the recording failed\n");
    return 1;
  }
  const int kRecords = 180 * kRate;
  auto write = [&](int flushEvery) {
    ovvideo::WorkingFile file;
    file.setSyncInterval(std::chrono::milliseconds(-1));
    if (!file.open(QDir(folder).filePath("write.dat"), nullptr)) return -1.0;
    const auto began = Clock::now();
    for (int i = 0; i < kRecords; ++i) {
      const QByteArray& r = vga[std::size_t(i) % vga.size()];
      if (!file.append(r.constData(), std::size_t(r.size()))) return -1.0;
      if (flushEvery > 0 && (i + 1) % flushEvery == 0 && !file.sync()) return -1.0;
    }
    const double s = Seconds(began);
    (void)file.close();
    return s;
  };
  std::vector<double> flushed, plain, every;
  for (int i = 0; i < runs; ++i) {
    plain.push_back(write(0));
    flushed.push_back(write(3 * kRate));
    every.push_back(write(1));
  }
  const double plainS = benchsupport::Median(plain), flushedS = benchsupport::Median(flushed),
               everyS = benchsupport::Median(every);
  std::printf(
      "write %d VGA records (%.1f MB): no flush %.3f s, flush every 3 s of pictures %.3f s "
      "(ratio %.2f), flush every record %.3f s (ratio %.2f)\n",
      kRecords, double(fs::file_size(dir / "write.dat")) / 1e6, plainS, flushedS, flushedS / plainS,
      everyS, everyS / plainS);
  std::printf("one flush per 3 s of pictures costs %.2f ms, %.3f%% of the 3 s\n",
              (flushedS - plainS) / (kRecords / 90.0) * 1000,
              (flushedS - plainS) / (kRecords / 90.0) / 3.0 * 100);

  // 1b. A whole compressed recording (encoding included): flush after every picture or never.
  std::vector<double> recNever, recEvery;
  for (int i = 0; i < runs; ++i) {
    double s = 0;
    Record(folder, QSize(352, 288), 150, 15, std::chrono::milliseconds(-1), &s);
    recNever.push_back(s);
    Record(folder, QSize(352, 288), 150, 15, std::chrono::milliseconds(0), &s);
    recEvery.push_back(s);
  }
  std::printf(
      "compressed recording, 150 pictures 352x288: never flushed %.3f s, flushed after "
      "every picture %.3f s (ratio %.2f)\n",
      benchsupport::Median(recNever), benchsupport::Median(recEvery),
      benchsupport::Median(recEvery) / benchsupport::Median(recNever));

  // 2. A 5-minute message with sound, killed in its last record.
  const std::vector<QByteArray> cif =
      Record(folder, QSize(352, 288), 150, 15, std::chrono::milliseconds(-1), nullptr);
  const fs::path work = dir / "work", source = dir / "source";
  fs::create_directories(source);
  {
    QFile video(QString::fromStdString((source / workfiles::kMessageVideoFile).string()));
    if (!video.open(QIODevice::WriteOnly)) return 1;
    constexpr int kPictures = 5 * 60 * 15;
    for (int i = 0; i < kPictures; ++i) {
      QByteArray r = cif[std::size_t(i) % cif.size()];
      const uint32_t ms = uint32_t(i) * 1000 / 15;
      for (int b = 0; b < 4; ++b) r[4 + b] = char(ms >> (8 * b));
      video.write(i + 1 == kPictures ? r.left(r.size() / 2) : r);
    }
    std::vector<int16_t> tone(11025 * 300);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i % 100) * 200 - 10000);
    const QString sound = QString::fromStdString((source / workfiles::kMessageSoundFile).string());
    if (!gsm610::Gsm610Wav::writeFile(sound, tone.data(), tone.size(), 11025)) return 1;
    workfiles::RecordingMarker marker;
    marker.pictureSize = QSize(352, 288);
    marker.sizeClass = 1;
    marker.started = QDateTime::currentDateTimeUtc();
    if (!workfiles::WriteMarker(QString::fromStdString(source.string()), marker)) return 1;
  }
  const QString stub = QStringLiteral(CORVANA_PANEL_DIR "/_VExtract.exe");
  std::vector<double> recover, copy;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(work);
    fs::copy(source, work);
    const QString w = QString::fromStdString(work.string());
    const auto began = Clock::now();
    const auto found = workfiles::FindUnsaved(w);
    if (!found || !found.value()) return 1;
    const auto made = workfiles::Recover(w, {stub, QDir(folder).filePath("recovered.exe"), {}});
    if (!made) {
      std::fprintf(stderr, "bench_working_file: %s\n", qPrintable(made.error().reason));
      return 1;
    }
    recover.push_back(Seconds(began));
    fs::remove_all(dir / "copied");
    const auto copied = Clock::now();
    if (!Run({"cp", "-r", source.string(), (dir / "copied").string()})) return 1;
    copy.push_back(Seconds(copied));
  }
  std::printf(
      "find and recover a 5-minute 352x288 message (%.1f MB): %.3f s; cp of its files "
      "%.3f s; ratio %.2f\n",
      double(fs::file_size(source / workfiles::kMessageVideoFile) +
             fs::file_size(source / workfiles::kMessageSoundFile)) /
          1e6,
      benchsupport::Median(recover), benchsupport::Median(copy),
      benchsupport::Median(recover) / benchsupport::Median(copy));
  fs::remove_all(dir);
  return 0;
}
