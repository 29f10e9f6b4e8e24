#include "MessageTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <csignal>

namespace messagetest {

Bytes ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return Bytes(data.begin(), data.end());
}

bool WriteBytes(const QString& path, const Bytes& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes SyntheticStub(size_t before, size_t area, size_t after) {
  Bytes stub(before, 0xAA);
  for (char c : std::string("VDIM")) stub.push_back(static_cast<uint8_t>(c));
  stub.insert(stub.end(), area, 0);
  stub.insert(stub.end(), after, 0xAA);
  return stub;
}

void Put16(Bytes& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<uint8_t>(value);
  bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t Get16(const Bytes& bytes, size_t at) {
  return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes.at(at)) | (static_cast<uint32_t>(bytes.at(at + 1)) << 8) |
         (static_cast<uint32_t>(bytes.at(at + 2)) << 16) |
         (static_cast<uint32_t>(bytes.at(at + 3)) << 24);
}

ProgramRun Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
    run.err = process.errorString();
    return run;
  }
  run.crashed = process.exitStatus() != QProcess::NormalExit;
  run.exitCode = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

BoundedRun RunBounded(const QString& program, const QStringList& arguments,
                      const RunLimits& limits) {
  QProcess process;
  const qint64 fileSizeLimit = limits.fileSizeLimit;
  process.setChildProcessModifier([fileSizeLimit] {
    if (fileSizeLimit <= 0) return;
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : limits.environment) {
    const qsizetype equals = entry.indexOf(u'=');
    environment.insert(entry.left(equals), entry.mid(equals + 1));
  }
  process.setProcessEnvironment(environment);
  QElapsedTimer clock;
  clock.start();
  process.start(program, arguments);
  BoundedRun run;
  if (!process.waitForStarted(limits.timeoutMs)) {
    run.err = process.errorString();
    return run;
  }
  if (!process.waitForFinished(limits.timeoutMs)) {
    run.timedOut = true;
    process.kill();
    process.waitForFinished(-1);
  }
  run.elapsedMs = clock.elapsed();
  run.crashed = process.exitStatus() != QProcess::NormalExit;
  run.exitCode = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace messagetest
