/*
 * ParseStartArguments is checked against a table: each row's argument list is parsed, and the
 * splash flag and the optional file are compared. The rows pin down several rules. /n in the
 * second place turns the splash off, but later on it does not. Options are case-sensitive. The
 * first /V or /A wins. A trailing /V gives an empty name, and argument 0 itself may be an option.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QStringList args;
  bool showSplash;
  std::optional<QString> file;
};

TEST(StartArguments, CommandLineTable) {
  const Case cases[] = {
      {"no arguments", {"Skyvane"}, true, std::nullopt},
      {"/n first", {"Skyvane", "/n"}, false, std::nullopt},
      {"/n not first", {"Skyvane", "/V", "a.exe", "/n"}, true, QString("a.exe")},
      {"/N is not /n", {"Skyvane", "/N"}, true, std::nullopt},
      {"/V file", {"Skyvane", "/V", "m.exe"}, true, QString("m.exe")},
      {"/A file", {"Skyvane", "/n", "/A", "s.wav"}, false, QString("s.wav")},
      {"/V last gives empty name", {"Skyvane", "/V"}, true, QString("")},
      {"first of several wins",
       {"Skyvane", "/V", "one.exe", "/A", "two.wav"},
       true,
       QString("one.exe")},
      {"lower-case /v ignored", {"Skyvane", "/v", "x.exe"}, true, std::nullopt},
      {"option as argument 0", {"/V", "p.exe"}, true, QString("p.exe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::StartArguments parsed = app::ParseStartArguments(c.args);
    EXPECT_EQ(parsed.showSplash, c.showSplash);
    EXPECT_EQ(parsed.file, c.file);
  }
}

}  // namespace
