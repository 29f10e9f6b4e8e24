// File operations: wildcard matching and deletion, temporary names, case-insensitive names,
// copying over a file, and starting a program without a shell.
#include "platform/Files.h"

#include "support/FileConditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Creates or truncates the file and writes the bytes; an ASSERT failure here returns from this
// helper only, not from the calling test.
void touch(const QString& path, const QByteArray& bytes = {}) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Entry names sorted by name, hidden files and folders included, . and .. left out.
QStringList listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the body with the current directory set to `folder`, restoring it afterwards.
class CurrentDirectory {
 public:
  // The previous directory is taken before setCurrent so that the destructor can return to it.
  explicit CurrentDirectory(const QString& folder) : previous_(QDir::currentPath()) {
    QDir::setCurrent(folder);
  }
  ~CurrentDirectory() { QDir::setCurrent(previous_); }

 private:
  QString previous_;
};

TEST(FilesTest, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool expected;
  };
  // The cases show that * matches any run of characters including none, ? exactly one, letters in
  // any case, and that "ovAudio.*" also matches "ovAudio" with no dot.
  const Case cases[] = {
      {"*.tmp", "a.tmp", true},
      {"*.tmp", "a.tmp.x", false},
      {"*.tmp", ".tmp", true},
      {"*.tmp", "A.TMP", true},
      {"ovAudio.*", "ovAudio.wav", true},
      {"ovAudio.*", "ovaudio.DAT", true},
      {"ovAudio.*", "ovAudio", true},
      {"ovAudio.*", "ovAudioX.wav", false},
      {"_*.wav", "_m_1A.wav", true},
      {"_*.wav", "m_1.wav", false},
      {"x?.bmp", "x1.bmp", true},
      {"x?.bmp", "x.bmp", false},
      {"x?.bmp", "x12.bmp", false},
      {"*", "anything", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"ovAviFile.dat", "ovAviFile.dat", true},
      {"ovAviFile.dat", "ovAviFile.da", false},
      {"**x", "x", true},
      {"", "", true},
      {"?", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)),
              c.expected)
        << c.pattern << " vs " << c.name;
  }
}

// With a bare pattern the current directory is searched; the second "*.tmp" step shows the result
// means some entry matched, not that something was deleted, since folder.tmp is never removed.
TEST(FilesTest, DeleteMatchingFilesInTheCurrentDirectory) {
  QTemporaryDir dir;
  for (const char* name :
       {"a.tmp", "b.tmp", "ovAudio.wav", "ovAudio.dat", "_x.wav", "keep.wav", "keep.txt"})
    touch(dir.filePath(name));
  QDir(dir.path()).mkdir("folder.tmp");
  CurrentDirectory inside(dir.path());

  struct Step {
    const char* pattern;
    bool expected;
  };
  const Step steps[] = {{"*.tmp", true},          {"*.tmp", true} /* the folder still matches */,
                        {"ovAviFile.dat", false}, {"ovAudio.*", true},
                        {"_*.wav", true},         {"_*.wav", false}};
  for (const Step& s : steps) EXPECT_EQ(DeleteMatchingFiles(s.pattern), s.expected) << s.pattern;
  // keep.wav survives "_*.wav" because that pattern needs the leading underscore.
  EXPECT_EQ(listing(dir.path()), (QStringList{"folder.tmp", "keep.txt", "keep.wav"}));
}

TEST(FilesTest, DeleteMatchingFilesInANamedFolderLeavesTheCurrentDirectory) {
  QTemporaryDir current, other;
  for (const char* name : {"x1.bmp", "x2.bmp", "y.bmp"}) {
    touch(current.filePath(name));
    touch(other.filePath(name));
  }
  CurrentDirectory inside(current.path());
  // With a folder in the pattern only that folder is searched; the current one keeps the same
  // names untouched.
  EXPECT_TRUE(DeleteMatchingFiles(other.path() + "/x*.bmp"));
  EXPECT_EQ(listing(other.path()), QStringList{"y.bmp"});
  EXPECT_EQ(listing(current.path()), (QStringList{"x1.bmp", "x2.bmp", "y.bmp"}));
  // Nothing is left to match, so the result is false, as it is for a folder that does not exist.
  EXPECT_FALSE(DeleteMatchingFiles(other.path() + "/x*.bmp"));
  EXPECT_FALSE(DeleteMatchingFiles(other.path() + "/missing-folder/*.bmp"));
}

