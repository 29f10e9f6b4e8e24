// Small helpers for the message tests: files in and out of byte vectors, synthetic stubs with a
// marker, the committed data made by tests/data/message/make.sh, and running our programs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace messagetest {

using Bytes = std::vector<uint8_t>;

inline QString DataFile(const char* name) {
  return QString(CORVANA_TEST_DATA) + "/message/" + name;
}
inline QString PanelFile(const char* name) { return QString(CORVANA_PANEL_DIR) + "/" + name; }

Bytes ReadBytes(const QString& path);
bool WriteBytes(const QString& path, const Bytes& bytes);
Bytes ToBytes(const std::string& text);

// A stub: `before` filler bytes (0xAA), "VDIM", `area` zero bytes, `after` filler bytes. Its
// header offset is before + 4.
Bytes SyntheticStub(size_t before, size_t area = 64, size_t after = 100);

void Put16(Bytes& bytes, size_t at, uint16_t value);
void Put32(Bytes& bytes, size_t at, uint32_t value);
uint16_t Get16(const Bytes& bytes, size_t at);
uint32_t Get32(const Bytes& bytes, size_t at);

struct ProgramRun {
  int exitCode = -1;
  bool crashed = false;
  QString out;
  QString err;
};

// Runs a program with arguments (no shell) and waits for it.
ProgramRun Run(const QString& program, const QStringList& arguments);

// Bounds for RunBounded.
struct RunLimits {
  int timeoutMs = 20000;      // the program is killed after this long
  qint64 fileSizeLimit = 0;   // > 0: no file it writes may grow past this many bytes (writes fail)
  QStringList environment{};  // "NAME=value" entries set on top of the test's own environment
};

struct BoundedRun : ProgramRun {
  bool timedOut = false;
  qint64 elapsedMs = 0;
};

// Runs a program like Run, killed when it runs past the time limit, and with the file size
// limit set in the child (with the signal that limit raises ignored, so writes past it fail the
// way they do on a full disk).
BoundedRun RunBounded(const QString& program, const QStringList& arguments,
                      const RunLimits& limits);

// Every entry of a folder, hidden ones included, sorted by name.
QStringList FilesIn(const QString& folder);

}  // namespace messagetest
