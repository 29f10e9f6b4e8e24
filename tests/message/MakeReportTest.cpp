// The panel's boxes around the assembler, answered by the scripted user.
#include "MessageTestFiles.h"

#include "message/MakeReport.h"
#include "platform/ScriptedInteraction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Five rows go through MakeAndReport with a fresh scripted user each. A row with an empty box text
// must show no box. Any other row must show exactly one warning box with an OK button and the
// row's text. A missing video fails without any box.
TEST(MessageMakeReport, ShowsTheBoxOnlyWhereTheAssemblerAsks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString stub = dir.filePath("_VExtract.exe");
  // The marker comes after 100 filler bytes, so this stub's header area starts at offset 104.
  ASSERT_TRUE(messagetest::WriteBytes(stub, messagetest::SyntheticStub(100)));
  // 300 filler bytes with no marker in them, for the "stub without marker" row.
  ASSERT_TRUE(messagetest::WriteBytes(dir.filePath("plain.exe"), messagetest::Bytes(300, 0xAA)));
  const QString video = messagetest::DataFile("video.dat");
  const QString wav = messagetest::DataFile("sound.wav");
  struct Row {
    const char* name;
    QString stub, video, target;
    int result;
    QString box;  // empty: no box
  };
  // A stub that cannot be read and a target folder that does not exist both end as a failed write,
  // so both rows expect the same disk-full text.
  const Row rows[] = {
      {"written", stub, video, dir.filePath("a.exe"), 1, {}},
      {"missing video is silent", stub, dir.filePath("none.dat"), dir.filePath("b.exe"), 0, {}},
      {"stub copy fails", dir.filePath("none.exe"), video, dir.filePath("c.exe"), 0,
       "Disk full. Cannot write to buffer."},
      {"target folder missing", stub, video, dir.filePath("no/d.exe"), 0,
       "Disk full. Cannot write to buffer."},
      {"stub without marker", dir.filePath("plain.exe"), video, dir.filePath("e.exe"), 0,
       messagefile::kTextNoHeaderArea},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new user per row keeps one row's boxes out of the next row's count; install() comes before
    // the call so its boxes reach this user.
    platform::ScriptedInteraction user;
    user.install();
    int headerOffset = 0;
    const auto result = messagefile::MakeAndReport(nullptr, row.stub, row.video, wav, row.target,
                                                   176, 144, headerOffset);
    EXPECT_EQ(result.ok() ? 1 : 0, row.result);
    // The target exists exactly when the call succeeded, so every failing row also proves that no
    // file was left behind.
    EXPECT_EQ(QFile::exists(row.target), row.result == 1);
    if (row.box.isEmpty()) {
      EXPECT_TRUE(user.boxes().empty());
    } else {
      ASSERT_EQ(user.boxes().size(), 1u);
      EXPECT_EQ(user.boxes()[0].text, row.box);
      EXPECT_EQ(user.boxes()[0].caption, "Corvana Video Panel");
      EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
      EXPECT_EQ(user.boxes()[0].buttons(), platform::MB_OK);
    }
    // Zero means the call asked nothing that the script had no answer for.
    EXPECT_EQ(user.unexpectedCount(), 0);
  }
}

}  // namespace
