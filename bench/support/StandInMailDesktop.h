// A desktop of our own for the mail benchmarks: a stand-in mail client ("thunderbird") first on
// PATH that notes the moment it started and its arguments, its desktop entry, a mimeapps.list
// naming it the mailto handler, and the XDG variables pointing there, with no session bus. Both
// sides of a mail benchmark hand their file to this one client, so its start-up costs the same
// on each side.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace benchsupport {

class StandInMailDesktop {
 public:
  // Builds the desktop under `root` (an existing folder) and points this process's environment
  // at it; ready() tells whether everything was written.
  explicit StandInMailDesktop(const QString& root);

  bool ready() const { return ready_; }

  // Copies the suite's mail programs (the mail program and the go-between) from the build's
  // program folder into `programFolder`.
  static bool CopyMailPrograms(const QString& programFolder);

  // One start of the client: when it began (ns on the wall clock, as NowNs) and its arguments.
  struct ClientRun {
    int64_t startedNs = -1;
    QStringList arguments;
  };
  // Waits, handling events, until the client has noted a run, takes the note and returns it;
  // startedNs stays -1 when none came within `guardMs`.
  ClientRun waitForClient(int guardMs = 60000);

  // Nanoseconds on the wall clock, the clock the client notes its start on.
  static int64_t NowNs();

 private:
  QString log_;
  bool ready_ = false;
};

}  // namespace benchsupport
