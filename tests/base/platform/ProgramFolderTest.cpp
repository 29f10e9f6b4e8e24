// The program folder, the folder part of a file's path, and the user's folders of an installed
// program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/ProgramFolder.h"

namespace {

// The rows pin one rule: a folder is everything up to and including the last slash. So a path
// ending in a slash is its own folder, "/Skyvane" gives "/", and a bare name or an empty path
// gives an empty string.
TEST(ProgramFolder, FolderPartOfAFilePath) {
  struct Row {
    const char* file;
    const char* folder;
  };
  const Row rows[] = {
      {"/opt/panel/Skyvane", "/opt/panel/"},
      {"/opt/panel/", "/opt/panel/"},
      {"/Skyvane", "/"},
      {"relative/dir/Skyvane", "relative/dir/"},
      {"Skyvane", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    // All rows share the single EXPECT below, so the trace names the row's input on any failure.
    SCOPED_TRACE(row.file);
    EXPECT_EQ(platform::FolderOfFile(QString::fromUtf8(row.file)), QString::fromUtf8(row.folder));
  }
}

TEST(ProgramFolder, IsTheRunningProgramsFolderWithASlash) {
  const QString folder = platform::ProgramFolder();
  // ASSERT rather than EXPECT: the lookup below joins folder and file name with no separator of
  // its own, so a missing slash would make it check the wrong path.
  ASSERT_TRUE(folder.endsWith(u'/'));
  // This test program's own file is found there by its name.
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_TRUE(QFileInfo::exists(folder + self)) << folder.toStdString();
  // Canonical paths are compared so that a symbolic link, or a "." or ".." in either path, cannot
  // make the same folder look different.
  EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

}  // namespace

namespace {

// A program folder in a temporary folder, with or without the installed layout's marker, and
// the user's environment the folders are chosen for.
class UserFolders : public testing::Test {
 protected:
  // Each test gets a fresh temporary root, where lib/corvana stands for the program's folder.
  // Every input and every expected folder is a path below that same root.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lib/corvana")));
  }
  // Joins a path relative to the temporary root. The tests build the environment values and the
  // expected results this way, so they compare absolute paths.
  QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }
  QString programFile() const { return path("lib/corvana/Skyvane"); }
  void markInstalled() {
    // The marker is an empty file; opening it write-only creates it, and the tests depend only on
    // its presence.
    QFile marker(path("lib/corvana/") + QString::fromLatin1(platform::kInstalledLayoutMarker));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  }

  QTemporaryDir root;
};

TEST_F(UserFolders, AreChosenByTheMarkerAndTheEnvironment) {
  struct Row {
    const char* name;
    bool installed;
    // Each value is made absolute below the root before it is inserted, except an empty one.
    std::vector<std::pair<const char*, const char*>> variables;  // values below the root
    const char* program;  // the folders expected, below the root
    const char* data;
    const char* state;
    const char* settings;
  };
  // Worked example: installed, with XDG_DATA_HOME = "d", data becomes root/d/corvana/ while
  // program stays root/lib/corvana/. The settings file is the program file's name plus ".INI" in
  // the chosen settings folder.
  const Row rows[] = {
      {"build folder: everything beside the program, whatever the variables say",
       false,
       {{"HOME", "home"},
        {"XDG_CONFIG_HOME", "c"},
        {"XDG_DATA_HOME", "d"},
        {"XDG_STATE_HOME", "s"}},
       "lib/corvana/",
       "lib/corvana/",
       "lib/corvana/",
       "lib/corvana/Skyvane.INI"},
      {"installed, the variables set",
       true,
       {{"HOME", "home"},
        {"XDG_CONFIG_HOME", "c"},
        {"XDG_DATA_HOME", "d"},
        {"XDG_STATE_HOME", "s"}},
       "lib/corvana/",
       "d/corvana/",
       "s/corvana/",
       "c/corvana/Skyvane.INI"},
      {"installed, the variables unset: the defaults below the home folder",
       true,
       {{"HOME", "home"}},
       "lib/corvana/",
       "home/.local/share/corvana/",
       "home/.local/state/corvana/",
       "home/.config/corvana/Skyvane.INI"},
      {"installed, the variables empty",
       true,
       {{"HOME", "home"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", ""}},
       "lib/corvana/",
       "home/.local/share/corvana/",
       "home/.local/state/corvana/",
       "home/.config/corvana/Skyvane.INI"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The marker is removed before every row so that a row without it does not inherit one from an
    // earlier row. The result is ignored because on the first row there is nothing to remove.
    QFile::remove(path("lib/corvana/") + QString::fromLatin1(platform::kInstalledLayoutMarker));
    if (row.installed) markInstalled();
    // A default-constructed QProcessEnvironment holds only the row's variables, so the real
    // environment of the test run cannot reach FoldersOfProgram.
    QProcessEnvironment environment;
    for (const auto& [name, value] : row.variables)
      environment.insert(QString::fromLatin1(name),
                         *value ? path(value) : QString());  // an empty value stays empty
    const platform::ProgramFolders folders = platform::FoldersOfProgram(programFile(), environment);
    EXPECT_EQ(folders.installed, row.installed);
    EXPECT_EQ(folders.program, path(row.program));
    EXPECT_EQ(folders.data, path(row.data));
    EXPECT_EQ(folders.state, path(row.state));
    EXPECT_EQ(folders.settingsFile, path(row.settings));
  }
}

// A relative XDG value falls back to the default below HOME exactly as an unset one does, whether
// it is a bare relative path or starts with "./".
TEST_F(UserFolders, ARelativeVariableIsIgnored) {
  markInstalled();
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("HOME"), path("home"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative/data"));
  environment.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("./state"));
  const platform::ProgramFolders folders = platform::FoldersOfProgram(programFile(), environment);
  EXPECT_EQ(folders.data, path("home/.local/share/corvana/"));
  EXPECT_EQ(folders.state, path("home/.local/state/corvana/"));
}

// The layout follows the marker alone: a program folder that cannot be written keeps the build
// layout without it, and a writable one (root may write anywhere) takes the user's folders
// with it.
TEST_F(UserFolders, WritabilityOfTheProgramFolderDecidesNothing) {
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("HOME"), path("home"));
  const QString folder = path("lib/corvana");
  // The folder's original permissions are saved so that each iteration can put them back.
  const QFileDevice::Permissions writable = QFile(folder).permissions();
  // Marked is the outer loop because the marker, once made, stays for the rest of the loop. Both
  // unmarked cases therefore run before any marker exists.
  for (bool marked : {false, true}) {
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(marked ? "marked" : "unmarked") +
                   (readOnly ? ", read-only" : ", writable"));
      if (marked) markInstalled();
      ASSERT_TRUE(QFile(folder).setPermissions(
          readOnly ? QFileDevice::ReadOwner | QFileDevice::ExeOwner : writable));
      const platform::ProgramFolders folders =
          platform::FoldersOfProgram(programFile(), environment);
      // Permissions are restored straight after the call and before any EXPECT. A failed check
      // then cannot leave the folder unwritable for the next pass or for the temporary folder's
      // removal.
      ASSERT_TRUE(QFile(folder).setPermissions(writable));
      EXPECT_EQ(folders.installed, marked);
      EXPECT_EQ(folders.data, marked ? path("home/.local/share/corvana/") : path("lib/corvana/"));
    }
  }
}

// MakeUserFolder makes every missing ancestor, not only the last folder, and each one it makes
// must have mode 0700.
TEST_F(UserFolders, AreMadeForTheirOwnerOnly) {
  const QString folder = path("made/a/b");
  ASSERT_TRUE(platform::MakeUserFolder(folder).ok());
  for (const char* made : {"made", "made/a", "made/a/b"}) {
    SCOPED_TRACE(made);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path(made)).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Masking with 0777 keeps only the permission bits, dropping the file type and the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  // An existing folder is the user's business: it stays as it is.
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("open")));
  ASSERT_TRUE(QFile(path("open"))
                  .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther));
  ASSERT_TRUE(platform::MakeUserFolder(path("open")).ok());
  // ReadOther survives, which shows the call did not tighten a folder that already existed.
  EXPECT_TRUE(QFile(path("open")).permissions() & QFileDevice::ReadOther);
}

