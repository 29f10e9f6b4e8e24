// Window messages as the panel's components speak them: an id with two parameters and a result,
// a message map that sends each id to its named handler, and the copy-data record.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace platform {

struct Message {
  uint32_t msg = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  intptr_t result = 0;
};

// Well-known message ids.
inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uintptr_t SC_CLOSE = 0xF060;

// The copy-data record: an application code and a block of bytes (cbData is bytes.size()),
// with the message's wParam, which by custom names the sending window by its handle value
// (WindowHandleValue; 0 when the sender gives none).
struct CopyData {
  uint32_t dwData = 0;
  std::vector<uint8_t> bytes;
  uintptr_t wParam = 0;
  uint32_t cbData() const { return static_cast<uint32_t>(bytes.size()); }
};

// Dispatches messages by id. A message whose id has no handler is left to the caller
// (dispatch returns false), as a window passes it to its inherited handling.
class MessageMap {
 public:
  using Handler = std::function<void(Message&)>;

  void on(uint32_t id, Handler handler) { handlers_[id] = std::move(handler); }
  bool handles(uint32_t id) const { return handlers_.count(id) != 0; }

  bool dispatch(Message& message) const {
    auto it = handlers_.find(message.msg);
    if (it == handlers_.end()) return false;
    it->second(message);
    return true;
  }

 private:
  std::unordered_map<uint32_t, Handler> handlers_;
};

}  // namespace platform
