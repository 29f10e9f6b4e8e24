// The codec libraries' log: whole lines reach the listener with the writer's name in front,
// pieces of a line are joined, lines above the libraries' level and lines with no listener are
// dropped.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <string>
#include <vector>

#include "avlog/LibraryLog.h"

namespace {

// A named writer, as the libraries' contexts are.
struct Writer {
  const AVClass* avClass;
};
AVClass writerClass() {
  AVClass c{};
  c.class_name = "writer";
  c.item_name = av_default_item_name;
  c.version = LIBAVUTIL_VERSION_INT;
  return c;
}
const AVClass kWriterClass = writerClass();

TEST(LibraryLog, HandsWholeLinesToTheListenerOnly) {
  struct Heard {
    int level;
    std::string line;
  };
  std::vector<Heard> heard;
  avlog::SetListener([&](int level, const std::string& line) { heard.push_back({level, line}); });
  av_log_set_level(AV_LOG_INFO);
  Writer writer{&kWriterClass};

  av_log(&writer, AV_LOG_ERROR, "bad block %d\n", 7);
  av_log(&writer, AV_LOG_WARNING, "two ");
  av_log(&writer, AV_LOG_WARNING, "pieces\nand a second line\n");
  av_log(&writer, AV_LOG_DEBUG, "too detailed\n");
  av_log(nullptr, AV_LOG_INFO, "nameless\n");
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].level, AV_LOG_ERROR);
  EXPECT_EQ(heard[0].line.rfind("[writer @ 0x", 0), 0u) << heard[0].line;
  EXPECT_EQ(heard[0].line.substr(heard[0].line.find(']')), "] bad block 7");
  EXPECT_EQ(heard[1].line.substr(heard[1].line.find(']')), "] two pieces");
  EXPECT_EQ(heard[2].line, "and a second line");
  EXPECT_EQ(heard[3].line, "nameless");

  avlog::SetListener({});
  av_log(&writer, AV_LOG_ERROR, "nobody hears this\n");
  EXPECT_EQ(heard.size(), 4u);
}

}  // namespace
