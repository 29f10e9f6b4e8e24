// The panel's string table: a sample of texts by id, and the ids it does not hold.
#include "platform/StringTable.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sample ids across the table, including the named IDS_CAPTION, each compared with its full text.
TEST(StringTableTest, SampleOfHeldTexts) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {1, "Minimize window"},
      {5, "Click and drag to move the window"},
      {12, "Timecode indicator"},
      {27, "open Album"},
      {30, "Please check your video device connection."},
      {31, "Unable to save snapshot to a file !"},
      {35, "Cannot open the selected file."},
      {IDS_CAPTION, "Corvana Video Panel"},
      {50, "Arial"},
      {65, "Do you want to save before exiting video panel?"},
      {76, "Please change your video format to half size (320x240 or 352x288)."},
      {77, "Please change the video format to one-fourth size (160x120 or 176x144)."},
      {78, "This file format is not supported. Unable to open the file."},
      {83,
       "You have more than one capture device installed in your system. Please select one as your "
       "default."},
      {86, "Use Olvenna's Send Mail"},
      {90, "Converting the AVI file's audio data to an Olvenna's self-executable file (*.exe)..."},
      {91, "Converting the AVI file's video data to an Olvenna's self-executable file (*.exe)."},
      {93, "Disk full. Cannot write to buffer."},
      {95, "MAPI Error! Please setup your mail Client to support MAPI or use OvMail"},
      {97, "Cannot find the Talwen executable file (Talwen.exe)."},
  };
  // Expected texts are decoded as UTF-8 before comparing with the QString that LoadStr returns.
  for (const Case& c : cases) EXPECT_EQ(LoadStr(c.id), QString::fromUtf8(c.text)) << "id " << c.id;
}

TEST(StringTableTest, IdsNotHeldGiveEmptyText) {
  // Ids below 1, above 97, and the gaps 21 and 22 inside that range all give an empty text rather
  // than failing.
  for (int id : {-1, 0, 21, 22, 98, 99, 100, 1000})
    EXPECT_TRUE(LoadStr(id).isEmpty()) << "id " << id;
}

// Scans ids 0 to 200: every held text lies in 1 to 97 and has no surrounding whitespace, and more
// than 60 ids hold text, so the table is not mostly gaps.
TEST(StringTableTest, HeldTextsAreTrimmedAndWithinTheRange) {
  int held = 0;
  for (int id = 0; id <= 200; ++id) {
    const QString text = LoadStr(id);
    if (text.isEmpty()) continue;
    ++held;
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 97);
    EXPECT_EQ(text, text.trimmed()) << "id " << id;
  }
  EXPECT_GT(held, 60);
}

}  // namespace
}  // namespace platform
