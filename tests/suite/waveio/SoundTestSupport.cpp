/*
 * Sets up a Qt application once per process, builds paths into the test data tree, reads whole
 * files as bytes or little-endian 16-bit samples, and generates a rounded sine whose frequency the
 * zero-crossing counter can measure back.
 */
#include "SoundTestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "platform/LittleEndian.h"

namespace soundtest {

void ensureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  // Static, because the application keeps references to argc and argv, so they must live as long
  // as it does.
  static int argc = 1;
  static char name[] = "waveio_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

std::string dataPath(const std::string& name) {
  return std::string(CORVANA_TEST_DATA) + "/sound/" + name;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file leaves the stream failed, so the result is simply empty.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> readRaw16(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  // An odd trailing byte is dropped.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(platform::GetLe16(&bytes[2 * i]));
  return samples;
}

std::vector<int16_t> tone(double hz, double amplitude, uint32_t rate, size_t count, size_t first) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    // Counting from `first` continues the phase of an earlier call, so two calls of 100 samples
    // with first 0 and 100 equal one call of 200.
    const double n = static_cast<double>(first + i);
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * n / rate)));
  }
  return samples;
}

double crossingsPerSecond(const std::vector<int16_t>& samples, uint32_t rate) {
  if (samples.size() < 2) return 0;
  size_t crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  }
  // Divides by the duration samples / rate: 11025 samples of a 1000 Hz tone at 11025 Hz give about
  // 1000.
  return static_cast<double>(crossings) * rate / static_cast<double>(samples.size());
}

}  // namespace soundtest
