// The pictures the player draws against the ffmpeg command line's decoding of the same H.263
// pictures, for older and current messages, and a picture smaller than its class drawn at its
// own size in the middle of the class.
#include "OldPlayerTestKit.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/DrawDibCanvas.h"
#include "support/TestName.h"

namespace player {
namespace {

Bytes ReadData(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return Bytes(bytes.begin(), bytes.end());
}

// Plays every frame by hand (as the wave player's reports would) and gives what was drawn after
// each one.
std::vector<QImage> DrawEveryFrame(MyPlayer& player) {
  std::vector<QImage> drawn;
  const auto& frames = MyPlayerProbe::Frames(player);
  for (size_t k = 0; k < frames.size(); ++k) {
    if (k == 0)
      MyPlayerProbe::Draw(player);
    else
      player.SyncVideoFrame(frames[k].Time);
    QCoreApplication::sendPostedEvents();
    const platform::DrawDibCanvas* canvas = platform::DrawDibCanvas::of(&player);
    drawn.push_back(canvas ? canvas->contents().copy() : QImage());
  }
  return drawn;
}

struct PictureCase {
  const char* name;
  uint32_t version;
  bool longRecords;
};

class PicturesMatchFfmpeg : public testing::TestWithParam<PictureCase> {};

TEST_P(PicturesMatchFfmpeg, InEveryFrame) {
  const std::vector<Bytes>& pictures = FfmpegPictures();
  const std::vector<QImage> reference = FfmpegDecode(pictures, 176, 144);
  ASSERT_EQ(reference.size(), pictures.size()) << "ffmpeg could not decode the pictures";

  OldPlayRig rig;
  MessageParts parts;
  parts.version = GetParam().version;
  parts.video = CyclingRecords(static_cast<int>(pictures.size()), GetParam().longRecords);
  ASSERT_TRUE(rig.Load(parts));
  const std::vector<QImage> drawn = DrawEveryFrame(*rig.player);
  ASSERT_EQ(drawn.size(), reference.size());
  double lowest = 99;
  for (size_t k = 0; k < drawn.size(); ++k) {
    ASSERT_FALSE(drawn[k].isNull()) << "frame " << k;
    const double psnr = Psnr(drawn[k], QRect(0, 0, 176, 144), reference[k]);
    EXPECT_GE(psnr, 35.0) << "frame " << k;
    lowest = std::min(lowest, psnr);
  }
  RecordProperty("lowest_psnr_db", QString::number(lowest, 'f', 1).toStdString());
  // The last frame ends the decoder and closes drawing.
  EXPECT_FALSE(MyPlayerProbe::HasDecoder(*rig.player));
  EXPECT_FALSE(MyPlayerProbe::DrawDibOpen(*rig.player));
}

INSTANTIATE_TEST_SUITE_P(OldPlayer, PicturesMatchFfmpeg,
                         testing::Values(PictureCase{"Version0", 0, false},
                                         PictureCase{"Version1", 1, false},
                                         PictureCase{"Current", 0x20200, true}),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           return info.param.name;
                         });

// A 160x120 picture in the 176x144 class: drawn at its own size at (8, 12), nothing around it.
TEST(OldPlayerPictures, SmallerPictureIsCentredInItsClass) {
  const std::vector<Bytes> pictures =
      SplitPictures(ReadData(QString(CORVANA_TEST_DATA) + "/h263/qqvga-plus.h263"));
  ASSERT_GE(pictures.size(), 2u);
  const std::vector<QImage> reference = FfmpegDecode(pictures, 160, 120);
  ASSERT_EQ(reference.size(), pictures.size()) << "ffmpeg could not decode the pictures";

  OldPlayRig rig;
  MessageParts parts;
  parts.width = 160;
  parts.height = 120;
  std::vector<uint32_t> times;
  for (size_t k = 0; k < pictures.size(); ++k)
    times.push_back(static_cast<uint32_t>(k * 1000 / 15));
  parts.video = Records(pictures, times);
  ASSERT_TRUE(rig.Load(parts));
  const std::vector<QImage> drawn = DrawEveryFrame(*rig.player);
  ASSERT_EQ(drawn.size(), reference.size());
  double lowest = 99;
  for (size_t k = 0; k < drawn.size(); ++k) {
    ASSERT_EQ(drawn[k].size(), QSize(176, 144)) << "frame " << k;
    const double psnr = Psnr(drawn[k], QRect(8, 12, 160, 120), reference[k]);
    EXPECT_GE(psnr, 35.0) << "frame " << k;
    lowest = std::min(lowest, psnr);
    // Inside the picture everything is drawn; around it nothing.
    for (const QPoint inside : {QPoint(8, 12), QPoint(167, 131), QPoint(88, 72)})
      EXPECT_EQ(qAlpha(drawn[k].pixel(inside)), 255)
          << "frame " << k << " at " << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(7, 12), QPoint(8, 11), QPoint(168, 131), QPoint(167, 132),
                                 QPoint(0, 0), QPoint(175, 143)})
      EXPECT_EQ(qAlpha(drawn[k].pixel(outside)), 0)
          << "frame " << k << " at " << outside.x() << "," << outside.y();
  }
  RecordProperty("lowest_psnr_db", QString::number(lowest, 'f', 1).toStdString());
}

}  // namespace
}  // namespace player
