// Assembling a message from a 50 MB video data file against `cp` of the same file, in the same
// run and in alternating rounds; prints the median ratio of the two times (Make / cp).
#include "messagefile/MessageAssembler.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/Figures.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kVideoBytes = 50LL * 1024 * 1024;

struct Files {
  QTemporaryDir dir;
  QString stub, video, target, copy;
  bool ok = false;

  Files() {
    if (!dir.isValid()) return;
    stub = dir.filePath("_VExtract.exe");
    video = dir.filePath("ovAviFile.dat");
    target = dir.filePath("message.exe");
    copy = dir.filePath("copy.dat");
    QByteArray stubBytes(100000, '\xAA');
    stubBytes.replace(5000, 4, "VDIM");
    QFile s(stub);
    if (!s.open(QIODevice::WriteOnly) || s.write(stubBytes) != stubBytes.size()) return;
    QFile v(video);
    if (!v.open(QIODevice::WriteOnly)) return;
    std::mt19937 random(7);
    QByteArray chunk(1 << 20, 0);
    for (qint64 written = 0; written < kVideoBytes; written += chunk.size()) {
      for (char& c : chunk) c = static_cast<char>(random());
      if (v.write(chunk) != chunk.size()) return;
    }
    ok = true;
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// Runs `cp` on the video data file; false when it fails.
bool Cp(const Files& files) {
  const QByteArray from = QFile::encodeName(files.video);
  const QByteArray to = QFile::encodeName(files.copy);
  std::vector<char*> argv{const_cast<char*>("cp"), const_cast<char*>(from.constData()),
                          const_cast<char*>(to.constData()), nullptr};
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Make(const Files& files) {
  int headerOffset = 0;
  return messagefile::MakeMessage(files.stub, files.video, {}, files.target, 176, 144, headerOffset)
      .ok();
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One benchmark iteration is one round: Make and cp once each, in alternating order, so that
// both meet the same state of the page cache and of the disk's write-back. The counters are
// the medians over all rounds; one Make and one cp before the rounds warm the page cache.
void BM_MakeVsCp(benchmark::State& state) {
  Files& files = TheFiles();
  if (!files.ok) return state.SkipWithError("cannot write the input files");
  if (!Make(files) || !Cp(files)) return state.SkipWithError("make or cp failed");
  std::vector<double> make;
  std::vector<double> cp;
  std::vector<double> ratio;
  bool makeFirst = true;
  for (auto _ : state) {
    double times[2] = {0, 0};  // Make, cp
    for (int step = 0; step < 2; ++step) {
      const bool runMake = (step == 0) == makeFirst;
      const auto start = std::chrono::steady_clock::now();
      if (!(runMake ? Make(files) : Cp(files))) return state.SkipWithError("make or cp failed");
      times[runMake ? 0 : 1] = Milliseconds(std::chrono::steady_clock::now() - start);
    }
    state.SetIterationTime((times[0] + times[1]) / 1000);
    make.push_back(times[0]);
    cp.push_back(times[1]);
    ratio.push_back(times[0] / times[1]);
    makeFirst = !makeFirst;
  }
  state.counters["make_ms"] = benchsupport::Median(make);
  state.counters["cp_ms"] = benchsupport::Median(cp);
  state.counters["ratio"] = benchsupport::Median(ratio);
  std::printf(
      "ratio Make/cp on 50 MB, median of %zu alternating rounds: %.3f (Make %.2f ms, cp %.2f ms)\n",
      ratio.size(), benchsupport::Median(ratio), benchsupport::Median(make),
      benchsupport::Median(cp));
}

BENCHMARK(BM_MakeVsCp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
