// The stub's window: shows scaled pictures and reports the viewer's keys and the closing. The
// real one is an X11 window through XCB (linked statically); the built-in one draws into
// memory, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PictureDecoder.h"

namespace vextract {

enum class WindowEvent { None, TogglePause, Close, Redraw };

class StubWindow {
 public:
  virtual ~StubWindow() = default;

  // The picture area inside the window: the largest rectangle of the picture's aspect that
  // fits, centred (the rest is black).
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  virtual Area pictureArea() const = 0;
  // True when pictures are wanted with blue in the lowest byte.
  virtual bool lsbFirst() const { return true; }
  // Shows a picture scaled to pictureArea().
  virtual bool show(const ScaledPicture& picture) = 0;
  // Waits up to `timeoutMs` for the next event (0: only looks).
  virtual WindowEvent next(int timeoutMs) = 0;
  // How pictures reach the screen, in a few words (told when asked for).
  virtual std::string drawing() const { return "pictures in memory"; }
  // Why the window failed (the display went away), empty while it works.
  virtual std::string failure() const { return {}; }
};

// The window's first size: 2x for a picture of the small class, 1x otherwise.
struct WindowPlan {
  int pictureWidth = 0, pictureHeight = 0;
  int width = 0, height = 0;
  std::string title;  // UTF-8
};
WindowPlan PlanWindow(int pictureWidth, int pictureHeight, uint32_t lengthMs);

// The largest area of the picture's aspect inside a window of the given size, centred.
StubWindow::Area FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

// An X11 window on the display $DISPLAY names; nothing, with `why` set, without a display.
std::unique_ptr<StubWindow> MakeXcbWindow(const WindowPlan& plan, std::string& why);

// A window in memory: keeps every picture shown; events come from a list. Waiting for an event
// is handed to `wait` (the milliseconds asked for): a real sleep, or a test clock's advance.
class BuiltinWindow final : public StubWindow {
 public:
  BuiltinWindow(const WindowPlan& plan, std::function<void(int)> wait)
      : plan_(plan), wait_(std::move(wait)) {}
  Area pictureArea() const override {
    return FitPicture(plan_.pictureWidth, plan_.pictureHeight, plan_.width, plan_.height);
  }
  bool show(const ScaledPicture& picture) override {
    ++shown_;
    last_ = picture;
    return true;
  }
  WindowEvent next(int timeoutMs) override {
    if (events_.empty()) {
      if (timeoutMs > 0 && wait_) wait_(timeoutMs);
      return WindowEvent::None;
    }
    const WindowEvent event = events_.front();
    events_.erase(events_.begin());
    return event;
  }

  void queue(WindowEvent event) { events_.push_back(event); }
  int shown() const { return shown_; }
  const ScaledPicture& last() const { return last_; }

 private:
  WindowPlan plan_;
  std::function<void(int)> wait_;
  std::vector<WindowEvent> events_;
  int shown_ = 0;
  ScaledPicture last_;
};

}  // namespace vextract
