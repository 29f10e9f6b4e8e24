/*
 * Helpers shared by the H.263 decoder tests. runTool spawns a program found on PATH and collects
 * its standard output; probePictureTypes and ffmpegDecode use it to ask ffprobe and ffmpeg about a
 * stream. readFile and writeFile move whole files as bytes, and splitPictures cuts a raw stream at
 * each picture start code. scratchFolder hands out per-process folders that a static owner deletes
 * when the process exits.
 */
#include "H263TestTools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

// Handed to posix_spawnp so the child inherits this process's environment, PATH included.
extern char** environ;

namespace h263test {

// Returns the child's exit code, or -1 when argv is empty, the pipe or the spawn fails, waiting
// fails, or the child ends by a signal. Only standard output is captured; standard error stays
// this process's own.
int runTool(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write end becomes standard output and both original pipe descriptors are
  // closed, so the child's stdout is the only writer it keeps.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end here, or the read loop below never sees end of file and
  // blocks.
  close(pipeFds[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n = 0;
    // The pipe is drained before waitpid, because a child writing more than the pipe holds would
    // block and never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Output is filled whenever the child was reaped, even when its exit code is nonzero.
  if (output != nullptr) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the whole file as binary and returns false only when it cannot be opened, so an empty file
// gives true and empty data.
bool readFile(const std::string& path, Bytes& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Replaces any existing file; the result is the stream's state after the write.
bool writeFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// A picture starts at 00 00 followed by a byte whose top six bits are 100000, so 00 00 82 starts
// one and 00 00 84 does not. Each piece runs to the next start or to the stream's end. Bytes
// before the first start are dropped, and a stream with no start gives no pictures.
std::vector<Bytes> splitPictures(const Bytes& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  }
  std::vector<Bytes> pictures;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
    pictures.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                          stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return pictures;
}

// Gives one picture type per frame, the first character of each ffprobe line. It is empty when
// ffprobe fails, which looks the same as a stream with no frames.
std::vector<char> probePictureTypes(const std::string& path) {
  std::string text;
  if (runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_frames", "-show_entries",
               "frame=pict_type", "-of", "csv=p=0", path},
              &text) != 0)
    return {};
  std::vector<char> types;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) types.push_back(line[0]);
  }
  return types;
}

bool ffmpegDecode(const std::string& path, const std::string& pixelFormat, Bytes& frames) {
  // Frames land beside the input: clip.h263 with rgb24 gives clip.h263.rgb24, and -y overwrites
  // it. passthrough keeps one output frame per decoded frame, so the result is all frames back to
  // back.
  const std::string out = path + "." + pixelFormat;
  if (runTool({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path, "-fps_mode",
               "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, out}) != 0)
    return false;
  return readFile(out, frames);
}

namespace {

// The scratch folders of this test process, removed when it ends. Each process has its own, so
// tests running side by side never share a file.
struct ScratchFolders {
  // Runs during static destruction; the error_code overload keeps a failed removal from throwing
  // while the process exits.
  ~ScratchFolders() {
    std::error_code ignored;
    for (const auto& f : folders) std::filesystem::remove_all(f, ignored);
  }
  std::vector<std::filesystem::path> folders;
};

}  // namespace

// Gives <binary dir>/test-scratch/<name>-<pid> and creates it on the first call for that name.
// Later calls with the same name return the same folder and do not create or record it again.
std::string scratchFolder(const std::string& name) {
  // A function-local static, built on the first call and destroyed at exit, taking every folder it
  // lists with it.
  static ScratchFolders made;
  const std::filesystem::path folder = std::filesystem::path(CORVANA_BINARY_DIR) / "test-scratch" /
                                       (name + "-" + std::to_string(getpid()));
  if (std::find(made.folders.begin(), made.folders.end(), folder) == made.folders.end()) {
    std::filesystem::create_directories(folder);
    made.folders.push_back(folder);
  }
  return folder.string();
}

}  // namespace h263test
