// The X11 window through XCB: titled in UTF-8, centred on the screen, resizable with the
// picture's aspect, keys by their keysyms, and the window manager's close through
// WM_DELETE_WINDOW. Pictures go to a local server through shared memory (MIT-SHM 1.2, a memfd
// handed over the socket, so no /dev/shm is needed); to a remote server, or one without the
// extension, in strips that fit its largest request.
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "StubWindow.h"

namespace vextract {

namespace {

// Compared against a key's first keysym only, so Shift makes no difference: Q with Shift still
// closes.
constexpr uint32_t kKeysymSpace = 0x0020;
constexpr uint32_t kKeysymEscape = 0xff1b;
constexpr uint32_t kKeysymQ = 0x0071;

// WM_NORMAL_HINTS flags.
constexpr uint32_t kHintPosition = 4;  // PPosition
constexpr uint32_t kHintSize = 8;      // PSize
constexpr uint32_t kHintMinSize = 16;  // PMinSize
constexpr uint32_t kHintAspect = 128;  // PAspect

// A memory segment the server reads pictures from: one picture at a time, written again only
// after the server said it has taken the last one.
struct SharedSegment {
  // bytes stays null until a segment is attached; ensureSegment and isCompletion test that, not
  // id.
  xcb_shm_seg_t id = 0;
  uint8_t* bytes = nullptr;
  size_t size = 0;
  // Set by showShared after each put and cleared by the completion event, either in awaitSegment
  // or in handle.
  bool busy = false;  // a put not yet completed reads it
};

// Connects to the display and creates a window on it. connect must succeed before any other call.
// show draws through the shared segment or in strips. next turns X events into WindowEvents,
// starting with events held back while show waited for the server.
class XcbWindow final : public StubWindow {
 public:
  // Held events were allocated by XCB and are freed one by one; then the segment mapping is
  // released on this side and the connection closed.
  ~XcbWindow() override {
    for (xcb_generic_event_t* event : held_) std::free(event);
    if (segment_.bytes != nullptr) ::munmap(segment_.bytes, segment_.size);
    if (connection_ != nullptr) xcb_disconnect(connection_);
  }

  // Sets every field the other methods read. On failure `why` gets a phrase and the window is
  // dropped by MakeXcbWindow, so the destructor also closes a connection that failed.
  bool connect(const WindowPlan& plan, std::string& why) {
    plan_ = plan;
    int screenNumber = 0;
    // A null name means the display $DISPLAY names; screenNumber receives the screen it picks.
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
      const char* display = std::getenv("DISPLAY");
      why = display == nullptr || *display == '\0'
                ? "no display: DISPLAY is not set"
                : std::string("no display: cannot reach the display \"") + display + "\"";
      return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps to the chosen screen; a number past the list leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
      why = "no display: the display has no such screen";
      return false;
    }
    screen_ = screens.data;
    if (!findPixelFormat(setup)) {
      why = "the display's colour depth (" + std::to_string(screen_->root_depth) +
            " bits) is not supported";
      return false;
    }
    // Reported through lsbFirst(), so pictures are asked for in the server's byte order.
    lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    loadKeyboard(setup);

