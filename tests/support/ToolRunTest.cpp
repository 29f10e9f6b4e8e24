// The test programs' tool runner: exit codes and signals, both output streams kept whole (also
// when each fills its pipe while the other waits), programs that cannot start, the time limit,
// the file size limit, extra environment, and a program that leaves a child holding its pipes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace {

using corvana::test::runTool;
using corvana::test::ToolLimits;
using corvana::test::ToolRun;

ToolRun Shell(const std::string& script, const ToolLimits& limits = {}) {
  return runTool({"sh", "-c", script}, limits);
}

TEST(ToolRun, ReportsHowTheProgramEndedAndWhatItWrote) {
  const struct {
    const char* script;
    int exitCode;
    bool crashed;
    std::string out;
    std::string err;
  } cases[] = {
      {"exit 0", 0, false, "", ""},
      {"printf 'a\\nb'; exit 3", 3, false, "a\nb", ""},
      {"echo out; echo err >&2; exit 1", 1, false, "out\n", "err\n"},
      {"printf 'x\\000y'", 0, false, std::string("x\0y", 3), ""},
      {"kill -TERM $$", -1, true, "", ""},
      {"read line; echo \"[$line]\"", 0, false, "[]\n", ""},  // nothing on its input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ToolRun run = Shell(c.script);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.crashed, c.crashed);
    EXPECT_EQ(run.ok(), c.exitCode == 0 && !c.crashed);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(run.timedOut);
  }
}

TEST(ToolRun, KeepsLargeOutputOnBothStreamsWhole) {
  // 1 MB on each stream, written alternately in 64 KB blocks: far more than a pipe holds, so a
  // runner reading one stream to its end before the other would never finish.
  const ToolRun run = Shell(
      "i=0; while [ $i -lt 16 ]; do head -c 65536 /dev/zero; head -c 65536 /dev/zero >&2; "
      "i=$((i+1)); done");
  ASSERT_TRUE(run.ok()) << run.err.substr(0, 200);
  EXPECT_EQ(run.out.size(), 16u * 65536u);
  EXPECT_EQ(run.err.size(), 16u * 65536u);
  EXPECT_EQ(run.out.find_first_not_of('\0'), std::string::npos);
}

TEST(ToolRun, AProgramThatCannotStartSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string notExecutable = (dir.path() + "/plain.txt").toStdString();
  ASSERT_TRUE(runTool({"touch", notExecutable}).ok());
  const struct {
    std::vector<std::string> argv;
    const char* reason;
  } cases[] = {
      {{"corvana-no-such-program-anywhere"}, "not found"},
      {{(dir.path() + "/missing").toStdString()}, "No such file"},
      {{notExecutable}, "Permission denied"},
      {{}, "no program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const ToolRun run = runTool(c.argv);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.ok());
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

TEST(ToolRun, TheTimeLimitStopsAProgramThatRunsOn) {
  ToolLimits limits;
  limits.timeoutMs = 200;
  const ToolRun run = Shell("echo started; exec sleep 30", limits);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  EXPECT_TRUE(run.crashed);
  EXPECT_FALSE(run.ok());
  EXPECT_EQ(run.out, "started\n");
  EXPECT_GE(run.elapsedMs, 200);
  EXPECT_LT(run.elapsedMs, 20000);
}

TEST(ToolRun, LimitsSetTheEnvironmentAndTheFileSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ToolLimits limits;
  limits.environment = {"CORVANA_TOOL_RUN=one=two", "HOME=/nowhere"};
  limits.fileSizeLimit = 1000;
  const std::string file = (dir.path() + "/big").toStdString();
  const ToolRun run = Shell("echo \"$CORVANA_TOOL_RUN $HOME\"; head -c 5000 /dev/zero > '" + file +
                                "' || echo refused; wc -c < '" + file + "'",
                            limits);
  EXPECT_TRUE(run.ok()) << run.err;
  EXPECT_EQ(run.out, "one=two /nowhere\nrefused\n1000\n");
  // The test's own environment is left as it was.
  EXPECT_EQ(Shell("echo \"${CORVANA_TOOL_RUN-unset}\"").out, "unset\n");
}

TEST(ToolRun, EndsWhenTheProgramEndsThoughItsChildKeepsThePipesOpen) {
  const ToolRun run = Shell("sleep 30 & echo $!");
  EXPECT_TRUE(run.ok());
  EXPECT_LT(run.elapsedMs, 20000);
  const int child = std::atoi(run.out.c_str());
  ASSERT_GT(child, 0);
  ::kill(child, SIGKILL);
}

TEST(ToolRun, QtArgumentsArePassedAsTheyAre) {
  const ToolRun run = runTool(QStringLiteral("printf"),
                              {QStringLiteral("%s|"), QStringLiteral("a b"), QStringLiteral("*"),
                               QStringLiteral("$HOME"), QStringLiteral("caf\u00e9")});
  EXPECT_TRUE(run.ok());
  EXPECT_EQ(run.outText(), QStringLiteral("a b|*|$HOME|caf\u00e9|"));
}

}  // namespace
