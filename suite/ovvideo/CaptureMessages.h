// The messages the capture library posts to the window that created a capture window, and the
// one it sends: VM_TIMER, on each tick of its display timer when a picture is due, asks whether
// to draw it (answered through the message result). The one set of these numbers: the library
// and everything that hears from it use these.
#pragma once

#include <cstdint>

namespace ovvideo {

inline constexpr uint32_t VM_VIDEOFRAME = 0x4000;          // wParam bytes, lParam picture bits
inline constexpr uint32_t VM_VIDEOFORMATCHANGED = 0x4003;  // lParam BitmapInfoHeader*
inline constexpr uint32_t VM_VIDEOFORMATNOTSUPPORT = 0x4005;
inline constexpr uint32_t VM_FORMATNOTCHANGE = 0x400C;  // lParam BitmapInfoHeader* or 0
inline constexpr uint32_t VM_TIMER = 0x4015;            // sent; result non-zero: do not redraw
inline constexpr uint32_t VM_COMPRESSBEGIN = 0x4028;    // wParam 40, lParam BitmapInfoHeader*
inline constexpr uint32_t VM_COMPRESS = 0x4029;         // wParam compressed bytes, lParam bits
inline constexpr uint32_t VM_COMPRESSEND = 0x402A;      // wParam 1 done, 0 disk full
inline constexpr uint32_t VM_SNAPSHOT = 0x402B;
inline constexpr uint32_t VM_DISKFULL = 0x4063;
// The device stopped (unplugged, or no picture came): wParam the VDO_FAULT_ code. A running
// recording has been ended before, as when the disk is full (0x402A with wParam 0).
inline constexpr uint32_t VM_DEVICEFAULT = 0x4064;

}  // namespace ovvideo
