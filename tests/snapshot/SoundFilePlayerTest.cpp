// The shutter sound's player: sox-made WAV files reach the sound card whole and at once; the
// device is closed once the card has played them; a missing or unreadable file plays nothing.
#include "snapshot/SoundFilePlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ManualClock.h"
#include "support/ToolRun.h"
#include "platform/MessageWindow.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WavFile.h"

namespace snapshot {
namespace {

// Empty when sox made what the arguments ask for, else its complaint.
QString Sox(const QStringList& arguments) {
  // The tool's error text is returned prefixed with "sox: ", so a failed ASSERT_EQ shows why the
  // file was not made.
  const corvana::test::ToolRun sox = corvana::test::runTool(QStringLiteral("sox"), arguments);
  return sox.ok() ? QString() : QStringLiteral("sox: ") + sox.errText();
}

// Each format's samples, as readMono returns them, are what the card must receive. This includes
// the GSM-compressed file, so the player has to decode it and not pass the file's bytes through.
TEST(SoundFilePlayer, PlaysSoxFilesWholeWithoutWaiting) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QStringList soxOutput;  // output options and file name
  } cases[] = {
      {"16-bit mono 11025 Hz", {"-r", "11025", "-b", "16", "-c", "1", "a.wav"}},
      {"8-bit stereo 22050 Hz", {"-r", "22050", "-b", "8", "-c", "2", "b.wav"}},
      {"GSM 8000 Hz", {"-r", "8000", "-c", "1", "-e", "gsm-full-rate", "c.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList arguments{"-n"};
    QStringList output = c.soxOutput;
    // Only the last output argument is a file name; it is moved into the temporary folder.
    output.last() = dir.filePath(output.last());
    arguments << output << QStringList{"synth", "0.3", "sine", "660", "vol", "0.5"};
    ASSERT_EQ(Sox(arguments), QString());
    std::vector<int16_t> expected;
    uint32_t rate = 0;
    ASSERT_TRUE(waveio::WavFile::readMono(output.last(), expected, rate));

    platform::ManualClock clock;
    waveio::VirtualSoundCard card(clock);
    card.setRecordOutput(true);
    waveio::setSoundCard(&card);
    {
      SoundFilePlayer player;
      ASSERT_TRUE(player.play(output.last()));
      // Right after play returns, the device is open and the card has recorded nothing, so play
      // does not wait for the sound.
      EXPECT_TRUE(player.playing()) << "play() returns before the sound has played";
      EXPECT_TRUE(card.recordedOutput().empty());
      // 1000 ms of manual time covers the 0.3 s sound. The posted messages then let the player
      // learn that the card has finished.
      clock.advance(1000);
      ASSERT_TRUE(card.settle());
      platform::ProcessPostedMessages();
      EXPECT_FALSE(player.playing()) << "the device is closed once the sound has played";
      EXPECT_EQ(card.recordedOutput(), expected);
    }
    waveio::setSoundCard(nullptr);
  }
}

// A 2 s sound is cut off by a 0.2 s one; the output must be the short sound in full, with nothing
// of the long one after it.
TEST(SoundFilePlayer, ANewSoundEndsTheOneStillPlayingAndPlaysWhole) {
  QTemporaryDir dir;
  ASSERT_EQ(Sox({"-n", "-r", "11025", "-b", "16", "-c", "1", dir.filePath("long.wav"), "synth", "2",
                 "sine", "440"}),
            QString());
  ASSERT_EQ(Sox({"-n", "-r", "11025", "-b", "16", "-c", "1", dir.filePath("short.wav"), "synth",
                 "0.2", "sine", "880"}),
            QString());
  std::vector<int16_t> second;
  uint32_t rate = 0;
  ASSERT_TRUE(waveio::WavFile::readMono(dir.filePath("short.wav"), second, rate));
  platform::ManualClock clock;
  waveio::VirtualSoundCard card(clock);
  waveio::setSoundCard(&card);
  {
    SoundFilePlayer player;
    ASSERT_TRUE(player.play(dir.filePath("long.wav")));
    clock.advance(100);
    ASSERT_TRUE(card.settle());
    // Recording begins only once the long sound has played for 100 ms, so the comparison sees just
    // what follows the second play.
    card.setRecordOutput(true);
    ASSERT_TRUE(player.play(dir.filePath("short.wav")));
    platform::ProcessPostedMessages();  // the first sound's report comes in after the second
                                        // started
    EXPECT_TRUE(player.playing());
    // 3000 ms would outlast the rest of the long sound as well, so any leftover of it would show
    // up in the output.
    clock.advance(3000);
    ASSERT_TRUE(card.settle());
    platform::ProcessPostedMessages();
    // The first sound's report, delivered earlier, did not close the second; only the second's own
    // end does.
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(card.recordedOutput(), second);
  }
  waveio::setSoundCard(nullptr);
}

TEST(SoundFilePlayer, NothingPlaysForAFileThatIsNotASound) {
  QTemporaryDir dir;
  QFile text(dir.filePath("text.wav"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("RIFF....WAVEnot really");
  text.close();
  platform::ManualClock clock;
  waveio::VirtualSoundCard card(clock);
  card.setRecordOutput(true);
  waveio::setSoundCard(&card);
  {
    SoundFilePlayer player;
    // A file that does not exist, a file with a RIFF/WAVE header but no sound in it, and a folder:
    // play returns false for each, and the device stays closed.
    for (const QString& path :
         {dir.filePath("missing.wav"), dir.filePath("text.wav"), dir.path()}) {
      SCOPED_TRACE(path.toStdString());
      EXPECT_FALSE(player.play(path));
      EXPECT_FALSE(player.playing());
    }
    clock.advance(1000);
    ASSERT_TRUE(card.settle());
    EXPECT_TRUE(card.recordedOutput().empty());
  }
  waveio::setSoundCard(nullptr);

  // Without an output device the file is not played either.
  ASSERT_EQ(Sox({"-n", "-r", "11025", "-b", "16", "-c", "1", dir.filePath("a.wav"), "synth", "0.1",
                 "sine", "440"}),
            QString());
  waveio::VirtualSoundCard silent(clock, waveio::VirtualSoundCard::Options{0, 1, 0, 0});
  // A second card replaces the first, and the file below is a valid sound, so the failure can come
  // only from the card.
  waveio::setSoundCard(&silent);
  {
    SoundFilePlayer player;
    EXPECT_FALSE(player.play(dir.filePath("a.wav")));
    EXPECT_FALSE(player.playing());
  }
  waveio::setSoundCard(nullptr);
}

}  // namespace
}  // namespace snapshot