TEST_F(UserFolders, AFolderThatCannotBeMadeIsNamedAndNothingIsLost) {
  // A file where a folder should be: not even root can make the folder.
  {
    // A regular file at root/data blocks both making data itself and making any folder below it.
    QFile blocking(path("data"));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    ASSERT_EQ(blocking.write("kept"), 4);
  }
  // Whether the request is the blocked path itself or a deep path below it, the error must name
  // root/data, the folder that actually failed, and not the deepest folder asked for.
  for (const char* wanted : {"data", "data/corvana/Data/Video"}) {
    SCOPED_TRACE(wanted);
    const platform::Status made = platform::MakeUserFolder(path(wanted));
    ASSERT_FALSE(made.ok());
    // Only the prefix is checked, since the reason after the colon comes from the system and may
    // vary.
    EXPECT_TRUE(made.error().startsWith(QStringLiteral("The folder ") + path("data") +
                                        QStringLiteral(" cannot be made: ")))
        << made.error().toStdString();
  }
  // Reading the file back shows that neither failed attempt replaced or truncated it.
  QFile blocking(path("data"));
  ASSERT_TRUE(blocking.open(QIODevice::ReadOnly));
  EXPECT_EQ(blocking.readAll(), QByteArray("kept"));
}

}  // namespace