// A name with its own extension is taken exclusively: an earlier file of that name (an
// earlier mail's attachment) is skipped and left as it was, and no temporary file stays behind.
TEST(FilesTest, UniqueFilesNeverTakeAnExistingName) {
  struct Case {
    const char* name;
    QStringList present;  // earlier files, each holding its own name
    const char* prefix;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"free", {}, "_m_video", ".exe", "_m_1.exe"},
      {"an earlier video", {"_m_1.exe"}, "_m_video", ".exe", "_m_2.exe"},
      {"earlier sounds", {"_m_1.wav", "_m_2.wav"}, "_m_audio", ".wav", "_m_3.wav"},
      {"another extension does not count", {"_m_1.wav"}, "_m_video", ".exe", "_m_1.exe"},
      {"a temporary name in use", {"_m_1.tmp"}, "_m_audio", ".wav", "_m_2.wav"},
  };
  // The expected names keep the first three characters of the prefix and skip a number whose name
  // already exists with the requested extension or with .tmp; a name with another extension does
  // not block it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    for (const QString& name : c.present)
      ASSERT_TRUE(paneltest::WriteAll(dir.filePath(name), name.toUtf8()));
    const auto made = CreateUniqueFile(dir.path(), c.prefix, c.extension, 1);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, dir.filePath(c.expected));
    // The new file is empty, and each earlier file still holds its own name as its contents.
    EXPECT_EQ(QFileInfo(*made).size(), 0);
    for (const QString& name : c.present)
      EXPECT_EQ(paneltest::ReadAll(dir.filePath(name)), name.toUtf8());
    QStringList expected = c.present;
    expected << c.expected;
    expected.sort();
    // Comparing the whole sorted listing catches any extra file left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
  }
  // A folder that does not exist gives no value.
  EXPECT_FALSE(CreateUniqueFile("/nonexistent-folder", "_m_video", ".exe", 1).has_value());
}

// Both kinds of new file are the user's own (0600), whatever the process's umask.
TEST(FilesTest, NewFilesAreTheOwnersAlone) {
  QTemporaryDir dir;
  // With the mask cleared, any permission bit the calls ask for would show up, so 0600 must come
  // from the mode they set themselves.
  const mode_t oldMask = ::umask(0);
  const auto temporary = CreateTempFileName(dir.path(), "_snapshot", 0x1A);
  const auto unique = CreateUniqueFile(dir.path(), "_m_video", ".exe", 1);
  ::umask(oldMask);
  for (const auto& made : {temporary, unique}) {
    ASSERT_TRUE(made.has_value());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*made).constData(), &info), 0);
    // Only the permission bits are compared; the file type bits are masked off.
    EXPECT_EQ(info.st_mode & 07777, 0600u)
        << made->toStdString() << " " << std::oct << (info.st_mode & 07777);
  }
}

