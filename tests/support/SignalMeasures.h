// Measures of decoded sound against the sound that went in, shared by the codec and wave tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvana::test {

// Signal-to-noise ratio in dB of `decoded` against `original`, over the samples after `skip`,
// at the best lag in 0..8 samples (a codec may shift the waveform slightly).
inline double snrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded,
                    std::size_t skip) {
  double best = -1e9;
  for (std::size_t lag = 0; lag <= 8; ++lag) {
    double signal = 0, noise = 0;
    for (std::size_t n = skip; n + lag < decoded.size() && n < original.size(); ++n) {
      const double s = original[n];
      const double d = decoded[n + lag] - s;
      signal += s * s;
      noise += d * d;
    }
    best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
  }
  return best;
}

}  // namespace corvana::test
