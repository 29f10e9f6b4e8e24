// An AVI recording that meets a full disk keeps what reached the disk as an AVI that knows its
// length: ffprobe reads a duration, the header's counts match the pictures and sound it holds,
// and the file is no larger than the disk allowed. Recorded on a manual clock with the built-in
// sound card; the full disk is a per-process file size limit or the recording's byte budget.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

#include "ovvideo/AviRecorder.h"
#include "platform/ManualClock.h"
#include "support/FileConditions.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace {

// ffprobe's "key=value" lines for one stream ("v:0", "a:0") or the container ("" ).
std::map<QString, QString> Probe(const QString& path, const QString& stream) {
  QStringList args{"-v", "error", "-count_packets", "-of", "default=noprint_wrappers=1"};
  if (stream.isEmpty())
    args << "-show_entries"
         << "format=duration";
  else
    args << "-select_streams" << stream << "-show_entries"
         << "stream=nb_frames,nb_read_packets,duration";
  args << path;
  QString out;
  std::map<QString, QString> values;
  if (!paneltest::Tool("ffprobe", args, &out)) return values;
  for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).trimmed();
  }
  return values;
}

class AviRecorderFullDisk : public testing::Test {
 protected:
  platform::ManualClock clock{1000};
  waveio::VirtualSoundCard card{clock};
  QTemporaryDir dir;

  void SetUp() override { waveio::setSoundCard(&card); }
  void TearDown() override { waveio::setSoundCard(nullptr); }
};

TEST_F(AviRecorderFullDisk, KeepsAnAviThatKnowsItsLength) {
  struct Case {
    const char* name;
    bool audio;
    bool fileSizeLimit;  // else the recording's byte budget
    int64_t bytes;
  };
  const Case cases[] = {
      {"sound, size limit", true, true, 300 * 1024},
      {"silent, size limit", false, true, 200 * 1024},
      {"sound, budget", true, false, 250 * 1024},
      {"silent, budget, a little", false, false, 80 * 1024},
  };
  constexpr int kWidth = 176;
  constexpr int kHeight = 144;
  constexpr int kRate = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ovvideo::AviRecorder recorder;
    ovvideo::AviRecorder::Settings settings;
    settings.folder = dir.path();
    settings.size = QSize(kWidth, kHeight);
    settings.frameRate = kRate;
    settings.audio = c.audio;
    settings.space =
        std::make_shared<ovvideo::DiskSpace>(c.fileSizeLimit ? int64_t(1) << 30 : c.bytes);
    int accepted = 0;
    bool finished = true;
    {
      std::unique_ptr<paneltest::FileSizeLimit> limit;
      if (c.fileSizeLimit) {
        limit = std::make_unique<paneltest::FileSizeLimit>(rlim_t(c.bytes));
        ASSERT_TRUE(limit->ok());
      }
      ASSERT_TRUE(recorder.start(settings).ok());
      // Noisy pictures, so that each takes several kilobytes and the disk fills within a minute.
      std::vector<uint8_t> picture(std::size_t((kWidth * 3 + 3) & ~3) * kHeight);
      uint32_t seed = 12345;
      for (int i = 0; i < 600 && !recorder.writeFailed(); ++i) {
        for (uint8_t& b : picture) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        uint32_t compressed = 0;
        if (recorder.addPicture(picture.data(), picture.size(), uint32_t(i * 1000 / kRate),
                                compressed))
          ++accepted;
        clock.advance(1000 / kRate);
        card.settle();
      }
      ASSERT_TRUE(recorder.writeFailed()) << "the disk never filled";
      finished = recorder.finish().ok();
    }
    EXPECT_FALSE(finished) << "a full disk passed as a whole recording";
    const QString avi = recorder.path();
    ASSERT_TRUE(QFileInfo::exists(avi));
    EXPECT_LE(QFileInfo(avi).size(), c.bytes);

    const std::map<QString, QString> format = Probe(avi, "");
    const std::map<QString, QString> video = Probe(avi, "v:0");
    ASSERT_TRUE(format.count("duration")) << "ffprobe does not read the file";
    bool numeric = false;
    const double seconds = format.at("duration").toDouble(&numeric);
    ASSERT_TRUE(numeric) << "duration " << format.at("duration").toStdString();
    // The header counts the pictures the file holds, each of them readable.
    const int pictures = video.count("nb_frames") ? video.at("nb_frames").toInt() : -1;
    EXPECT_GT(pictures, 0);
    EXPECT_LE(pictures, accepted);
    EXPECT_EQ(video.count("nb_read_packets") ? video.at("nb_read_packets").toInt() : -2, pictures);
    EXPECT_NEAR(seconds, double(pictures) / kRate, 0.5);
    if (c.audio) {
      // ffprobe gives a PCM stream of an AVI no duration of its own (one made by ffmpeg
      // neither), but its length in samples from the header.
      const std::map<QString, QString> sound = Probe(avi, "a:0");
      ASSERT_TRUE(sound.count("nb_frames"));
      const double samples = sound.at("nb_frames").toDouble(&numeric);
      ASSERT_TRUE(numeric) << "sound length " << sound.at("nb_frames").toStdString();
      EXPECT_NEAR(samples / ovvideo::AviRecorder::kSoundRate, double(pictures) / kRate, 0.5);
    }
  }
}

}  // namespace
