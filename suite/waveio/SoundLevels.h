// The current peak levels of everything the wave devices of this process play and record, for
// level meters that do not hold a device themselves: the largest peakLevel() among the open
// wave-out devices and among the open wave-in devices (0..32767; 0 when none is open or active).
#pragma once

#include <cstdint>

namespace waveio {

uint32_t currentOutputPeak();
uint32_t currentInputPeak();

}  // namespace waveio
