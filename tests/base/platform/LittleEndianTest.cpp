// The byte-order helpers against Qt's own little-endian conversion, over values whose bytes
// are all different and values with the top bit of each byte set (where a sign slip shows).
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/LittleEndian.h"

namespace {

TEST(LittleEndian, ThirtyTwoBitValuesMatchQtAndRoundTrip) {
  const uint32_t values[] = {0u,          1u,          0x12345678u, 0x80000000u,
                             0xFF00FF00u, 0x00FF00FFu, 0xFFFFFFFFu, 0x7F80807Fu};
  for (uint32_t v : values) {
    SCOPED_TRACE(v);
    std::array<uint8_t, 4> ours{};
    std::array<uint8_t, 4> qt{};
    platform::PutLe32(ours.data(), v);
    qToLittleEndian<uint32_t>(v, qt.data());
    EXPECT_EQ(ours, qt);
    EXPECT_EQ(platform::GetLe32(qt.data()), v);
    std::vector<uint8_t> appended = {0xAA};
    platform::AppendLe32(appended, v);
    ASSERT_EQ(appended.size(), 5u);
    EXPECT_EQ(appended[0], 0xAA);  // what was there stays
    EXPECT_TRUE(std::equal(qt.begin(), qt.end(), appended.begin() + 1));
  }
}

TEST(LittleEndian, SixteenBitValuesMatchQtAndRoundTrip) {
  const uint16_t values[] = {0, 1, 0x1234, 0x8000, 0xFF00, 0x00FF, 0xFFFF, 0x7F80};
  for (uint16_t v : values) {
    SCOPED_TRACE(v);
    std::array<uint8_t, 2> ours{};
    std::array<uint8_t, 2> qt{};
    platform::PutLe16(ours.data(), v);
    qToLittleEndian<uint16_t>(v, qt.data());
    EXPECT_EQ(ours, qt);
    EXPECT_EQ(platform::GetLe16(qt.data()), v);
    // A signed sample read through the unsigned value keeps its sign.
    EXPECT_EQ(static_cast<int16_t>(platform::GetLe16(qt.data())),
              qFromLittleEndian<int16_t>(qt.data()));
    std::vector<uint8_t> appended;
    platform::AppendLe16(appended, v);
    EXPECT_EQ(appended, std::vector<uint8_t>(qt.begin(), qt.end()));
  }
}

TEST(LittleEndian, ReadsOnlyTheirOwnBytes) {
  // Reads at an odd offset inside a larger buffer take exactly 2 or 4 bytes from there.
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  EXPECT_EQ(platform::GetLe16(bytes + 1), 0x3322u);
  EXPECT_EQ(platform::GetLe32(bytes + 3), 0x77665544u);
  uint8_t out[6] = {0, 0, 0, 0, 0, 0};
  platform::PutLe32(out + 1, 0xA1B2C3D4u);
  const uint8_t expected[6] = {0, 0xD4, 0xC3, 0xB2, 0xA1, 0};
  EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

}  // namespace
