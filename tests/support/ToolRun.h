// Runs another program from a test: the command-line tools the tests check our files against
// (ffmpeg, ffprobe, sox, djpeg) and our own programs. No shell; the program is searched on PATH,
// gets nothing on its standard input, and its output and errors are kept.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace corvana::test {

// Bounds of one run; the default has none.
struct ToolLimits {
  int timeoutMs = 0;            // > 0: the program is killed after this long
  long long fileSizeLimit = 0;  // > 0: no file it writes may grow past this many bytes; its
                                // writes past it fail, as on a full disk
  std::vector<std::string> environment;  // "NAME=value" set on top of the test's environment
};

// What a run gave.
struct ToolRun {
  bool started = false;     // the program was found and started
  int exitCode = -1;        // its exit code when it exited on its own, else -1
  bool crashed = false;     // it ended by a signal (the time limit's kill included)
  bool timedOut = false;    // it was killed at the time limit
  long long elapsedMs = 0;  // from the start to its end
  std::string out;          // its standard output
  std::string err;          // its standard error, or why it could not be started

  bool ok() const { return started && !crashed && exitCode == 0; }
  QString outText() const { return QString::fromLocal8Bit(out); }
  QString errText() const { return QString::fromLocal8Bit(err); }
};

// Runs argv[0] with the rest as its arguments and waits for it to end.
ToolRun runTool(const std::vector<std::string>& argv, const ToolLimits& limits = {});
ToolRun runTool(const QString& program, const QStringList& arguments,
                const ToolLimits& limits = {});

}  // namespace corvana::test
