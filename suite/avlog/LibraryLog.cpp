#include "avlog/LibraryLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace avlog {
namespace {

// Who hears the lines; shared by the threads the libraries log from.
class Router {
 public:
  static Router& instance() {
    static Router router;
    return router;
  }

  void route() {
    std::call_once(installed_, [] { av_log_set_callback(&Router::receive); });
  }

  void setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

 private:
  // The libraries' callback: formats the piece as FFmpeg would print it and hands whole lines on.
  static void receive(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    // A line may come in several pieces; the prefix belongs only to a line's first piece.
    thread_local int printPrefix = 1;
    thread_local std::string pending;
    char piece[1024];
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    pending += piece;
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty()) instance().deliver(level, line);
    }
  }

  void deliver(int level, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (listener_) listener_(level, line);
  }

  std::once_flag installed_;
  std::mutex mutex_;
  Listener listener_;
};

}  // namespace

void Route() { Router::instance().route(); }

void SetListener(Listener listener) {
  Router& router = Router::instance();
  router.route();
  router.setListener(std::move(listener));
}

}  // namespace avlog
