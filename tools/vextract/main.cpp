// _VExtract.exe: the player stub. A copy of it with a message appended plays that message in a
// window of its own, once, and exits 0 at its end or when the window is closed; the plain stub
// says that it holds none. The program part needs nothing but the C library at load time.
//
//   _VExtract.exe                      plays the message appended to this very file
//   _VExtract.exe --from-copy MESSAGE  run by the file's shell part from a private copy of the
//                                      program part: removes that copy, plays MESSAGE
//   _VExtract.exe --can-run            exits 0 (the shell part's test of a folder)
//
// Exit codes: 0 played (or no message), 1 damaged message, 2 no display.
// CORVANA_STUB_TRACE=FILE writes one line per picture shown (see PictureTrace);
// CORVANA_DEVICES=builtin... plays the sound nowhere at the real rate;
// CORVANA_STUB_WINDOW=offscreen draws into memory instead of a window;
// CORVANA_STUB_VERBOSE=1 lets FFmpeg speak and says how pictures reach the screen.
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "PictureDecoder.h"
#include "SoundOutput.h"
#include "StubClock.h"
#include "StubMessage.h"
#include "StubPlayback.h"
#include "StubWindow.h"

namespace {

std::string OwnProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void SleepMs(int ms) {
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

// The whole run; its result is the exit code.
static int Play(int argc, char** argv) {
  std::string path;
  if (argc == 2 && std::strcmp(argv[1], "--can-run") == 0) return 0;
  if (argc == 3 && std::strcmp(argv[1], "--from-copy") == 0) {
    // The shell part made this copy for this one run: it goes at once (only a copy by its
    // private name, never a program file someone started this way by hand).
    const std::string self = OwnProgramPath();
    if (self.find("/.video-message.") != std::string::npos) ::unlink(self.c_str());
    path = argv[2];
  } else if (argc == 1) {
    path = OwnProgramPath();
  } else {
    std::fprintf(stderr, "usage: %s  (plays the message this file carries)\n", argv[0]);
    return 1;
  }

  const vextract::StubMessage message = vextract::ReadStubMessage(path);
  switch (message.state) {
    case vextract::StubMessage::State::None:
      std::puts("This program holds no message.");
      return 0;
    case vextract::StubMessage::State::Broken:
      std::fprintf(stderr, "The message in this program is damaged: %s\n", message.problem.c_str());
      return 1;
    case vextract::StubMessage::State::Present:
      break;
  }

  vextract::SetDecoderLogging(std::getenv("CORVANA_STUB_VERBOSE") != nullptr);
  const vextract::WindowPlan plan = vextract::PlanWindow(
      message.summary.header.width, message.summary.header.height, message.lengthMs());
  std::unique_ptr<vextract::StubWindow> window;
  if (const char* kind = std::getenv("CORVANA_STUB_WINDOW");
      kind && !std::strcmp(kind, "offscreen")) {
    window = std::make_unique<vextract::BuiltinWindow>(plan, &SleepMs);
  } else {
    std::string why;
    window = vextract::MakeXcbWindow(plan, why);
    if (window == nullptr) {
      std::fprintf(stderr, "Cannot show the video message: %s.\n", why.c_str());
      return 2;
    }
  }

  if (std::getenv("CORVANA_STUB_VERBOSE") != nullptr)
    std::fprintf(stderr, "Video message: %s.\n", window->drawing().c_str());

  vextract::SystemClock clock;
  vextract::StubPlayback playback(message, *window, clock);
  if (!message.sound.empty()) {
    std::string why;
    std::unique_ptr<vextract::SoundOutput> output =
        StartsWith(std::getenv("CORVANA_DEVICES"), "builtin") ? vextract::MakeBuiltinOutput(clock)
                                                              : vextract::MakeAlsaOutput(why);
    playback.useSound(std::move(output), why);
    if (!playback.hasSound()) std::fprintf(stderr, "No sound: %s.\n", why.c_str());
  }
  vextract::PictureTrace trace;
  if (const char* tracePath = std::getenv("CORVANA_STUB_TRACE"); tracePath && *tracePath) {
    if (trace.open(tracePath)) playback.traceTo(&trace);
  }
  switch (playback.run()) {
    case vextract::StubPlayback::End::Finished:
    case vextract::StubPlayback::End::Closed:
      return 0;
    case vextract::StubPlayback::End::DisplayLost:
      std::fprintf(stderr, "The video message stopped: %s.\n", window->failure().c_str());
      return 2;
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Play(argc, argv);
  } catch (const std::exception& error) {
    // Out of memory for a message, say: one line, never a crash.
    std::fprintf(stderr, "Cannot play the video message: %s.\n", error.what());
    return 1;
  }
}