TEST(FilesTest, TemporaryNamesAreNewEmptyFiles) {
  QTemporaryDir dir;
  const auto first = CreateTempFileName(dir.path(), "_snapshot", 0x1A);
  ASSERT_TRUE(first.has_value());
  // The name is the prefix's first three characters, the number in upper-case hex and ".tmp":
  // "_snapshot" with 0x1A gives "_sn1A.tmp".
  EXPECT_EQ(*first, dir.path() + "/_sn1A.tmp");
  EXPECT_TRUE(QFileInfo(*first).isFile());
  EXPECT_EQ(QFileInfo(*first).size(), 0);

  // Taken numbers are skipped; the number wraps from FFFF to 1 and never uses 0.
  const auto second = CreateTempFileName(dir.path() + "/", "_snapshot", 0x1A);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, dir.path() + "/_sn1B.tmp");
  touch(dir.filePath("_m_FFFF.tmp"));
  // With _m_FFFF.tmp taken, the number after FFFF wraps past 0 to 1.
  EXPECT_EQ(CreateTempFileName(dir.path(), "_m_", 0xFFFF).value_or(""), dir.path() + "/_m_1.tmp");
  // With no number given a name is still made; only its "/ab" start, three characters after the
  // folder path, is checked.
  EXPECT_EQ(CreateTempFileName(dir.path(), "ab").value_or("").left(dir.path().size() + 3),
            dir.path() + "/ab");

  const auto random = CreateTempFileName(dir.path(), "_f_audio");
  ASSERT_TRUE(random.has_value());
  const QString name = QFileInfo(*random).fileName();
  EXPECT_TRUE(name.startsWith("_f_")) << name.toStdString();
  EXPECT_TRUE(name.endsWith(".tmp"));
  // mid(3, size - 7) drops the three-character prefix and the four-character ".tmp", leaving the
  // hex digits, which must be 1 to 4 upper-case characters worth more than 0.
  const QString digits = name.mid(3, name.size() - 7);
  EXPECT_GE(digits.size(), 1);
  EXPECT_LE(digits.size(), 4);
  bool ok = false;
  EXPECT_GT(digits.toUInt(&ok, 16), 0u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(digits, digits.toUpper());
}

TEST(FilesTest, TemporaryNameFailsCleanly) {
  QTemporaryDir dir;
  // Fails for a folder that does not exist, a prefix holding a slash, and a path that is a plain
  // file.
  EXPECT_FALSE(CreateTempFileName(dir.filePath("missing"), "_sn").has_value());
  EXPECT_FALSE(CreateTempFileName(dir.path(), "a/b").has_value());
  touch(dir.filePath("plain-file"));
  EXPECT_FALSE(CreateTempFileName(dir.filePath("plain-file"), "_sn").has_value());
}

TEST(FilesTest, TemporaryNameFailsWhenEveryNumberIsTaken) {
  // 65535 files: in memory where the machine offers a memory file system.
  QTemporaryDir dir(QFileInfo("/dev/shm").isWritable()
                        ? QStringLiteral("/dev/shm/corvana-names-XXXXXX")
                        : QDir::tempPath() + "/corvana-names-XXXXXX");
  ASSERT_TRUE(dir.isValid());
  // Creates _sn1.tmp to _snFFFF.tmp directly with O_EXCL, in the same form as the function's
  // names: n = 26 gives "_sn1A.tmp".
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    const QByteArray path =
        QFile::encodeName(dir.filePath("_sn" + QString::number(n, 16).toUpper() + ".tmp"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // With every number from 1 to FFFF taken for this prefix, no name can be made.
  EXPECT_FALSE(CreateTempFileName(dir.path(), "_sn").has_value());
  EXPECT_TRUE(CreateTempFileName(dir.path(), "_m_").has_value()) << "another prefix still has room";
}

TEST(FilesTest, CaseInsensitiveResolution) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("CtrlBmp/Sub");
  touch(dir.filePath("CtrlBmp/Knob.BMP"));
  touch(dir.filePath("OvMail.exe"));
  struct Case {
    const char* relative;
    const char* expected;
  };
  // Each part of the path is matched against the real entries in any case, with backslashes taken
  // as separators; a part with no match is kept as written, and so are the parts after it.
  const Case cases[] = {
      {"ctrlBmp", "CtrlBmp"},
      {"CtrlBmp", "CtrlBmp"},
      {"ctrlbmp/knob.bmp", "CtrlBmp/Knob.BMP"},
      {"ctrlBmp\\KNOB.bmp", "CtrlBmp/Knob.BMP"},
      {"CTRLBMP/sub", "CtrlBmp/Sub"},
      {"Ovmail.exe", "OvMail.exe"},
      {"ctrlBmp/new.bmp", "CtrlBmp/new.bmp"},  // not there: kept as written below the found folder
      {"Missing/Knob.bmp", "Missing/Knob.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveCaseInsensitive(dir.path(), c.relative), dir.path() + "/" + c.expected)
        << c.relative;
    // A trailing slash on the base gives the same result, with no doubled slash.
    EXPECT_EQ(ResolveCaseInsensitive(dir.path() + "/", c.relative), dir.path() + "/" + c.expected)
        << c.relative;
  }
}

TEST(FilesTest, CopyOverwritesAndKeepsTheExecutableBit) {
  QTemporaryDir dir;
  const QString source = dir.filePath("_VExtract.exe");
  const QString target = dir.filePath("message.exe");
  touch(source, "stub bytes");
  ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0755), 0);
  // The target is longer than the source, so a copy that did not truncate would leave old bytes
  // after "stub bytes".
  touch(target, "an older and longer content");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);

  ASSERT_TRUE(CopyFileOverwrite(source, target).ok());
  QFile copied(target);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), "stub bytes");
  // The source's 0755 replaces the target's 0644.
  EXPECT_TRUE(QFileInfo(target).isExecutable());

  const QString fresh = dir.filePath("fresh.exe");
  ASSERT_TRUE(CopyFileOverwrite(source, fresh).ok());
  EXPECT_TRUE(QFileInfo(fresh).isExecutable());

  // A missing source fails without creating the target; a target folder that does not exist fails
  // too.
  EXPECT_FALSE(CopyFileOverwrite(dir.filePath("missing"), dir.filePath("x")).ok());
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  EXPECT_FALSE(CopyFileOverwrite(source, dir.filePath("missing/x")).ok());
}

