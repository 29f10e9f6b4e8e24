// The frame table shared by the message player and "vmsg frame": where decoding a picture
// starts, what the load pass marks as seek points, and which picture of a run failed.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerTestKit.h"
#include "player/FrameDecoding.h"
#include "player/FrameTable.h"

namespace {

using player::VMFrame;

// Only NeedsPrevious is set on each frame; 0 marks a seek point.
std::vector<VMFrame> WithSeekPoints(const std::vector<uint32_t>& needsPrevious) {
  std::vector<VMFrame> frames(needsPrevious.size());
  for (size_t i = 0; i < frames.size(); ++i) frames[i].NeedsPrevious = needsPrevious[i];
  return frames;
}

TEST(FrameTable, SeekPointAtOrBefore) {
  struct Row {
    std::vector<uint32_t> needsPrevious;
    int frame;
    int seekPoint;
  };
  // With {0,1,1,0,1}, frame 2 goes back to 0 and frame 4 to 3. Frames 5 and -1 are out of range
  // and give -1. With {1,1,0}, frame 1 has no seek point at or before it, so -1. An empty table
  // also gives -1.
  const Row rows[] = {
      {{0, 1, 1, 0, 1}, 0, 0}, {{0, 1, 1, 0, 1}, 2, 0},  {{0, 1, 1, 0, 1}, 3, 3},
      {{0, 1, 1, 0, 1}, 4, 3}, {{0, 1, 1, 0, 1}, 5, -1}, {{0, 1, 1, 0, 1}, -1, -1},
      {{1, 1, 0}, 1, -1},      {{1, 1, 0}, 2, 2},        {{}, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "frame " << row.frame << " of " << row.needsPrevious.size());
    EXPECT_EQ(player::SeekPointAtOrBefore(WithSeekPoints(row.needsPrevious), row.frame),
              row.seekPoint);
  }
}

// Three ffmpeg pictures (the first intra), then bytes that are no picture, then the fourth.
Bytes RecordsWithABrokenPicture() {
  const auto& pictures = FfmpegPictures();
  // The times are about 1000/15 ms apart, matching CyclingRecords' spacing.
  return Records({pictures[0], pictures[1], pictures[2], Bytes(40, 0xFF), pictures[3]},
                 {0, 66, 133, 200, 266});
}

TEST(FrameTable, LoadPassMarksOnlyReadableIntraPicturesAsSeekPoints) {
  const Bytes video = RecordsWithABrokenPicture();
  std::vector<VMFrame> frames = player::BuildFrameTable(video, 0x20200);
  ASSERT_EQ(frames.size(), 5u);
  // The broken record keeps its time, and its Length counts only its 40 picture bytes.
  EXPECT_EQ(frames[3].Time, 200u);
  EXPECT_EQ(frames[3].Length, 40u);
  const outside::DecoderHandle decoder = outside::BeginDecoder();
  ASSERT_NE(decoder, nullptr);
  // Marking decodes the pictures. Only picture 0 is readable and intra, so the broken picture and
  // the pictures after it are all marked as needing their previous one.
  player::MarkSeekPoints(decoder.get(), frames);
  const std::vector<uint32_t> expected = {0, 1, 1, 1, 1};
  std::vector<uint32_t> marked;
  for (const VMFrame& frame : frames) marked.push_back(frame.NeedsPrevious);
  EXPECT_EQ(marked, expected);
}

TEST(FrameTable, DecodeRunNamesTheFirstPictureThatFailed) {
  const Bytes video = RecordsWithABrokenPicture();
  const std::vector<VMFrame> frames = player::BuildFrameTable(video, 0x20200);
  struct Row {
    int first, last, failed;
  };
  // 0..2 decodes cleanly (-1). 0..4 and 3..3 both stop at broken picture 3. 2..1 is an empty run,
  // so -1.
  const Row rows[] = {{0, 2, -1}, {0, 4, 3}, {3, 3, 3}, {2, 1, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.first << ".." << row.last);
    // Each run gets a fresh decoder, so no decoder state carries over between rows.
    const outside::DecoderHandle decoder = outside::BeginDecoder();
    ASSERT_NE(decoder, nullptr);
    H263DecodeRecord record;
    EXPECT_EQ(player::DecodeRun(decoder.get(), frames, row.first, row.last, record), row.failed);
    // The output is only checked when a run starting at picture 0 decodes without failure.
    if (row.first == 0 && row.failed < 0) {
      EXPECT_NE(record.output, nullptr);
    }
  }
}

}  // namespace
