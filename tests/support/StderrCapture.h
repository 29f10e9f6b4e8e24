// What a piece of code writes to the process's standard error, taken through a file so that the
// C libraries' own writes (FFmpeg's log, for one) are caught as well as ours.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace corvana::test {

// Runs `run` with standard error sent to `file` and gives what was written there; nothing when
// standard error could not be redirected.
inline std::optional<std::string> CaptureStderr(const std::string& file,
                                                const std::function<void()>& run) {
  std::fflush(stderr);
  const int terminal = dup(STDERR_FILENO);
  if (terminal < 0) return std::nullopt;
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    close(terminal);
    return std::nullopt;
  }
  dup2(out, STDERR_FILENO);
  close(out);
  run();
  std::fflush(stderr);
  dup2(terminal, STDERR_FILENO);
  close(terminal);
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvana::test
