/*
 * Test helpers move whole files to and from byte vectors and build synthetic stubs with a marker.
 * Put and Get read and write little-endian fields after Place has checked that the field lies
 * inside the vector. Run and RunBounded pass programs to the shared tool runner and copy its exit
 * code, crash flag and output text into the message tests' own result types. FilesIn lists a
 * folder so that before and after listings can be compared.
 */
#include "MessageTestFiles.h"

#include <QDir>
#include <QFile>

#include "platform/LittleEndian.h"
#include "support/ToolRun.h"

namespace messagetest {

Bytes ReadBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened yields an empty vector, the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return Bytes(data.begin(), data.end());
}

bool WriteBytes(const QString& path, const Bytes& bytes) {
  QFile file(path);
  // Truncate drops an old longer tail; success needs every byte written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes SyntheticStub(size_t before, size_t area, size_t after) {
  Bytes stub(before, 0xAA);
  // The loop writes the four letters without a terminating zero.
  for (char c : std::string("VDIM")) stub.push_back(static_cast<uint8_t>(c));
  stub.insert(stub.end(), area, 0);
  stub.insert(stub.end(), after, 0xAA);
  return stub;
}

namespace {

// Where `width` bytes at `at` start; throws (failing the test) when they are not all there.
template <typename Buffer>
auto Place(Buffer& bytes, size_t at, size_t width) {
  // at() throws std::out_of_range when the field's last byte is past the end; for example, Get32
  // at 44 on a 46-byte vector checks index 47.
  static_cast<void>(bytes.at(at + width - 1));
  return bytes.data() + at;
}

}  // namespace

void Put16(Bytes& bytes, size_t at, uint16_t value) {
  platform::PutLe16(Place(bytes, at, 2), value);
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  platform::PutLe32(Place(bytes, at, 4), value);
}

uint16_t Get16(const Bytes& bytes, size_t at) { return platform::GetLe16(Place(bytes, at, 2)); }

uint32_t Get32(const Bytes& bytes, size_t at) { return platform::GetLe32(Place(bytes, at, 4)); }

ProgramRun Run(const QString& program, const QStringList& arguments) {
  const corvana::test::ToolRun run = corvana::test::runTool(program, arguments);
  return {run.exitCode, run.crashed, run.outText(), run.errText()};
}

BoundedRun RunBounded(const QString& program, const QStringList& arguments,
                      const RunLimits& limits) {
  corvana::test::ToolLimits bounds;
  bounds.timeoutMs = limits.timeoutMs;
  bounds.fileSizeLimit = limits.fileSizeLimit;
  for (const QString& entry : limits.environment)
    bounds.environment.push_back(entry.toLocal8Bit().toStdString());
  const corvana::test::ToolRun run = corvana::test::runTool(program, arguments, bounds);
  BoundedRun bounded;
  // Fills the ProgramRun part first, then the two fields only BoundedRun has.
  static_cast<ProgramRun&>(bounded) = {run.exitCode, run.crashed, run.outText(), run.errText()};
  bounded.timedOut = run.timedOut;
  bounded.elapsedMs = run.elapsedMs;
  return bounded;
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace messagetest