    width_ = plan.width;
    height_ = plan.height;
    // Centres on the screen, or pins to 0 when the window is larger. Example: a 640x480 window on
    // a 1920x1080 screen goes to 640,300.
    const int x = std::max(0, (screen_->width_in_pixels - width_) / 2);
    const int y = std::max(0, (screen_->height_in_pixels - height_) / 2);
    window_ = xcb_generate_id(connection_);
    // Values follow the order of the mask bits: back pixel first, then the event mask. Structure
    // notify brings the resizes that handle() reads.
    const uint32_t values[] = {screen_->black_pixel, XCB_EVENT_MASK_EXPOSURE |
                                                         XCB_EVENT_MASK_KEY_PRESS |
                                                         XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root,
                      static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    setTitle(plan.title);
    setHints(x, y);
    // With WM_DELETE_WINDOW listed in WM_PROTOCOLS, the window manager's close arrives as a client
    // message, which handle() turns into Close.
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    deleteWindow_ = atom("WM_DELETE_WINDOW");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, protocols, XCB_ATOM_ATOM, 32,
                        1, &deleteWindow_);
    // WM_CLASS is two NUL-terminated strings, instance then class; sizeof counts the final NUL as
    // well.
    static const char kClass[] = "vextract\0Corvana";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    gc_ = xcb_generate_id(connection_);
    // The black foreground is what clearBorders fills with; graphics exposures are off so drawing
    // raises no extra events.
    const uint32_t gcValues[] = {screen_->black_pixel, 0};
    xcb_create_gc(connection_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  gcValues);
    // The flush sends the window's whole setup before the round trips that follow.
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    // The largest request, in bytes (BIG-REQUESTS raises it where the server offers it).
    maxRequestBytes_ = static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4;
    // Decided once here; ensureSegment can still turn it off later, for the rest of the window's
    // life.
    sharedMemory_ = offersSharedMemory();
    return true;
  }

  std::string drawing() const override {
    return sharedMemory_ ? "pictures through shared memory"
                         : "pictures in strips (" + noSharedMemory_ + ")";
  }

  Area pictureArea() const override {
    return FitPicture(plan_.pictureWidth, plan_.pictureHeight, width_, height_);
  }
  bool lsbFirst() const override { return lsbFirst_; }

  // Returns false once the connection has an error. The margins around the picture area are filled
  // black on every call, then the picture goes through shared memory, or in strips when that
  // fails.
  bool show(const ScaledPicture& picture) override {
    if (xcb_connection_has_error(connection_)) return false;
    const Area area = pictureArea();
    clearBorders(area);
    // When showShared fails, the same picture is sent in strips below.
    if (sharedMemory_ && showShared(picture, area)) return xcb_flush(connection_) > 0;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    // Each strip's request: a 24-byte head and the rows.
    const size_t rowsPerStrip = std::max<size_t>(1, (maxRequestBytes_ - 64) / rowBytes);
    // Example: a 1280-pixel-wide picture has 5120-byte rows; with the default 262140 request
    // bytes, (262140 - 64) / 5120 gives 51 rows per strip. The last strip takes whatever rows
    // remain.
    for (int row = 0; row < picture.height;) {
      const int rows = static_cast<int>(
          std::min<size_t>(rowsPerStrip, static_cast<size_t>(picture.height - row)));
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                    static_cast<uint16_t>(picture.width), static_cast<uint16_t>(rows),
                    static_cast<int16_t>(area.x), static_cast<int16_t>(area.y + row), 0, depth_,
                    static_cast<uint32_t>(rowBytes * static_cast<size_t>(rows)),
                    picture.pixels.data() + rowBytes * static_cast<size_t>(row));
      row += rows;
    }
    return xcb_flush(connection_) > 0;
  }

  // A connection error reads as Close, so the player stops.
  WindowEvent next(int timeoutMs) override {
    if (xcb_connection_has_error(connection_)) return WindowEvent::Close;
    xcb_generic_event_t* event = nullptr;
    // Events held by awaitSegment come first, in the order they arrived.
    if (!held_.empty()) {
      event = held_.front();
      held_.pop_front();
    } else if (timeoutMs > 0) {
      // Only what was read already; the socket is looked at once, by poll.
      event = xcb_poll_for_queued_event(connection_);
    } else {
      // With no timeout the socket is read once without blocking.
      event = xcb_poll_for_event(connection_);
    }
    // Nothing queued yet: waits up to the timeout for the socket to become readable, then reads
    // what arrived; nothing by then gives None.
    if (event == nullptr && timeoutMs > 0) {
      pollfd watch{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&watch, 1, timeoutMs);
      event = xcb_poll_for_event(connection_);
    }
    // A null event means either nothing yet or a lost connection; only the latter sets failed_,
    // which failure() then reports.
    if (event == nullptr) {
      if (xcb_connection_has_error(connection_)) failed_ = true;
      return failed_ ? WindowEvent::Close : WindowEvent::None;
    }
    const WindowEvent result = handle(event);
    std::free(event);
    return result;
  }

