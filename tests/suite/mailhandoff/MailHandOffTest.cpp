// The hand-off in this process, where its clipboard can be read: each known client gets the
// copy attached, another client a compose window without it plus the file shown and its path
// on the clipboard and a note naming it; no client gives the mail setup error.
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

TEST_F(MailHandOffTest, NoClientGivesTheMailSetupError) {
  struct Case {
    const char* handler;
  };
  for (const Case& c : {Case{""}, Case{"absent.desktop"}}) {
    desktop_.setHandler(QString::fromUtf8(c.handler));
    const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
    EXPECT_FALSE(result.ok) << c.handler;
    EXPECT_TRUE(result.noClient);
    EXPECT_EQ(result.note, platform::LoadStr(95));
    EXPECT_FALSE(QDir(desktop_.path("Mail")).exists()) << "no copy without a client";
  }
  EXPECT_TRUE(desktop_.pendingRuns().isEmpty()) << desktop_.pendingRuns().join(u' ').toStdString();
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
