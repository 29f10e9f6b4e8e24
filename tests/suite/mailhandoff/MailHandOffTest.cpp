// The hand-off in this process, where its clipboard can be read: each known client gets the
// copy attached, another client a compose window without it plus the file shown and its path
// on the clipboard and a note naming it, and so does a desktop without a client.
#include "mailhandoff/MailHandOff.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "support/FakeMailDesktop.h"

namespace mailhandoff {
namespace {

class MailHandOffTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = desktop_.path("Data/Video/it's a,b.exe");
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QFile out(file_);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("message bytes");
  }
  testsupport::FakeMailDesktop desktop_;
  QString file_;
};

TEST_F(MailHandOffTest, KnownClientsGetTheCopyAttached) {
  struct Case {
    const char* handler;
    const char* program;
  };
  const Case cases[] = {{"thunderbird.desktop", "thunderbird"},
                        {"claws-mail.desktop", "claws-mail"},
                        {"org.kde.kmail2.desktop", "kmail"},
                        {"org.gnome.Evolution.desktop", "evolution"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    desktop_.setHandler(QString::fromUtf8(c.handler));
    const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.noClient);
    EXPECT_TRUE(result.note.isEmpty()) << result.note.toStdString();
    EXPECT_TRUE(result.copy.startsWith(desktop_.path("Mail") + u'/'));
    EXPECT_TRUE(result.how.startsWith(QStringLiteral("attached in Fake ")))
        << result.how.toStdString();
    const std::optional<QStringList> run = desktop_.takeRun(QString::fromUtf8(c.program));
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(QStringList(QString::fromUtf8(c.program)) + *run, result.command);
    EXPECT_EQ(testsupport::DecodeAttachment(QString::fromUtf8(c.program), *run), result.copy)
        << run->join(u'|').toStdString();
    EXPECT_EQ(QFile(result.copy).size(), QFile(file_).size());
  }
  EXPECT_TRUE(desktop_.takeRun(QStringLiteral("xdg-open"), 0) == std::nullopt)
      << "nothing shown for known clients";
}

// Each client, started from its real entry, reads its command line as it does: a compose
// window with the subject and the copy attached, nothing taken for something else, also when
// the folder of the copy has "%41" and '#' in its name (a decoder reading one escape too many
// finds "A", a '#' cuts a URI); "New mail" without a file opens a compose window too.
TEST_F(MailHandOffTest, EachClientReadsTheSubjectAndTheFileFromItsRealEntry) {
  const QString oddFolder = desktop_.path("Pro%41gram #2/Data/Mail");
  struct Case {
    const char* handler;
    const char* program;
  };
  const Case clients[] = {{"thunderbird.desktop", "thunderbird"},
                          {"claws-mail.desktop", "claws-mail"},
                          {"org.kde.kmail2.desktop", "kmail"},
                          {"org.gnome.Evolution.desktop", "evolution"}};
  struct Send {
    const char* what;
    QString file;  // empty: none
    QString folder;
    QString subject;
    QString body;  // the mail's text the client reads
  };
  const QString plain = desktop_.path("Data/Video/_m_1C.exe");
  QFile::copy(file_, plain);
  const QString still = desktop_.path("Data/Snapshot/_sn1.bmp");
  QDir().mkpath(QFileInfo(still).absolutePath());
  QFile::copy(file_, still);
  const Send sends[] = {
      {"video", file_, desktop_.path("Mail"), kVideoSubject,
       "To play the attached video message, save it and run it with the command sh followed by "
       "its file name."},
      {"video, plain name", plain, desktop_.path("Mail"), kVideoSubject,
       "To play the attached video message, save it and run: sh _m_1C.exe"},
      {"odd folder", file_, oddFolder, kSoundSubject, QString()},
      {"still", still, desktop_.path("Mail"), kSnapshotSubject, QString()},
      {"new mail", QString(), desktop_.path("Mail"), QString(), QString()}};
  for (const Case& c : clients) {
    desktop_.setHandler(QString::fromUtf8(c.handler));
    for (const Send& send : sends) {
      SCOPED_TRACE(std::string(c.handler) + ", " + send.what);
      const HandOffResult result = HandOff(send.file, send.subject, send.folder);
      ASSERT_TRUE(result.ok) << result.note.toStdString();
      const std::optional<QStringList> run = desktop_.takeRun(QString::fromUtf8(c.program));
      ASSERT_TRUE(run.has_value());
      const testsupport::ClientReading read =
          testsupport::ReadAsClient(QString::fromUtf8(c.program), *run);
      EXPECT_TRUE(read.composer) << run->join(u'|').toStdString();
      EXPECT_EQ(read.subject, send.subject) << run->join(u'|').toStdString();
      EXPECT_EQ(read.body, send.body) << run->join(u'|').toStdString();
      EXPECT_TRUE(read.stray.isEmpty()) << read.stray.join(u'|').toStdString();
      if (!send.file.isEmpty()) {
        EXPECT_TRUE(result.copy.startsWith(send.folder + u'/'));
        EXPECT_EQ(read.attachment, result.copy) << run->join(u'|').toStdString();
        EXPECT_TRUE(QFile::exists(read.attachment));
      } else {
        EXPECT_TRUE(read.attachment.isEmpty());
      }
    }
  }
}