  std::string failure() const override {
    return failed_ ? "the display connection was lost" : std::string();
  }

 private:
  // Shared memory needs the extension at 1.2 (segments handed over as file descriptors) and a
  // local socket to hand them over; otherwise `noSharedMemory_` says why not.
  bool offersSharedMemory() {
    // A missing or absent extension leaves pictures to the strips.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (extension == nullptr || !extension->present) {
      noSharedMemory_ = "the display offers no shared memory";
      return false;
    }
    // Kept so isCompletion can recognise the extension's completion event, whose number is offset
    // from first_event.
    shmFirstEvent_ = extension->first_event;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Only a Unix-domain socket can carry a file descriptor, so a display reached over TCP gets
    // strips.
    if (::getsockname(xcb_get_file_descriptor(connection_), reinterpret_cast<sockaddr*>(&address),
                      &length) != 0 ||
        address.ss_family != AF_UNIX) {
      noSharedMemory_ = "the display is not on this machine";
      return false;
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
    // 1.2 is the first version that takes segments as file descriptors: 1.1 fails here, 2.0
    // passes.
    const bool handsOverFiles =
        version != nullptr && (version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!handsOverFiles) {
      noSharedMemory_ = "the display's shared memory is older than 1.2";
      return false;
    }
    return true;
  }

