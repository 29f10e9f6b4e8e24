// Which message the panel holds: none, an AVI file, a self-playing message in memory, or a
// sound (WAV) file.
#pragma once

namespace session {

enum class MessageKind { None, Avi, Message, Sound };

}  // namespace session
