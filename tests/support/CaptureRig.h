// Test rig for the capture library and component: the built-in devices on a manual clock (a
// test-pattern camera of the size the test asks for, the virtual sound card), scripted user
// answers, a temporary folder for the working files, and a window that records every message.
#pragma once

#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "ovvideo/CaptureMessages.h"
#include "ovvideo/DeviceSource.h"
#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/ScriptedInteraction.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace capturetest {

struct CaptureRig {
  platform::ManualClock clock{1000};
  ovvideo::BuiltinDevices devices{clock};
  waveio::VirtualSoundCard card{clock};
  platform::ScriptedInteraction user;
  QTemporaryDir dir;

  CaptureRig() {
    ovvideo::setDeviceSource(&devices);
    waveio::setSoundCard(&card);
    user.install();
  }
  ~CaptureRig() {
    platform::ProcessPostedMessages();
    ovvideo::setDeviceSource(nullptr);
    waveio::setSoundCard(nullptr);
  }

  // Moves the clock by `ms` in steps, letting the sound card and the posted messages follow.
  void run(uint32_t ms, uint32_t step = 5) {
    for (uint32_t done = 0; done < ms; done += step) {
      clock.advance(std::min(step, ms - done));
      card.settle();
      platform::ProcessPostedMessages();
    }
  }

  QByteArray folder() const { return dir.path().toLocal8Bit(); }
  QString file(const char* name) const { return dir.filePath(name); }
};

// A window that keeps every message it gets (with a copy of the format a message points to)
// and answers the redraw query with `redrawAnswer`.
struct MessageLog {
  struct Entry {
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    int width = 0;  // of the format at lParam (0x4003, 0x400C, 0x4028)
    int height = 0;
    std::vector<uint8_t> bits;  // copy of the picture bits (0x4000, 0x4029): their first bytes
  };

  platform::MessageWindow window;
  std::vector<Entry> entries;
  intptr_t redrawAnswer = 0;
  std::size_t frameBytes = 0;  // bytes of a picture at lParam of 0x4000 / 0x4029 (0: not copied)

  MessageLog() {
    window.setFallback([this](platform::Message& m) {
      Entry e{m.msg, m.wParam, m.lParam, 0, 0, {}};
      const bool format = m.msg == ovvideo::VM_VIDEOFORMATCHANGED ||
                          m.msg == ovvideo::VM_FORMATNOTCHANGE ||
                          m.msg == ovvideo::VM_COMPRESSBEGIN;
      if (format && m.lParam != 0) {
        int32_t w = 0, h = 0;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(m.lParam) + 4, 4);
        std::memcpy(&h, reinterpret_cast<const uint8_t*>(m.lParam) + 8, 4);
        e.width = w;
        e.height = h;
      }
      const bool frame = m.msg == ovvideo::VM_VIDEOFRAME || m.msg == ovvideo::VM_COMPRESS;
      if (frame && m.lParam != 0 && frameBytes != 0) {
        const auto* p = reinterpret_cast<const uint8_t*>(m.lParam);
        e.bits.assign(p, p + frameBytes);
      }
      if (m.msg == ovvideo::VM_TIMER) m.result = redrawAnswer;
      entries.push_back(std::move(e));
    });
  }

  std::vector<Entry> of(uint32_t msg) const {
    std::vector<Entry> out;
    for (const Entry& e : entries) {
      if (e.msg == msg) out.push_back(e);
    }
    return out;
  }
  int count(uint32_t msg) const { return static_cast<int>(of(msg).size()); }
};

}  // namespace capturetest
