// How the panel talks to the mail go-between ovMAPI.exe, which has no visible window.
//   WM_USER      wParam the panel's handle value: keep it for replies; answer 0 (ready: a file
//                goes to the mail client, or is left to the user when there is none).
//   WM_USER + 1  compose a mail without attachment; answer 0 when accepted (a mail client
//                exists), then reply 259.
//   WM_USER + 2  the exchange is over; answer 0.
//   copy-data    dwData 0, wParam the panel's handle value, the file's UTF-8 path without a
//                terminating zero (cbData its exact length): compose a mail with the file
//                attached; answer 0 when accepted, then reply 260.
// Replies are copy-data to the panel's window after the request has returned: cbData 0 for
// success, one byte for failure.
#pragma once

#include <cstdint>

namespace mailprotocols {

inline constexpr const char* kOvMapiClass = "__OVMAPI__Class";  // the go-between's window class

inline constexpr uint32_t kOvMapiInit = 0x0400;      // WM_USER
inline constexpr uint32_t kOvMapiSendMail = 0x0401;  // WM_USER + 1
inline constexpr uint32_t kOvMapiDone = 0x0402;      // WM_USER + 2
inline constexpr uint32_t kOvMapiDocument = 0;       // dwData of the copy-data with the path

// dwData of the replies to the panel.
inline constexpr uint32_t kMapiSendDone = 259;      // a mail without attachment is over
inline constexpr uint32_t kMapiDocumentDone = 260;  // a mail with attachment is over

}  // namespace mailprotocols
