// More of the window registry (WindowRegistry.h), for callers that must tell a window that gave
// no answer from one that answered 0, and that look for the window of one process only.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/WindowRegistry.h"

namespace platform {

// SendMessage and SendCopyData telling "no answer" (a window that is gone, or went before it
// answered, or a block too large to send) from an answer of 0: empty then.
std::optional<intptr_t> TrySendMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam,
                                       intptr_t lParam);
std::optional<intptr_t> TrySendCopyData(const RemoteWindow& window, const CopyData& data);

// FindWindow among the windows registered by process `processId` only (a program this process
// started, say, beside others of the same kind). Null for any other process id.
RemoteWindow FindWindowOfProcess(int64_t processId, const QString& className, const QString& title);

}  // namespace platform