TEST(FilesTest, ExecuteBitsFollowReadBits) {
  using P = QFileDevice;
  // Each class of user gets its execute bit where its read bit is set; a write bit alone adds
  // nothing.
  EXPECT_EQ(WithExecute(P::ReadOwner | P::WriteOwner | P::ReadOther),
            P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadOther | P::ExeOther);
  EXPECT_EQ(WithExecute(P::ReadUser | P::ReadGroup),
            P::ReadUser | P::ExeUser | P::ReadGroup | P::ExeGroup);
  EXPECT_EQ(WithExecute(P::WriteOwner), P::WriteOwner);
}

// What a copy's target is given: the source's permissions, with the execute bits that match its
// read bits when the target's name ends in ".exe" in any case.
TEST(FilesTest, CopyGivesTheSourcePermissionsAndExecuteBitsToMessages) {
  QTemporaryDir dir;
  struct Case {
    const char* target;
    mode_t sourceMode;
    mode_t expectedMode;
  };
  // For copy.Exe, 0640 lets owner and group read, so it becomes 0750; copy.exe.wav keeps 0644
  // because ".exe" is not at the end, and stub.bmp keeps the source's own 0755.
  const Case cases[] = {
      {"copy.exe", 0600, 0700},     {"copy.EXE", 0644, 0755}, {"copy.avi", 0600, 0600},
      {"copy.exe.wav", 0644, 0644}, {"stub.bmp", 0755, 0755}, {"copy.Exe", 0640, 0750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const QString source = dir.filePath("source");
    touch(source, "data");
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), c.sourceMode), 0);
    const QString target = dir.filePath(c.target);
    ASSERT_TRUE(CopyFileOverwrite(source, target).ok());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expectedMode);
    ::chmod(QFile::encodeName(target).constData(), 0600);
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "data");
  }
}

