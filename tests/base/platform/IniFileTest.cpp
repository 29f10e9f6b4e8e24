// Profile files: the value rules of reading (case, integers, booleans, long texts, defaults) and
// writing (new file, new section, replaced key, other lines kept, failure text).
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Each test gets a fresh QTemporaryDir, so files written by one test never reach another. The
// helpers default to the name "Skyvane.INI" inside it. writeFile opens with WriteOnly, which
// truncates, so a shorter file fully replaces a longer one. An ASSERT inside the void helper only
// leaves the helper, not the test. readFile gives an empty QByteArray when the file cannot be
// opened.
class IniFileTest : public testing::Test {
 protected:
  QString path(const QString& name = "Skyvane.INI") const { return dir_.filePath(name); }
  void writeFile(const QByteArray& bytes, const QString& name = "Skyvane.INI") {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray readFile(const QString& name = "Skyvane.INI") const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

// The sample mixes the shapes the reader must handle. A comment comes before any section.
// [VideoSetup] appears twice, and [vpanel] is lowercase. Some values are padded with spaces, some
// are empty or malformed, and some are at the 32-bit edges.
constexpr char kSample[] =
    "; settings of the panel\n"
    "[VideoSetup]\n"
    "VdoSize=0x1\n"
    "CompressQuality = 250 \n"
    "FrameRate=abc\n"
    "ShowSetup=yes\n"
    "RecordExe=0\n"
    "MailClient=-2\n"
    "Hex=0XfF\n"
    "Wrap=0xFFFFFFFF\n"
    "TooBig=2147483648\n"
    "Smallest=-2147483648\n"
    "Plus=+7\n"
    "Trailing=12x\n"
    "Empty=\n"
    "OnlyPrefix=0x\n"
    "DeviceName=  Built-in Camera  \n"
    "[vpanel]\n"
    "recordtimelimit=5\n"
    "Path=/opt/panel\n"
    "[VideoSetup]\n"
    "Later=1\n";

// Each row reads one key with its own default, so a wrong fallback and a wrong parse show as
// different numbers.
TEST_F(IniFileTest, ReadsIntegersByTheValueRules) {
  writeFile(kSample);
  const IniFile ini(path());
  struct Case {
    const char* section;
    const char* key;
    int defaultValue;
    int expected;
  };
  // Hex wraps but decimal does not. "0xFFFFFFFF" is taken as a 32-bit pattern and reads as -1.
  // "2147483648" is one past INT32_MAX in decimal and gives the default 9. "-2147483648" still
  // fits and gives INT32_MIN. "Later" sits only in the second [VideoSetup], so it gives the
  // default. "Path" belongs to [vpanel], so it is not found under VideoSetup.
  const Case cases[] = {
      {"VideoSetup", "VdoSize", 0, 1},             // hexadecimal
      {"videosetup", "VDOSIZE", 0, 1},             // case of section and key ignored
      {"VideoSetup", "CompressQuality", 68, 250},  // spaces around key and value
      {"VideoSetup", "FrameRate", 15, 15},         // not an integer: default
      {"VideoSetup", "MailClient", 0, -2},
      {"VideoSetup", "Hex", 0, 255},
      {"VideoSetup", "Wrap", 0, -1},
      {"VideoSetup", "TooBig", 9, 9},  // beyond 32 bits: default
      {"VideoSetup", "Smallest", 0, INT32_MIN},
      {"VideoSetup", "Plus", 0, 7},
      {"VideoSetup", "Trailing", 3, 3},
      {"VideoSetup", "Empty", 4, 4},
      {"VideoSetup", "OnlyPrefix", 6, 6},
      {"VideoSetup", "Missing", 68, 68},
      {"Vpanel", "RecordTimeLimit", 0, 5},
      {"NoSection", "VdoSize", 42, 42},
      {"VideoSetup", "Later", 0, 0},  // only the first of two same sections counts
      {"VideoSetup", "Path", 8, 8},   // a key of another section
  };
  for (const Case& c : cases) {
    // The streamed section and key name the failing row.
    EXPECT_EQ(ini.readInteger(c.section, c.key, c.defaultValue), c.expected)
        << c.section << "/" << c.key;
  }
}

// A boolean is read through the integer rule. Zero is false and any other integer is true. Text
// that is no integer, such as "yes", returns whichever default was passed, so both defaults come
// back unchanged.
TEST_F(IniFileTest, ReadsBooleansAsIntegers) {
  writeFile(kSample);
  const IniFile ini(path());
  struct Case {
    const char* key;
    bool defaultValue;
    bool expected;
  };
  const Case cases[] = {
      {"ShowSetup", true, true},  // "yes" is no integer: default
      {"ShowSetup", false, false}, {"RecordExe", true, false},
      {"VdoSize", false, true},    {"MailClient", false, true},  // any nonzero is true
      {"Missing", true, true},     {"Missing", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.readBool("VideoSetup", c.key, c.defaultValue), c.expected) << c.key;
}

// Texts are trimmed on both ends and cut to their first 1023 characters.
TEST_F(IniFileTest, ReadsTextsTrimmedAndCut) {
  const QString longValue(1500, u'v');
  // A 1500-character value is appended as a [Long] section after the sample.
  writeFile(QByteArray(kSample) + "[Long]\nText=" + longValue.toUtf8() + "\n");
  const IniFile ini(path());
  EXPECT_EQ(ini.readString("VideoSetup", "DeviceName", ""), "Built-in Camera");
  // A key written with nothing after '=' is found and gives the empty text, not the default.
  EXPECT_EQ(ini.readString("VideoSetup", "Empty", "dflt"), "");
  EXPECT_EQ(ini.readString("VideoSetup", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.readString("Long", "Text", ""), longValue.left(1023));
  // A default longer than the limit is cut in the same way as a value read from the file.
  EXPECT_EQ(ini.readString("Long", "Missing", longValue), longValue.left(1023));
}

// No file exists here. Every read falls back to its default, and reading alone must not create the
// file.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
  const IniFile ini(path());
  EXPECT_EQ(ini.readInteger("VideoSetup", "CompressQuality", 68), 68);
  EXPECT_TRUE(ini.readBool("VideoSetup", "ShowSetup", true));
  EXPECT_EQ(ini.readString("VideoSetup", "DeviceName", ""), "");
  EXPECT_FALSE(QFile::exists(path()));
}

// Starting from no file, writes create it. Sections appear in the order they are first written,
// separated by one blank line, with LF line ends. A key for an existing section goes after that
// section's last key: RecordTimeLimit, written last, lands under [Vpanel]. Booleans are written as
// 1 and 0.
TEST_F(IniFileTest, WritesCreateFileSectionsAndKeys) {
  IniFile ini(path());
  ASSERT_TRUE(ini.writeString("Vpanel", "Path", "/opt/panel").ok());
  ASSERT_TRUE(ini.writeBool("VideoFormat", "Panel_352x288", false).ok());
  ASSERT_TRUE(ini.writeInteger("VideoSetup", "CompressQuality", 100).ok());
  ASSERT_TRUE(ini.writeInteger("VideoSetup", "MailClient", -3).ok());
  ASSERT_TRUE(ini.writeBool("VideoSetup", "ShowSetup", true).ok());
  ASSERT_TRUE(ini.writeInteger("Vpanel", "RecordTimeLimit", 5).ok());
  EXPECT_EQ(readFile(),
            "[Vpanel]\nPath=/opt/panel\nRecordTimeLimit=5\n\n"
            "[VideoFormat]\nPanel_352x288=0\n\n"
            "[VideoSetup]\nCompressQuality=100\nMailClient=-3\nShowSetup=1\n");
  // Reads through the same object after writing see the new values.
  EXPECT_EQ(ini.readInteger("VideoSetup", "MailClient", 0), -3);
  EXPECT_FALSE(ini.readBool("VideoFormat", "Panel_352x288", true));
}

// The section and key match whatever their case, and the file's own spelling ("[videosetup]",
// "vdosize") is kept. Only the value changes, and the old trailing space goes with it. The new key
// DeviceName goes after the last key line, before the blank line. It reuses the file's CRLF line
// end. The comment and "Other = x" stay exactly as they were.
TEST_F(IniFileTest, WriteReplacesKeyOfAnyCaseAndKeepsOtherLines) {
  writeFile(
      "; kept comment\r\n"
      "[videosetup]\r\n"
      "vdosize=2 \r\n"
      "; inside\r\n"
      "Other = x\r\n"
      "\r\n"
      "[Vpanel]\r\n"
      "Path=/a\r\n");
  IniFile ini(path());
  ASSERT_TRUE(ini.writeInteger("VideoSetup", "VdoSize", 1).ok());
  ASSERT_TRUE(ini.writeString("VIDEOSETUP", "DeviceName", "Cam").ok());
  EXPECT_EQ(readFile(),
            "; kept comment\r\n"
            "[videosetup]\r\n"
            "vdosize=1\r\n"
            "; inside\r\n"
            "Other = x\r\n"
            "DeviceName=Cam\r\n"
            "\r\n"
            "[Vpanel]\r\n"
            "Path=/a\r\n");
}

// Untouched bytes are kept as they are: the UTF-8 byte order mark, the Latin-1 bytes, and the
// original line ends.
TEST_F(IniFileTest, UntouchedLinesStayByteForByte) {
  // A Latin-1 comment and value, a byte order mark, and no line end after the last line.
  const QByteArray original =
      "\xEF\xBB\xBF[VideoSetup]\n"
      "; Kamera f\xFCr Aufnahmen\n"
      "DeviceName=Kamera \xE4\n"
      "VdoSize=2";
  writeFile(original);
  IniFile ini(path());
  EXPECT_EQ(ini.readInteger("VideoSetup", "VdoSize", 0), 2);
  // The lone byte 0xE4 is not valid UTF-8, and it reads back as its Latin-1 character.
  EXPECT_EQ(ini.readString("VideoSetup", "DeviceName", ""), QString::fromLatin1("Kamera \xE4"));
  ASSERT_TRUE(ini.writeInteger("VideoSetup", "VdoSize", 1).ok());
  // Only the VdoSize line changes. Because it was the last line with no line end, it gains a "\n".
  EXPECT_EQ(readFile(),
            "\xEF\xBB\xBF[VideoSetup]\n"
            "; Kamera f\xFCr Aufnahmen\n"
            "DeviceName=Kamera \xE4\n"
            "VdoSize=1\n");
  // Non-ASCII text written now reads back as the same QString. The earlier Latin-1 lines still
  // start the file byte for byte.
  ASSERT_TRUE(ini.writeString("VideoSetup", "Other", QString::fromUtf8("caf\u00e9")).ok());
  EXPECT_EQ(ini.readString("VideoSetup", "Other", ""), QString::fromUtf8("caf\u00e9"));
  EXPECT_TRUE(readFile().startsWith("\xEF\xBB\xBF[VideoSetup]\n; Kamera f\xFCr"));
}

// Each CR and each LF in a written value becomes one space. "\r\n" therefore turns into two
// spaces, as the expected text shows. The value stays on one line, so no VdoSize key and no [X]
// section appear.
TEST_F(IniFileTest, LineBreaksInValuesCannotAddKeys) {
  IniFile ini(path());
  ASSERT_TRUE(ini.writeString("VideoSetup", "DeviceName", "Cam\nVdoSize=2\r\n[X]").ok());
  EXPECT_EQ(ini.readString("VideoSetup", "DeviceName", ""), "Cam VdoSize=2  [X]");
  EXPECT_EQ(ini.readInteger("VideoSetup", "VdoSize", 0), 0);
}

// There are two paths that cannot be written: a file in a folder that does not exist, and a path
// that is itself the temporary folder. The failure text is "Unable to write to " followed by the
// path exactly as given.
TEST_F(IniFileTest, FailedWriteReportsTheFileName) {
  const QString unwritable[] = {dir_.filePath("missing-folder/Skyvane.INI"), dir_.path()};
  for (const QString& name : unwritable) {
    IniFile ini(name);
    const Status status = ini.writeString("Vpanel", "Path", "/x");
    EXPECT_FALSE(status.ok()) << name.toStdString();
    EXPECT_EQ(status.error(), "Unable to write to " + name);
  }
}

// Every odd file either gives the default -1 or gives the one value it plainly holds. A header
// without ']' still names section "S". A header like "[S]]" also names "S". Stray CRs end lines.
// Spaces and case around the header, key and value are ignored. A 100000-character line of '['
// does not hide the section after it.
TEST_F(IniFileTest, OddFilesGiveDefaultsOrTheirOneValue) {
  struct Case {
    QByteArray bytes;
    int expected;  // [S] K read with default -1
  };
  // These rows give the default. A line with an empty key and a line without '=' are skipped. A
  // NUL byte in the value leaves no integer. A 5000-digit value is beyond 32 bits. K before any
  // section, a commented K and K under [T] do not count. A UTF-16 file is not read as one.
  const Case cases[] = {
      {QByteArray(), -1},
      {"[", -1},
      {"[S", -1},  // header without ']' names section "S"
      {"[S\nK=4", 4},
      {"[S]\n=5\nK", -1},  // a line with an empty key, a line without '='
      {"[S]\r\r\nK=6\r", 6},
      {QByteArray("[S]\nK=7\0junk", 13), -1},
      {"[S]]\nK=8", 8},
      {"  [ s ]  \n  k  =  9  ", 9},
      {"K=1\n[S]\n;K=2\n[T]\nK=3", -1},  // before any section, a comment, another section
      {QByteArray(100000, '[') + "\n[S]\nK=10", 10},
      {"[S]\nK=" + QByteArray(5000, '1'), -1},
      {QByteArray("\xFF\xFE[\0S\0]\0", 8), -1},
  };
  for (const Case& c : cases) {
    writeFile(c.bytes);
    const IniFile ini(path());
    EXPECT_EQ(ini.readInteger("S", "K", -1), c.expected) << c.bytes.left(40).toStdString();
    // Whatever the file's shape, a text read is never longer than kMaxTextLength.
    EXPECT_LE(ini.readString("S", "K", "").size(), IniFile::kMaxTextLength);
  }
}

// parseInteger applies the rule on its own, with no trimming: " 1" fails. Decimal must fit in a
// signed 32-bit integer. Hex, with 0x or 0X and an optional leading '-', may use all 32 bits and
// is reinterpreted as signed: "0x80000000" gives INT32_MIN, while "0x100000000" fails. Leading
// zeros stay decimal: "007" gives 7.
TEST(IniFileParseTest, IntegerRule) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-0x10", -16},
      {"2147483647", INT32_MAX},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x100000000", std::nullopt},
      {"0x80000000", INT32_MIN},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$1F", std::nullopt},
      {"1.5", std::nullopt},
      {"true", std::nullopt},
      {" 1", std::nullopt},
      {"0x1g", std::nullopt},
      {"007", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniFile::parseInteger(QString::fromLatin1(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace platform
