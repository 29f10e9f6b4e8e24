/*
 * Builds a private desktop under a root folder and points this process's PATH, XDG and bus
 * variables at it. With that in place, opening a mailto link starts a shell-script client that
 * writes its start time and arguments as a note in the log folder. waitForClient polls that
 * folder, takes the first finished note and parses it. NowNs reads the same realtime clock the
 * script's date uses, so the two can be subtracted. The constructor must run before anything
 * launches the client, since only the environment changes route the launch here.
 */
#include "support/StandInMailDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <ctime>

#include "outside/Companions.h"
#include "platform/Files.h"

namespace benchsupport {

namespace {

// Parent folders are made first. Returns false when the bytes cannot all be written or, when
// asked, the owner-execute bit cannot be set.
bool WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace

StandInMailDesktop::StandInMailDesktop(const QString& root) : log_(root + QStringLiteral("/log")) {
  const QString bin = root + QStringLiteral("/bin");
  QDir().mkpath(log_);
  QDir().mkpath(root + QStringLiteral("/run"));
  // The runtime folder is limited to its owner, as XDG runtime directories are expected to be.
  QFile::setPermissions(root + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The client's first act is to note the time; then its arguments, each ended by a zero byte.
  ready_ = WriteFile(bin + QStringLiteral("/thunderbird"),
                     QStringLiteral("#!/bin/sh\nstarted=$(date +%s%N)\nout='%1'/thunderbird.$$\n"
                                    "{ printf '%s\\n' \"$started\"; printf '%s\\0' \"$@\"; } "
                                    "> \"$out.part\" && mv \"$out.part\" \"$out\"\n")
                         .arg(log_)
                         .toUtf8(),
                     true);
  // Each step runs only if all earlier ones worked, so ready_ stays false after the first failure.
  ready_ = ready_ &&
           WriteFile(root + QStringLiteral("/data/applications/thunderbird.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=thunderbird %u\n");
  ready_ =
      ready_ && WriteFile(root + QStringLiteral("/config/mimeapps.list"),
                          "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop;\n");
  // bin goes first so this thunderbird shadows any other one on PATH.
  qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
  // Points at a folder this code never creates, so no system-wide desktop entries are found.
  qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/none")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toUtf8());
  // Names a socket that is never created, so bus lookups fail instead of reaching a real session.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root + QStringLiteral("/no-bus")).toUtf8());
}

bool StandInMailDesktop::CopyMailPrograms(const QString& programFolder) {
  QDir().mkpath(programFolder);
  // Overwrites any copy already there and stops at the first program that fails.
  for (const char* name : {outside::kMailProgram, outside::kMapiGoBetween}) {
    const QString program = QString::fromLatin1(name);
    if (!platform::CopyFileOverwrite(QStringLiteral(CORVANA_PANEL_DIR "/") + program,
                                     QDir(programFolder).filePath(program))
             .ok())
      return false;
  }
  return true;
}

StandInMailDesktop::ClientRun StandInMailDesktop::waitForClient(int guardMs) {
  ClientRun run;
  QElapsedTimer waited;
  waited.start();
  // Rescans the log folder until guardMs has passed, letting Qt handle events for up to 1 ms
  // between scans.
  while (waited.elapsed() < guardMs) {
    const QStringList notes = QDir(log_).entryList({QStringLiteral("thunderbird.*")}, QDir::Files);
    for (const QString& name : notes) {
      // A note still being written has the .part name; the script renames it only after both
      // printf calls finish.
      if (name.endsWith(QStringLiteral(".part"))) continue;
      QFile note(log_ + u'/' + name);
      if (!note.open(QIODevice::ReadOnly)) continue;
      QByteArray bytes = note.readAll();
      note.close();
      // Removing the note means a later wait sees only later starts of the client.
      note.remove();
      // The first line is the start time in ns and the arguments follow. For example, "42\na\0b\0"
      // gives startedNs 42 and the arguments a and b.
      const qsizetype lineEnd = bytes.indexOf('\n');
      bool number = false;
      run.startedNs = bytes.left(lineEnd).toLongLong(&number);
      // With no newline or a non-numeric first line the start becomes -1, yet the arguments are
      // still parsed from the rest.
      if (!number || lineEnd < 0) run.startedNs = -1;
      bytes = bytes.mid(lineEnd + 1);
      // The last argument's terminating zero is dropped so that split gives no empty final
      // element.
      if (bytes.endsWith('\0')) bytes.chop(1);
      if (!bytes.isEmpty())
        for (const QByteArray& argument : bytes.split('\0'))
          run.arguments << QString::fromUtf8(argument);
      // Only the first finished note is taken; others stay for later calls.
      return run;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return run;
}

int64_t StandInMailDesktop::NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Seconds scaled to ns plus the nanoseconds, the same form as date +%s%N.
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace benchsupport