  // A segment of at least `size` bytes, attached to the server; false (and strips from now on)
  // when it cannot be made or the server refuses it.
  bool ensureSegment(size_t size) {
    // A segment that is already big enough is reused; only a larger picture replaces it.
    if (segment_.bytes != nullptr && segment_.size >= size) return true;
    // The server may still be reading the old segment, so it is detached and unmapped only after
    // the pending put has completed.
    if (!awaitSegment()) return false;
    if (segment_.bytes != nullptr) {
      xcb_shm_detach(connection_, segment_.id);
      ::munmap(segment_.bytes, segment_.size);
      segment_ = SharedSegment{};
    }
    // MFD_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = ::memfd_create("video-message-picture", MFD_CLOEXEC);
    if (fd < 0) return giveUpSharedMemory("no memory file");
    void* bytes = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
      bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) {
      ::close(fd);
      return giveUpSharedMemory("no memory for a shared picture");
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection_);
    // XCB closes the descriptor once it is sent.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_fd_checked(connection_, id, fd, 1));
    // The checked request waits for the server's answer, so a refusal is seen here and not as a
    // later error. The 1 attaches the segment read-only for the server.
    if (error != nullptr || xcb_connection_has_error(connection_)) {
      std::free(error);
      ::munmap(bytes, size);
      return giveUpSharedMemory("the display refused a shared picture");
    }
    // Not busy until showShared puts a picture through it.
    segment_ = SharedSegment{id, static_cast<uint8_t*>(bytes), size, false};
    return true;
  }

  // Turns shared memory off for good; drawing() then reports `why`, and show uses strips from the
  // next call on.
  bool giveUpSharedMemory(const char* why) {
    sharedMemory_ = false;
    noSharedMemory_ = why;
    return false;
  }

  // Waits until the server has taken the picture in the segment; other events are held for
  // next(). False when the connection went.
  bool awaitSegment() {
    // Blocks until the completion arrives; every other event is kept in held_, so next() still
    // sees the keys, resizes and closes that came meanwhile.
    while (segment_.busy) {
      xcb_generic_event_t* event = xcb_wait_for_event(connection_);
      if (event == nullptr) {
        failed_ = true;
        return false;
      }
      if (isCompletion(event)) {
        segment_.busy = false;
        std::free(event);
      } else {
        held_.push_back(event);
      }
    }
    return true;
  }

  // The high bit, set on events another client sent, is masked off. Without a segment or a known
  // extension event number, nothing counts as a completion.
  bool isCompletion(const xcb_generic_event_t* event) const {
    return segment_.bytes != nullptr && shmFirstEvent_ != 0 &&
           (event->response_type & 0x7f) == shmFirstEvent_ + XCB_SHM_COMPLETION;
  }

  // Copies the picture into the segment and asks the server to draw it from there, at depth_ as a
  // Z pixmap, the same layout the strips send.
  bool showShared(const ScaledPicture& picture, const Area& area) {
    const size_t bytes = picture.pixels.size();
    // ensureSegment waits only when it must replace the segment; the second wait covers a reused
    // segment still being read.
    if (!ensureSegment(bytes) || !awaitSegment()) return false;
    std::memcpy(segment_.bytes, picture.pixels.data(), bytes);
    const auto width = static_cast<uint16_t>(picture.width);
    const auto height = static_cast<uint16_t>(picture.height);
    xcb_shm_put_image(connection_, window_, gc_, width, height, 0, 0, width, height,
                      static_cast<int16_t>(area.x), static_cast<int16_t>(area.y), depth_,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment_.id, 0);
    // The put asked for a completion event (its 1 argument), and that event clears busy again.
    segment_.busy = true;
    return true;
  }

  // Accepts only depths 24 and 32 stored as 32 bits per pixel, the four bytes per pixel that show
  // sends.
  bool findPixelFormat(const xcb_setup_t* setup) {
    depth_ = screen_->root_depth;
    if (depth_ != 24 && depth_ != 32) return false;
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup);
    for (; formats.rem > 0; xcb_format_next(&formats)) {
      if (formats.data->depth == depth_) return formats.data->bits_per_pixel == 32;
    }
    return false;
  }

  // Reads the keysym table for every keycode. A failed reply keeps the table already held, and
  // with none yet keysymOf gives 0.
  void loadKeyboard(const xcb_setup_t* setup) {
    minKeycode_ = setup->min_keycode;
    // Keycodes lie within 8..255, so the count fits a byte: 248 for the full range.
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
    if (reply == nullptr) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    keysymsPerCode_ = reply->keysyms_per_keycode;
    keysyms_.assign(syms, syms + length);
    std::free(reply);
  }

  // The key's first keysym (unshifted), 0 when unknown.
  uint32_t keysymOf(xcb_keycode_t code) const {
    if (keysymsPerCode_ == 0 || code < minKeycode_) return 0;
    // The table holds keysymsPerCode_ entries per keycode. Example: code 24 with a minimum of 8
    // and 4 per code starts at entry 64.
    const size_t at = static_cast<size_t>(code - minKeycode_) * keysymsPerCode_;
    return at < keysyms_.size() ? keysyms_[at] : 0;
  }

  // One round trip per name, with only_if_exists 0, so the server creates the atom when it is new;
  // a failed reply gives XCB_ATOM_NONE.
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
  }

  // _NET_WM_NAME carries the title as UTF-8 for window managers that read it.
  void setTitle(const std::string& utf8) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, static_cast<uint32_t>(utf8.size()), utf8.data());
    // The older name is Latin-1: the dash becomes a hyphen there.
    std::string latin;
    for (size_t i = 0; i < utf8.size(); ++i) {
      // The three-byte en dash becomes '-' and every other non-ASCII byte is dropped, so the older
      // name is plain ASCII: "Video message – 1:30" becomes "Video message - 1:30".
      if (utf8.compare(i, 3, "\xE2\x80\x93") == 0) {
        latin += '-';
        i += 2;
      } else if (static_cast<unsigned char>(utf8[i]) < 0x80) {
        latin += utf8[i];
      }
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin.size()), latin.data());
  }

  // Fills the 18 words of WM_NORMAL_HINTS: flags, position, size, minimum size in words 5 and 6,
  // and equal minimum and maximum aspects in words 11 to 14, so resizing keeps the picture's
  // ratio.
  void setHints(int x, int y) {
    uint32_t hints[18] = {};
    hints[0] = kHintPosition | kHintSize | kHintMinSize | kHintAspect;
    hints[1] = static_cast<uint32_t>(x);
    hints[2] = static_cast<uint32_t>(y);
    hints[3] = static_cast<uint32_t>(width_);
    hints[4] = static_cast<uint32_t>(height_);
    // The minimum is half the picture, at least 1 on each side: 320x240 gives 160x120.
    hints[5] = static_cast<uint32_t>(std::max(1, plan_.pictureWidth / 2));
    hints[6] = static_cast<uint32_t>(std::max(1, plan_.pictureHeight / 2));
    hints[11] = hints[13] = static_cast<uint32_t>(plan_.pictureWidth);
    hints[12] = hints[14] = static_cast<uint32_t>(plan_.pictureHeight);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  }

  // Fills up to four black strips around the picture: full-width bands above and below, then the
  // two sides between them, so no pixel is filled twice. Empty strips are skipped, and with none
  // at all no request is sent.
  void clearBorders(const Area& area) {
    std::vector<xcb_rectangle_t> borders;
    auto add = [&](int x, int y, int w, int h) {
      if (w > 0 && h > 0)
        borders.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y),
                           static_cast<uint16_t>(w), static_cast<uint16_t>(h)});
    };
    add(0, 0, width_, area.y);
    add(0, area.y + area.height, width_, height_ - area.y - area.height);
    add(0, area.y, area.x, area.height);
    add(area.x + area.width, area.y, width_ - area.x - area.width, area.height);
    if (!borders.empty())
      xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<uint32_t>(borders.size()),
                              borders.data());
  }

  // Only the low seven bits name the event; the high bit marks one that another client sent.
  WindowEvent handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_KEY_PRESS: {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const uint32_t sym = keysymOf(key->detail);
        if (sym == kKeysymSpace) return WindowEvent::TogglePause;
        if (sym == kKeysymEscape || sym == kKeysymQ) return WindowEvent::Close;
        return WindowEvent::None;
      }
      // Exposures come as a series; only the last one (count 0) asks for a redraw.
      case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0 ? WindowEvent::Redraw
                                                                              : WindowEvent::None;
      // A move without a size change gives None. A new size updates width_ and height_, which
      // pictureArea and clearBorders use from then on.
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->width == width_ && configure->height == height_) return WindowEvent::None;
        width_ = configure->width;
        height_ = configure->height;
        return WindowEvent::Redraw;
      }
      // Format 32 with the WM_DELETE_WINDOW atom in the first word is the window manager's close.
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->format == 32 && message->data.data32[0] == deleteWindow_)
          return WindowEvent::Close;
        return WindowEvent::None;
      }
      // A changed keyboard mapping reloads the keysym table.
      case XCB_MAPPING_NOTIFY:
        loadKeyboard(xcb_get_setup(connection_));
        return WindowEvent::None;
      default:
        // A completion that arrives here, outside awaitSegment, also frees the segment.
        if (isCompletion(event)) segment_.busy = false;
        return WindowEvent::None;
    }
  }

  WindowPlan plan_;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
  // Set from the root depth by findPixelFormat: 24 or 32 once connect has succeeded.
  uint8_t depth_ = 24;
  bool lsbFirst_ = true;
  bool failed_ = false;
  int width_ = 0;
  int height_ = 0;
  // Used only until connect reads the real limit; 262140 is 65535 four-byte words.
  size_t maxRequestBytes_ = 262140;
  bool sharedMemory_ = false;
  std::string noSharedMemory_;
  // 0 means no extension, and isCompletion then matches nothing.
  uint8_t shmFirstEvent_ = 0;
  SharedSegment segment_;
  std::deque<xcb_generic_event_t*> held_;  // events that came while waiting for the server
  // loadKeyboard replaces this with the server's lowest keycode.
  uint8_t minKeycode_ = 8;
  uint8_t keysymsPerCode_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
};

}  // namespace

// Returns null with `why` set when connect fails; the half-built window is destroyed together with
// its connection.
std::unique_ptr<StubWindow> MakeXcbWindow(const WindowPlan& plan, std::string& why) {
  auto window = std::make_unique<XcbWindow>();
  if (!window->connect(plan, why)) return nullptr;
  return window;
}

}  // namespace vextract
