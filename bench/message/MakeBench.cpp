// Assembling a message from a 50 MB video data file against `cp` of the same file, in the same
// run; prints the ratio of the two times (Make / cp).
#include "message/MessageAssembler.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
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

void BM_Make(benchmark::State& state) {
  Files& files = TheFiles();
  if (!files.ok) return state.SkipWithError("cannot write the input files");
  for (auto _ : state) {
    int headerOffset = 0;
    const auto result = messagefile::MakeMessage(files.stub, files.video, {}, files.target, 176, 144, headerOffset);
    if (!result.ok()) return state.SkipWithError(result.text.toStdString().c_str());
  }
  state.SetBytesProcessed(state.iterations() * kVideoBytes);
}

void BM_Cp(benchmark::State& state) {
  Files& files = TheFiles();
  if (!files.ok) return state.SkipWithError("cannot write the input files");
  const QByteArray from = QFile::encodeName(files.video);
  const QByteArray to = QFile::encodeName(files.copy);
  for (auto _ : state) {
    std::vector<char*> argv{const_cast<char*>("cp"), const_cast<char*>(from.constData()),
                            const_cast<char*>(to.constData()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return state.SkipWithError("cp failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kVideoBytes);
}

BENCHMARK(BM_Make)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the mean real time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto find = [&](const std::string& prefix) {
    for (auto it = reporter.times.begin(); it != reporter.times.end(); ++it) {
      if (it->first.rfind(prefix, 0) == 0) return it;
    }
    return reporter.times.end();
  };
  const auto make = find("BM_Make/");
  const auto cp = find("BM_Cp/");
  if (make == reporter.times.end() || cp == reporter.times.end() || cp->second <= 0) {
    std::printf("ratio Make/cp: not measured\n");
    return 1;
  }
  std::printf("ratio Make/cp on 50 MB: %.3f (Make %.2f ms, cp %.2f ms)\n", make->second / cp->second, make->second,
              cp->second);
  return 0;
}
