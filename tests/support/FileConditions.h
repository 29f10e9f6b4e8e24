// Files for the open and save tests: media made by ffmpeg and sox, whole-file reads and writes,
// and the two obstacles a save meets: a folder that refuses new files (read-only) and writes that
// stop at a size limit (a full disk).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <unistd.h>

namespace paneltest {

// Runs a program of someone else's (ffmpeg, sox, ffprobe, vmsg); true when it exited 0.
inline bool Tool(const QString& program, const QStringList& arguments, QString* out = nullptr) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.start();
  if (!process.waitForFinished(120000)) return false;
  if (out) *out = QString::fromUtf8(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A 1 s AVI of the test pattern (pictures from ffmpeg's mpeg4 encoder), with a 440 Hz PCM tone
// when asked.
inline bool MakeAvi(const QString& path, int width, int height, bool withSound) {
  QStringList args{"-nostdin", "-loglevel",
                   "error",    "-y",
                   "-f",       "lavfi",
                   "-i",       QStringLiteral("testsrc=size=%1x%2:rate=10").arg(width).arg(height)};
  if (withSound)
    args << "-f"
         << "lavfi"
         << "-i"
         << "sine=frequency=440:sample_rate=11025";
  args << "-t"
       << "1"
       << "-c:v"
       << "mpeg4";
  if (withSound)
    args << "-c:a"
         << "pcm_s16le"
         << "-shortest";
  args << path;
  return Tool("ffmpeg", args);
}

// A 1 s tone WAV from sox: GSM 6.10 at 8000 Hz, or 16-bit PCM at 11025 Hz.
inline bool MakeWav(const QString& path, bool gsm) {
  QStringList args{"-n", "-r", gsm ? "8000" : "11025", "-c", "1"};
  if (gsm)
    args << "-e"
         << "gsm-full-rate";
  else
    args << "-b"
         << "16"
         << "-e"
         << "signed-integer";
  args << path << "synth"
       << "1"
       << "sine"
       << "440";
  return Tool("sox", args);
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// While it lives, no new file can be made in the folder (files already there stay writable, as
// in a folder of someone else's where the user may still write one file): its mode is r-x. Root
// passes over folder modes, so a test run by root also gives up that power for the calling
// thread (and threads it starts) meanwhile, and meets the same "permission denied" a user does.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(QString folder) : folder_(std::move(folder)) {
    ok_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (ok_ && ::geteuid() == 0) ok_ = SetOverride(false);
  }
  ~ReadOnlyFolder() {
    if (::geteuid() == 0) SetOverride(true);
    QFile::setPermissions(folder_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  bool ok() const { return ok_; }

 private:
  // Raises or drops the calling thread's effective power to pass over file and folder modes.
  static bool SetOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (on)
      data[0].effective |= bits & data[0].permitted;
    else
      data[0].effective &= ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  QString folder_;
  bool ok_ = false;
};

// While it lives, no file of this process can grow past `bytes`: writes past it fail the way
// they do on a full disk (the limit's signal is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  bool ok() const { return ok_; }

 private:
  struct rlimit previous_ {};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace paneltest
