// Small helpers shared by the sound device tests: a Qt application for posted messages, test
// data paths, tones and raw sample files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

// Creates the process's QCoreApplication once (posted messages need one).
void ensureApp();

std::string dataPath(const std::string& name);
std::vector<uint8_t> readBytes(const std::string& path);
std::vector<int16_t> readRaw16(const std::string& path);

// A sine of `hz` with peak `amplitude`, sample n = amplitude x sin(2 pi hz n / rate), rounded.
std::vector<int16_t> tone(double hz, double amplitude, uint32_t rate, size_t count,
                          size_t first = 0);

// Positive-going zero crossings per second of the samples at `rate`.
double crossingsPerSecond(const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace soundtest
