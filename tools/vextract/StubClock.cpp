/*
 * Reads the monotonic clock and converts it to whole microseconds.
 */
#include "StubClock.h"

#include <time.h>

namespace vextract {

int64_t SystemClock::nowUs() const {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace vextract
