/*
 * Passes the core check's summary through, or turns its error text into a failed platform::Status.
 */
#include "messagefile/MessageCheck.h"

namespace messagefile {

platform::Result<MessageSummary> CheckMessage(std::span<const uint8_t> file) {
  auto checked = messagecore::CheckMessage(file);
  if (checked) return std::move(checked).value();
  return platform::Status::failure(QString::fromStdString(checked.error().text));
}

}  // namespace messagefile