// KMail names its window after the entry's name in the user's language.
TEST_F(MailHandOffTest, KMailsWindowIsNamedInTheUsersLanguage) {
  desktop_.set("LC_ALL", "de_DE.UTF-8");
  desktop_.setHandler(QStringLiteral("org.kde.kmail2.desktop"));
  const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
  ASSERT_TRUE(result.ok);
  const std::optional<QStringList> run = desktop_.takeRun(QStringLiteral("kmail"));
  ASSERT_TRUE(run.has_value());
  ASSERT_GE(run->size(), 2);
  EXPECT_EQ(run->mid(0, 2), QStringList({"-qwindowtitle", "Falsches kmail2"}));
  EXPECT_EQ(result.clientName, "Falsches kmail2");
}

TEST_F(MailHandOffTest, AnotherClientGetsAComposeWindowTheFileShownAndThePath) {
  desktop_.setHandler(QStringLiteral("mystery.desktop"));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  const HandOffResult result = HandOff(file_, kSoundSubject, desktop_.path("Mail"));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.clientName, "Fake mystery");
  EXPECT_EQ(result.copy, desktop_.path("Mail/it's a,b.exe"));
  const std::optional<QStringList> compose = desktop_.takeRun(QStringLiteral("mystery-mail"));
  ASSERT_TRUE(compose.has_value());
  EXPECT_EQ(*compose, QStringList({"--new", "mailto:?subject=Sound%20message"}))
      << "no path in the compose command";
  const std::optional<QStringList> shown = desktop_.takeRun(QStringLiteral("xdg-open"));
  ASSERT_TRUE(shown.has_value()) << "without a file manager on the bus its folder opens";
  EXPECT_EQ(*shown, QStringList(desktop_.path("Mail")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), result.copy);
  EXPECT_TRUE(result.note.contains(QStringLiteral("Fake mystery")));
  EXPECT_TRUE(result.note.contains(result.copy));
}

// Without any mail client a file is left to the user as for a client that cannot take one
// (shown, its path on the clipboard, a note saying so); a new mail without a file fails with
// the mail setup error.
TEST_F(MailHandOffTest, NoClientLeavesTheFileToTheUser) {
  for (const char* handler : {"", "absent.desktop"}) {
    SCOPED_TRACE(handler);
    desktop_.setHandler(QString::fromUtf8(handler));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
    EXPECT_TRUE(result.ok) << "the file is with the user";
    EXPECT_TRUE(result.noClient);
    EXPECT_TRUE(result.command.isEmpty());
    EXPECT_EQ(result.copy, desktop_.path("Mail/it's a,b.exe"));
    const std::optional<QStringList> shown = desktop_.takeRun(QStringLiteral("xdg-open"));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, QStringList(desktop_.path("Mail")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), result.copy);
    EXPECT_TRUE(result.note.contains(QStringLiteral("No mail program")))
        << result.note.toStdString();
    EXPECT_TRUE(result.note.contains(result.copy));
    ASSERT_TRUE(QFile::remove(result.copy));

    const HandOffResult newMail = HandOff(QString(), QString(), desktop_.path("Mail"));
    EXPECT_FALSE(newMail.ok);
    EXPECT_TRUE(newMail.noClient);
    EXPECT_EQ(newMail.note, platform::LoadStr(95));
  }
  EXPECT_TRUE(desktop_.pendingRuns().isEmpty()) << desktop_.pendingRuns().join(u' ').toStdString();
}

// A video message's mail says in one line how to play it: with sh, and the name where the shell
// takes it as it stands. Other files get no text.
TEST_F(MailHandOffTest, PlayLineOnlyForVideoMessages) {
  const QString general = QStringLiteral(
      "To play the attached video message, save it and run it with the command sh followed by "
      "its file name.");
  struct Case {
    const char* file;
    QString line;
  };
  const Case cases[] = {
      {"/a/_m_1C.exe", "To play the attached video message, save it and run: sh _m_1C.exe"},
      {"/a b/Hello-2.EXE", "To play the attached video message, save it and run: sh Hello-2.EXE"},
      {"/a/it's a,b.exe", general},
      {"/a/$(reboot).exe", general},
      {"/a/-x.exe", general},
      {"/a/_m_2A7.wav", QString()},
      {"/a/_sn1.bmp", QString()},
      {"/a/still.jpg", QString()},
      {"/a/movie.avi", QString()}};
  for (const Case& c : cases)
    EXPECT_EQ(PlayLineForFile(QString::fromUtf8(c.file)), c.line) << c.file;
}

TEST_F(MailHandOffTest, SubjectsByExtension) {
  struct Case {
    const char* file;
    QString subject;
  };
  const Case cases[] = {{"/a/_m_1C.exe", kVideoSubject},   {"/a/_m_2A7.wav", kSoundSubject},
                        {"/a/_sn1.bmp", kSnapshotSubject}, {"/a/still.JPG", kSnapshotSubject},
                        {"/a/movie.avi", QString()},       {"/a/noext", QString()}};
  for (const Case& c : cases)
    EXPECT_EQ(SubjectForFile(QString::fromUtf8(c.file)), c.subject) << c.file;
}

}  // namespace
}  // namespace mailhandoff
