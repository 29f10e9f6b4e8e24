// The codec libraries' log lines go through here instead of straight to the terminal: they are
// dropped unless a listener was set (vmsg's --verbose sets one that prints them). Whoever uses
// the libraries calls Route() before its first library call; the listener is one per process,
// as the libraries' log is.
#pragma once

#include <functional>
#include <string>

namespace avlog {

// level: the libraries' level (0 panic .. 48 debug); line: one line without its line end,
// prefixed with the name of the part that wrote it ("[mjpeg @ 0x...] ...").
using Listener = std::function<void(int level, const std::string& line)>;

// Takes the libraries' log over (once per process; later calls do nothing).
void Route();

// Routes, and sends every further line to the listener (an empty one: nobody hears them).
void SetListener(Listener listener);

}  // namespace avlog
