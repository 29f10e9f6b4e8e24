// The suite settings file: where it is, how [Function] Snapshot reads, that a copy beside the
// program or in the working directory is ignored, and that reading leaves the file untouched.
#include "snapshot/SuiteSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace snapshot {
namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  // The old value is saved only if the variable was set. That way the destructor unsets a variable
  // that was unset before, instead of leaving it empty. name_ keeps the pointer, so the name must
  // outlive the object; string literals do.
  ScopedEnv(const char* name, const std::optional<QByteArray>& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      qputenv(name_, *old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// An ASSERT inside a void helper returns from the helper only. The calling test goes on after a
// failed open.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray read(const QString& path) {
  QFile file(path);
  // An unreadable file gives marker text rather than empty bytes, so it can never match expected
  // content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(SuiteSettingsTest, PathFollowsTheConfigurationFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const ScopedEnv homeEnv("HOME", home.path().toLocal8Bit());
  struct Case {
    std::optional<QByteArray> xdg;
    QString expected;
  };
  // The fallback is $HOME/.config/Olvenna.ini. It is used when XDG_CONFIG_HOME is unset, empty or
  // relative. A trailing slash on an absolute folder still gives a single slash.
  const QString fallback = home.path() + QStringLiteral("/.config/Olvenna.ini");
  const Case cases[] = {
      {QByteArray("/srv/conf"), QStringLiteral("/srv/conf/Olvenna.ini")},
      {QByteArray("/srv/conf/"), QStringLiteral("/srv/conf/Olvenna.ini")},
      {std::nullopt, fallback},
      {QByteArray(""), fallback},
      {QByteArray("relative/conf"), fallback},
      {QByteArray("./conf"), fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg->toStdString() : std::string("<unset>"));
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(SuiteIniPath(), c.expected);
  }
}

TEST(SuiteSettingsTest, SnapshotFlagFromTheFileText) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const ScopedEnv xdg("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const QString path = config.filePath(QStringLiteral("Olvenna.ini"));
  struct Case {
    const char* text;  // nullptr: no file at all
    bool expected;
  };
  // Snapshots stay on for a missing or empty file, a missing key, and any value other than zero,
  // including empty and non-numeric values. Only a value read as zero turns them off, and "0x0"
  // counts as zero. Section and key names match in any letter case, and only the [Function]
  // section counts.
  const Case cases[] = {
      {nullptr, true},
      {"", true},
      {"[Function]\nSnapshot=0\n", false},
      {"[Function]\r\nSnapshot=0\r\n", false},
      {"[Function]\nSnapshot=1\n", true},
      {"[Function]\nSnapshot=2\n", true},
      {"[Function]\nSnapshot=-1\n", true},
      {"[Function]\nSnapshot=abc\n", true},
      {"[Function]\nSnapshot=\n", true},
      {"[Function]\nSnapshot=0x0\n", false},
      {"[FUNCTION]\nSNAPSHOT=0\n", false},
      {"[function]\nsnapshot=0\n", false},
      {"[Function]\nOther=0\n", true},
      {"[Other]\nSnapshot=0\n", true},
      {"[Other]\nSnapshot=1\n[Function]\nMail=1\nSnapshot=0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "<no file>");
    // The file is removed before every case, so the nullptr case really sees no file.
    QFile::remove(path);
    if (c.text) write(path, c.text);
    EXPECT_EQ(ReadSnapshotEnabled(), c.expected);
  }
}

TEST(SuiteSettingsTest, CopiesOutsideTheConfigurationFolderAreIgnored) {
  QTemporaryDir config;
  QTemporaryDir work;
  ASSERT_TRUE(config.isValid() && work.isValid());
  const ScopedEnv xdg("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const QByteArray off("[Function]\nSnapshot=0\n");
  // A copy in the program folder (where the test program lies) and in the working directory.
  const QString programCopy =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Olvenna.ini"));
  // The test requires that no copy exists beforehand. Removing it afterwards therefore deletes
  // only the test's own file.
  ASSERT_FALSE(QFileInfo::exists(programCopy));
  write(programCopy, off);
  write(QDir(work.path()).filePath(QStringLiteral("Olvenna.ini")), off);
  const QString previous = QDir::currentPath();
  // The working directory is changed only around the read and restored before any check, so a
  // failure cannot leave it changed.
  QDir::setCurrent(work.path());
  const bool enabled = ReadSnapshotEnabled();
  QDir::setCurrent(previous);
  QFile::remove(programCopy);
  EXPECT_TRUE(enabled);
  // Reading must not create a settings file in the configuration folder.
  EXPECT_FALSE(QFileInfo::exists(config.filePath(QStringLiteral("Olvenna.ini"))));
}

TEST(SuiteSettingsTest, ReadingLeavesTheFileByteForByte) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const ScopedEnv xdg("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const QString path = config.filePath(QStringLiteral("Olvenna.ini"));
  // Odd but legal content a rewrite would disturb: comments, spacing, CR LF, no final newline.
  const QByteArray text(
      "; suite\r\n[Mail]\r\nClient = 2\r\n\r\n[function]\r\n  snapshot = 0 ;x\r\nTail=1");
  write(path, text);
  // Two reads follow. Besides the bytes, the modification time must be unchanged, so even a
  // rewrite with identical content would fail the test.
  const QDateTime modified = QFileInfo(path).lastModified();
  ReadSnapshotEnabled();
  ReadSnapshotEnabled();
  EXPECT_EQ(read(path), text);
  EXPECT_EQ(QFileInfo(path).lastModified(), modified);
  // A lock, backup or temporary entry left beside the file would show up here.
  EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Olvenna.ini")});
}

}  // namespace
}  // namespace snapshot