// A copy of a file onto itself (by the same name, another spelling of it or a link) is refused
// and leaves it as it was.
TEST(FilesTest, CopyOntoItselfIsRefused) {
  QTemporaryDir dir;
  const QString source = dir.filePath("clip.avi");
  touch(source, "the only copy");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("sub")));
  ASSERT_TRUE(QFile::link(source, dir.filePath("link.avi")));
  // Three names for one file: the path itself, a path through sub/.., and a symbolic link to it.
  for (const QString& target :
       {source, dir.filePath("sub/../clip.avi"), dir.filePath("link.avi")}) {
    SCOPED_TRACE(target.toStdString());
    const Status status = CopyFileOverwrite(source, target);
    EXPECT_FALSE(status.ok());
    // The refusal carries a message.
    EXPECT_FALSE(status.error().isEmpty());
    QFile kept(source);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the only copy");
    // The link is still a link and was not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(dir.filePath("link.avi")).isSymLink());
  }
  EXPECT_EQ(listing(dir.path()), (QStringList{"clip.avi", "link.avi", "sub"}));
}

// A copy that cannot be finished (a folder that takes no new file and a disk that fills up)
// fails and leaves the file it was to replace as it was: never half old, half new.
TEST(FilesTest, CopyThatCannotFinishLeavesTheTargetAsItWas) {
  QTemporaryDir sourceDir;
  QTemporaryDir targetDir;
  const QString source = sourceDir.filePath("still.bmp");
  const QString target = targetDir.filePath("copy.bmp");
  touch(source, QByteArray(64 * 1024, 'n'));
  const QByteArray old(8 * 1024, 'o');
  touch(target, old);
  {
    // Both conditions last until the closing brace; the 16 KiB limit is below the 64 KiB source,
    // so the copy cannot complete.
    paneltest::ReadOnlyFolder readOnly(targetDir.path());
    ASSERT_TRUE(readOnly.ok());
    paneltest::FileSizeLimit full(16 * 1024);
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(CopyFileOverwrite(source, target).ok());
  }
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), old);
  // Only copy.bmp remains, so no partly written file is left beside it.
  EXPECT_EQ(QDir(targetDir.path()).entryList(QDir::Files), QStringList{"copy.bmp"});
}

TEST(FilesTest, StartProgramReportsWhyItCouldNotStart) {
  QTemporaryDir dir;
  touch(dir.filePath("not-executable"));
  struct Case {
    QString program;
    unsigned expected;
  };
  // An empty name and a program found nowhere give kStartFileNotFound, a missing folder gives
  // kStartPathNotFound, and a file without execute permission or a folder gives kStartBadFormat.
  const Case cases[] = {
      {"", kStartFileNotFound},
      {dir.filePath("missing"), kStartFileNotFound},
      {dir.filePath("missing-folder/prog"), kStartPathNotFound},
      {dir.filePath("not-executable"), kStartBadFormat},
      {dir.path(), kStartBadFormat},
      {"no-such-program-anywhere-in-path", kStartFileNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartProgram(c.program), c.expected) << c.program.toStdString();
}

TEST(FilesTest, StartProgramPassesArgumentsWithoutAShell) {
  // cp copies a file whose name is full of shell syntax into a pipe we read: it only finds the
  // file when the name reaches it untouched.
  QTemporaryDir dir;
  // Every shell-special character here would change the name if a shell parsed it; cp then could
  // not find the file, and the $( ) part could create "pwned".
  const QString tricky = dir.filePath("a;b $(touch pwned) `x` | 'q\" *.txt");
  touch(tricky, "exact bytes");
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Holding the FIFO open before cp starts lets cp's open for writing go ahead at once.
  const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);  // does not block
  ASSERT_GE(fd, 0);

  // A successful start is reported as a value above 31.
  EXPECT_GT(StartProgram("cp", {tricky, fifo}, dir.path()), 31u);
  QByteArray received;
  // "exact bytes" is 11 bytes; reading goes on until all have arrived, since they may come in more
  // than one piece.
  while (received.size() < 11) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1) << "cp never wrote";  // guard against a hang only
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<qsizetype>(n));
  }
  ::close(fd);
  EXPECT_EQ(received, "exact bytes");
  // No file named pwned means nothing in the name was run as a command.
  EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}

}  // namespace
}  // namespace platform
