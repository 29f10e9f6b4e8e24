// What SIGTERM and SIGHUP do while a recording runs: the recording's working files are sealed
// (cut to whole records, their lengths written) and its marker says so, then the program ends at
// once; making the message waits for the next start. A logout sends SIGHUP or SIGTERM and
// SIGKILL soon after, so this takes a few milliseconds, never an assembly.
//
// Sealing takes locks, writes files and renames the marker, none of which a signal handler may
// do. So the handler only writes the signal's number into a pipe; a thread of our own, asleep on
// that pipe, runs the seal routines with the ordinary calls and ends the program. The routines
// take the same lock as the writers of their files, so a record being written is finished
// before it, and no record starts after it.
//
// While nothing records, a signal goes on to the handler that was installed before (the panel's
// own quit path) or, without one, does what it would have done by default.
#pragma once

#include <functional>

namespace workfiles {

class SealOnSignal {
 public:
  using Seal = std::function<void()>;

  // Registers the seal routine of a recording that starts; the number given back removes it.
  // Thread-safe. A routine runs at most once, on the sealing thread.
  static int add(Seal seal);
  // Removes a routine; when a seal is running it waits for it (the program then ends).
  static void remove(int id);

  // Installs the handlers for SIGTERM and SIGHUP and starts the sealing thread (once per
  // process; later calls do nothing). False when the pipe or the thread cannot be made.
  static bool install();

  // Runs every registered routine now, on the caller's thread (what a signal does before the
  // program ends; for the tests and for a quit path that wants the same).
  static void sealAll();

  // How many recordings have a seal routine registered.
  static int active();
};

}  // namespace workfiles
