// Which card the wave devices use by default: CORVANA_DEVICES=builtin forces the built-in card,
// otherwise ALSA is used when it has an output device; a card put in place is used until taken
// away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ManualClock.h"
#include "waveio/AlsaSoundCard.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WaveOut.h"

namespace {

// Sets CORVANA_DEVICES for the test and puts the previous value back afterwards.
class DevicesSetting {
 public:
  explicit DevicesSetting(const char* value) {
    if (const char* old = std::getenv("CORVANA_DEVICES")) old_ = old;
    if (value != nullptr) {
      setenv("CORVANA_DEVICES", value, 1);
    } else {
      unsetenv("CORVANA_DEVICES");
    }
  }
  ~DevicesSetting() {
    if (old_) {
      setenv("CORVANA_DEVICES", old_->c_str(), 1);
    } else {
      unsetenv("CORVANA_DEVICES");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(SoundSystem, TheSettingForcesTheBuiltinCard) {
  {
    DevicesSetting setting(nullptr);
    EXPECT_EQ(waveio::builtinSoundChosen(), !waveio::AlsaSoundCard().available());
  }
  {
    // Several test-pattern cameras asked for: the sound stays built-in.
    DevicesSetting setting("builtin:2");
    EXPECT_TRUE(waveio::builtinSoundChosen());
  }
  DevicesSetting setting("builtin");
  EXPECT_TRUE(waveio::builtinSoundChosen());
  EXPECT_NE(dynamic_cast<waveio::VirtualSoundCard*>(&waveio::soundCard()), nullptr);
  EXPECT_EQ(waveio::waveOutGetNumDevs(), 1u);
}

TEST(SoundSystem, AnInjectedCardIsUsedUntilTakenAway) {
  DevicesSetting setting("builtin");
  platform::ManualClock clock;
  waveio::VirtualSoundCard none(clock, waveio::VirtualSoundCard::Options{0, 0, 0, 0});
  waveio::setSoundCard(&none);
  EXPECT_EQ(&waveio::soundCard(), &none);
  EXPECT_EQ(waveio::waveOutGetNumDevs(), 0u);
  waveio::HWAVEOUT handle = nullptr;
  const waveio::WaveFormat gsm = waveio::WaveFormat::gsm610();
  EXPECT_EQ(waveio::waveOutOpen(&handle, waveio::WAVE_MAPPER, &gsm, nullptr),
            waveio::WaveResult::BadDeviceId);
  EXPECT_EQ(handle, nullptr);
  waveio::setSoundCard(nullptr);
  EXPECT_NE(&waveio::soundCard(), &none);
  EXPECT_EQ(waveio::waveOutGetNumDevs(), 1u);
}

}  // namespace
