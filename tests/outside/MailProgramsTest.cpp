// The real OvMail.exe and ovMAPI.exe, started the way the panel starts them, talking to a
// stand-in panel window here and handing files to fake mail clients: every client of the
// known kinds gets, for every awkward path, the companion's own copy of exactly that file;
// another client, and a desktop without any, gets the file left to the user (its folder shown).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "mailprotocols/OvMailProtocol.h"
#include "mailprotocols/OvMapiProtocol.h"
#include "outside/Companions.h"
#include "platform/Files.h"
#include "platform/MessageWindow.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowRegistry.h"
#include "support/FakeMailDesktop.h"

namespace outside {
namespace {

using namespace mailprotocols;

struct Client {
  const char* entry;
  const char* program;
};
const Client kKnownClients[] = {{"thunderbird.desktop", "thunderbird"},
                                {"claws-mail.desktop", "claws-mail"},
                                {"org.kde.kmail2.desktop", "kmail"},
                                {"org.gnome.Evolution.desktop", "evolution"}};

// Names that break naive quoting or option parsing.
const char* const kAwkwardNames[] = {"with space.exe", "with,comma.wav", "it's.bmp",
                                     "caf\xC3\xA9.exe", "-leading.exe"};

class MailProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without the temporary runtime folder there is nowhere for the companions to meet the panel,
    // so the test stops here.
    ASSERT_TRUE(runtime_.isValid());
    desktop_.set("XDG_RUNTIME_DIR", runtime_.path().toUtf8());  // the companions meet us there
    // An empty value resets any runtime folder a previous test set; TearDown resets it again.
    platform::SetRuntimeFolder(QString());
    // The companions keep their copies beside themselves: they run from a program folder of
    // their own here, not from the build's.
    program_ = desktop_.path("program/");
    // Both programs are copied into program_, so each one's own copies land under program_ +
    // "Data/Mail/", which expectOwnCopy checks.
    ASSERT_TRUE(QDir().mkpath(program_));
    for (const char* name : {kMailProgram, kMapiGoBetween})
      ASSERT_TRUE(platform::CopyFileOverwrite(
                      QStringLiteral(CORVANA_PANEL_DIR "/") + QString::fromLatin1(name),
                      program_ + QString::fromLatin1(name))
                      .ok());
    panel_.onCopyData([this](const platform::CopyData& data) {
      replies_.push_back(data);
      return intptr_t{0};
    });
    // The go-between ends once this registration goes; the missing-file test and TearDown both end
    // it through UnregisterWindow.
    ASSERT_TRUE(
        platform::RegisterWindow(&panel_, QStringLiteral("TSKYVANE"), QStringLiteral("Panel"))
            .ok());
    // This value is sent with kOvMapiInit and as the third field of every request.
    panelValue_ = platform::WindowHandleValue(&panel_);
  }

  void TearDown() override {
    // Ending the panel ends the go-between; the mail program is closed by its own window.
    platform::UnregisterWindow(&panel_);
    // The go-between window is checked first, since unregistering the panel just above ends it;
    // only the mail program has to be signalled.
    for (const char* className : {kOvMapiClass, kOvMailClass}) {
      const platform::RemoteWindow window =
          platform::FindWindow(QString::fromLatin1(className), QString());
      if (window && QString::fromLatin1(className) == QString::fromLatin1(kOvMailClass)) {
        // The pid is the text after the last '/' of the window's address, up to its first '-': an
        // address "x/4321-7" gives 4321.
        const int pid = window.address().section(u'/', -1).section(u'-', 0, 0).toInt();
        // toInt gives 0 on bad text, and kill with pid 0 would signal the whole process group,
        // hence the check.
        if (pid > 0) ::kill(pid, SIGTERM);
      }
      QElapsedTimer waited;
      waited.start();
      // Events are pumped while waiting, up to 10 s in 50 ms slices.
      while (platform::IsWindow(window) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      EXPECT_FALSE(platform::IsWindow(window)) << className << " ended";
    }
    platform::SetRuntimeFolder(QString());
  }

  // The file is created or truncated under files/, creating the folder as needed; the path is
  // returned even if opening failed, and the EXPECT records that failure.
  QString makeFile(const QString& name, const QByteArray& bytes) {
    const QString path = desktop_.path("files/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  // The reply the go-between sends after the request, handled here meanwhile.
  std::optional<platform::CopyData> takeReply(int waitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    // Pumping events lets the panel's onCopyData handler run, since replies arrive only through
    // it; after waitMs with nothing queued the result is nullopt.
    while (replies_.empty() && waited.elapsed() < waitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (replies_.empty()) return std::nullopt;
    // The oldest reply is taken first, so replies are matched to requests in order.
    platform::CopyData reply = replies_.front();
    replies_.erase(replies_.begin());
    return reply;
  }

  // The copy the client got must be the companion's own, of the same name and bytes.
  void expectOwnCopy(const QString& got, const QString& original, const QByteArray& bytes) {
    // A path inside program_/Data/Mail/ proves the client got the companion's copy rather than the
    // panel's file.
    EXPECT_TRUE(got.startsWith(program_ + QStringLiteral("Data/Mail/"))) << got.toStdString();
    EXPECT_EQ(QFileInfo(got).fileName(), QFileInfo(original).fileName());
    QFile copy(got);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << got.toStdString();
    EXPECT_EQ(copy.readAll(), bytes);
  }

  // The payload is the path's UTF-8 bytes. The mail program's records carry a trailing zero
  // (withZero true); the go-between's carry none, and it refuses one with a zero inside.
  static std::vector<uint8_t> bytesOf(const QString& path, bool withZero) {
    const QByteArray utf8 = path.toUtf8();
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    if (withZero) bytes.push_back(0);
    return bytes;
  }

  // The fake desktop's environment and handler are what the companions see; takeRun and
  // pendingRuns read the program runs it records.
  testsupport::FakeMailDesktop desktop_;
  QTemporaryDir runtime_;
  QString program_;
  platform::MessageWindow panel_;
  // This stays 0 until SetUp has registered the panel.
  uintptr_t panelValue_ = 0;
  // Filled by the panel's onCopyData handler and drained, oldest first, by takeReply.
  std::vector<platform::CopyData> replies_;
};

TEST_F(MailProgramsTest, GoBetweenHandsEveryPathToEveryKnownClient) {
  // A handler must exist before kOvMapiInit for the go-between to answer 0, meaning it is ready.
  desktop_.setHandler(QString::fromUtf8(kKnownClients[0].entry));
  // The go-between is started from program_; startResult explains a failed start.
  const CompanionWindow goBetween = FindOrStartCompanion(
      program_, QString::fromLatin1(kMapiGoBetween), QString::fromLatin1(kOvMapiClass));
  ASSERT_FALSE(goBetween.window.isNull()) << goBetween.startResult;
  EXPECT_EQ(platform::SendMessage(goBetween.window, kOvMapiInit, panelValue_, 0), 0)
      << "ready: a handler exists";

  int mail = 0;
  for (const Client& client : kKnownClients) {
    // Only the handler changes between clients. The same go-between then runs the new client, so
    // it reads the handler again at each hand-off.
    desktop_.setHandler(QString::fromUtf8(client.entry));  // asked again at each hand-off
    for (const char* name : kAwkwardNames) {
      SCOPED_TRACE(std::string(client.program) + " " + name);
      // Each file gets distinct bytes, "message 1" through "message 20" over 4 clients and 5
      // names, so a copy of an earlier file would fail the byte check.
      const QByteArray bytes = "message " + QByteArray::number(++mail);
      const QString file = makeFile(QString::fromUtf8(name), bytes);
      platform::CopyData request{kOvMapiDocument, bytesOf(file, false), panelValue_};
      // A return of 0 only means the request was accepted; the outcome comes later as a
      // kMapiDocumentDone reply.
      EXPECT_EQ(platform::SendCopyData(goBetween.window, request), 0) << "accepted";
      const std::optional<platform::CopyData> reply = takeReply();
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->dwData, kMapiDocumentDone);
      // An empty reply payload is success; the missing-file test sees a one-byte payload for
      // failure.
      EXPECT_EQ(reply->cbData(), 0u) << "success";
      // As the panel does on this reply: its file goes; the client's copy must stay.
      ASSERT_TRUE(QFile::remove(file));
      const std::optional<QStringList> run = desktop_.takeRun(QString::fromUtf8(client.program));
      ASSERT_TRUE(run.has_value());
      // DecodeAttachment pulls the attached path out of that client's recorded arguments, whatever
      // form the client's command line uses.
      expectOwnCopy(testsupport::DecodeAttachment(QString::fromUtf8(client.program), *run), file,
                    bytes);
    }
  }

  // A mail without a file: compose, then reply 259.
  EXPECT_EQ(platform::SendMessage(goBetween.window, kOvMapiSendMail, 0, 0), 0);
  const std::optional<platform::CopyData> reply = takeReply();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->dwData, kMapiSendDone);
  EXPECT_EQ(reply->cbData(), 0u);
  // Evolution runs because it is the last entry of kKnownClients, so it is still the handler.
  EXPECT_TRUE(desktop_.takeRun(QStringLiteral("evolution")).has_value());
  EXPECT_EQ(platform::SendMessage(goBetween.window, kOvMapiDone, 0, 0), 0);

  // Requests it cannot take are refused at once, and no reply follows.
  struct Bad {
    const char* what;
    platform::CopyData data;
  };
  // There are three rejected kinds: a trailing zero, which the go-between's payload must not have,
  // an empty path, and an unknown code. The two real files make the refusals depend on the request
  // and not on a missing file.
  const Bad bad[] = {
      {"zero inside", {kOvMapiDocument, bytesOf(makeFile("z.exe", "z"), true), panelValue_}},
      {"empty path", {kOvMapiDocument, {}, panelValue_}},
      {"other code", {1963, bytesOf(makeFile("y.exe", "y"), false), panelValue_}},
  };
  // A nonzero return is an immediate refusal.
  for (const Bad& b : bad) EXPECT_NE(platform::SendCopyData(goBetween.window, b.data), 0) << b.what;
  // Nothing is expected, so a short 300 ms wait is enough to catch a stray reply or client run.
  EXPECT_FALSE(takeReply(300).has_value());
  EXPECT_TRUE(desktop_.pendingRuns().isEmpty()) << desktop_.pendingRuns().join(u' ').toStdString();
}

TEST_F(MailProgramsTest, GoBetweenRepliesFailureForAMissingFileAndEndsWithThePanel) {
  desktop_.setHandler(QStringLiteral("thunderbird.desktop"));
  const CompanionWindow goBetween = FindOrStartCompanion(
      program_, QString::fromLatin1(kMapiGoBetween), QString::fromLatin1(kOvMapiClass));
  ASSERT_FALSE(goBetween.window.isNull());
  ASSERT_EQ(platform::SendMessage(goBetween.window, kOvMapiInit, panelValue_, 0), 0);
  // No file is made at this path, so the go-between's copy must fail.
  platform::CopyData request{kOvMapiDocument, bytesOf(desktop_.path("files/gone.exe"), false),
                             panelValue_};
  // The request is still accepted with 0; the failure is reported only in the reply.
  EXPECT_EQ(platform::SendCopyData(goBetween.window, request), 0);
  const std::optional<platform::CopyData> reply = takeReply();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->dwData, kMapiDocumentDone);
  EXPECT_EQ(reply->cbData(), 1u) << "failure";
  // No client may be started for a file that could not be copied.
  EXPECT_FALSE(desktop_.takeRun(QStringLiteral("thunderbird"), 300).has_value());

  // Unregistering the panel, as the panel does on exit, must make the go-between end by itself
  // within 10 s.
  platform::UnregisterWindow(&panel_);
  QElapsedTimer waited;
  waited.start();
  while (platform::IsWindow(goBetween.window) && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(platform::IsWindow(goBetween.window))
      << "the go-between ends when the panel is gone";
}

// A desktop without any mail client (web mail only): both programs leave the file to the user
// as for a client that cannot take one (its folder opened here, without a file manager on the
// bus); the go-between is ready, replies success for the file and refuses a mail without one.
TEST_F(MailProgramsTest, WithoutAHandlerBothProgramsLeaveTheFileToTheUser) {
  // An empty handler stands for a desktop with no mail client at all.
  desktop_.setHandler(QString());
  struct Route {
    const char* program;
    const char* windowClass;
    uint32_t code;
    bool withZero;
  };
  // The mail program takes a video record with a trailing zero; the go-between takes a document
  // without one.
  const Route routes[] = {{kMailProgram, kOvMailClass, kOvMailVideo, true},
                          {kMapiGoBetween, kOvMapiClass, kOvMapiDocument, false}};
  int mail = 0;
  for (const Route& route : routes) {
    SCOPED_TRACE(route.program);
    const CompanionWindow companion = FindOrStartCompanion(
        program_, QString::fromLatin1(route.program), QString::fromLatin1(route.windowClass));
    ASSERT_FALSE(companion.window.isNull());
    const bool goBetween = route.code == kOvMapiDocument;
    if (goBetween) {
      EXPECT_EQ(platform::SendMessage(companion.window, kOvMapiInit, panelValue_, 0), 0)
          << "ready without a client";
    }
    const QByteArray bytes = "mail " + QByteArray::number(++mail);
    const QString file = makeFile(QString::fromUtf8("web mail %1.exe").arg(mail), bytes);
    // The mail program answers 1 once it has taken the record; the go-between answers 0 and
    // reports through a later reply.
    EXPECT_EQ(platform::SendCopyData(
                  companion.window,
                  platform::CopyData{route.code, bytesOf(file, route.withZero), panelValue_}),
              goBetween ? 0 : 1);
    // xdg-open gets a single argument, the folder, and the companion's copy must sit in it under
    // the original file name.
    const std::optional<QStringList> shown = desktop_.takeRun(QStringLiteral("xdg-open"));
    ASSERT_TRUE(shown.has_value()) << "the file is shown";
    ASSERT_EQ(shown->size(), 1);
    expectOwnCopy(shown->front() + u'/' + QFileInfo(file).fileName(), file, bytes);
    if (goBetween) {
      const std::optional<platform::CopyData> reply = takeReply();
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->dwData, kMapiDocumentDone);
      EXPECT_EQ(reply->cbData(), 0u) << "the file is with the user";
      // Sending a mail without a file needs a client, so with no handler it is refused and no
      // reply follows.
      EXPECT_NE(platform::SendMessage(companion.window, kOvMapiSendMail, 0, 0), 0)
          << "no client to open a mail in";
      EXPECT_FALSE(takeReply(300).has_value());
      // Setting a handler on the same running go-between makes the next kOvMapiSendMail succeed,
      // so the handler is looked up on every request.
      desktop_.setHandler(QStringLiteral("org.gnome.Evolution.desktop"));
      EXPECT_EQ(platform::SendMessage(companion.window, kOvMapiSendMail, 0, 0), 0)
          << "the handler is asked again each time";
      ASSERT_TRUE(takeReply().has_value());
      EXPECT_TRUE(desktop_.takeRun(QStringLiteral("evolution")).has_value());
    }
  }
  // No program run may be left unclaimed, such as a second xdg-open.
  EXPECT_TRUE(desktop_.pendingRuns().isEmpty()) << desktop_.pendingRuns().join(u' ').toStdString();
}

TEST_F(MailProgramsTest, MailProgramHandsEveryPathToEveryKnownClient) {
  desktop_.setHandler(QString::fromUtf8(kKnownClients[0].entry));
  const CompanionWindow mailProgram = FindOrStartCompanion(
      program_, QString::fromLatin1(kMailProgram), QString::fromLatin1(kOvMailClass));
  ASSERT_FALSE(mailProgram.window.isNull()) << mailProgram.startResult;
  // codes and subjects run in parallel. kind is taken before mail is incremented, so the 20
  // records cycle video, sound, snapshot, starting with video.
  const uint32_t codes[] = {kOvMailVideo, kOvMailSound, kOvMailSnapshot};
  const char* subjects[] = {"Video message", "Sound message", "Snapshot"};
  int mail = 0;
  for (const Client& client : kKnownClients) {
    desktop_.setHandler(QString::fromUtf8(client.entry));
    for (const char* name : kAwkwardNames) {
      SCOPED_TRACE(std::string(client.program) + " " + name);
      const int kind = mail % 3;
      const QByteArray bytes = "mail " + QByteArray::number(++mail);
      const QString file = makeFile(QString::fromUtf8(name), bytes);
      platform::CopyData request{codes[kind], bytesOf(file, true), panelValue_};
      // The mail program answers 1 for a record it takes.
      EXPECT_EQ(platform::SendCopyData(mailProgram.window, request), 1);
      const std::optional<QStringList> run = desktop_.takeRun(QString::fromUtf8(client.program));
      ASSERT_TRUE(run.has_value());
      expectOwnCopy(testsupport::DecodeAttachment(QString::fromUtf8(client.program), *run), file,
                    bytes);
      // Depending on how each client's command carries the subject, it may appear plain or with
      // its spaces written as %20.
      EXPECT_TRUE(run->join(u' ').contains(QString::fromLatin1(subjects[kind])) ||
                  run->join(u' ').contains(
                      QString::fromLatin1(subjects[kind]).replace(u' ', QStringLiteral("%20"))))
          << run->join(u'|').toStdString();
      // Unlike the go-between test, the original is not removed here, and it must still exist
      // after the hand-off.
      EXPECT_TRUE(QFile::exists(file)) << "the panel's file is left where it is";
    }
  }
  // Records it cannot take.
  const platform::CopyData bad[] = {
      {kOvMailVideo, bytesOf(makeFile("n.exe", "n"), false), panelValue_},
      {kOvMailVideo, {0}, panelValue_},
      {1962, bytesOf(makeFile("m.exe", "m"), true), panelValue_}};
  // These records are refused with 0: a path without its trailing zero, a lone zero (an empty
  // path) and an unknown code. Evolution, the last handler set, must not be run for any of them.
  for (const platform::CopyData& data : bad)
    EXPECT_EQ(platform::SendCopyData(mailProgram.window, data), 0);
  EXPECT_FALSE(desktop_.takeRun(QStringLiteral("evolution"), 300).has_value());
}

TEST_F(MailProgramsTest, AnotherClientGetsAComposeWindowAndTheFolderShown) {
  // A desktop entry of none of the known kinds is treated as a client that cannot take a file.
  desktop_.setHandler(QStringLiteral("mystery.desktop"));
  struct Route {
    const char* program;
    const char* windowClass;
    uint32_t code;
    bool withZero;
  };
  const Route routes[] = {{kMailProgram, kOvMailClass, kOvMailVideo, true},
                          {kMapiGoBetween, kOvMapiClass, kOvMapiDocument, false}};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.program);
    const CompanionWindow companion = FindOrStartCompanion(
        program_, QString::fromLatin1(route.program), QString::fromLatin1(route.windowClass));
    ASSERT_FALSE(companion.window.isNull());
    if (route.code == kOvMapiDocument) {
      ASSERT_EQ(platform::SendMessage(companion.window, kOvMapiInit, panelValue_, 0), 0);
    }
    // The name holds an apostrophe, a comma and a non-ASCII letter, all of which must survive the
    // copy and the folder shown.
    const QString file = makeFile(QString::fromUtf8("it's, caf\xC3\xA9.exe"), "bytes");
    platform::SendCopyData(
        companion.window,
        platform::CopyData{route.code, bytesOf(file, route.withZero), panelValue_});
    // Both routes are expected to produce this same compose command.
    const std::optional<QStringList> compose = desktop_.takeRun(QStringLiteral("mystery-mail"));
    ASSERT_TRUE(compose.has_value());
    // A video message's mail says how to play it (its name needs quoting, so the line gives
    // none), and the path is nowhere in the command.
    EXPECT_EQ(*compose,
              QStringList({"--new",
                           "mailto:?subject=Video%20message&body=To%20play%20the%20attached%"
                           "20video%20message%2C%20save%20it%20and%20run%20it%20with%20the%"
                           "20command%20sh%20followed%20by%20its%20file%20name."}));
    // The file is handed over by showing the folder that holds the companion's copy.
    const std::optional<QStringList> shown = desktop_.takeRun(QStringLiteral("xdg-open"));
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->size(), 1);
    EXPECT_TRUE(QFile::exists(shown->front() + QString::fromUtf8("/it's, caf\xC3\xA9.exe")))
        << shown->front().toStdString();
    EXPECT_TRUE(shown->front().startsWith(program_ + QStringLiteral("Data/Mail")));
    if (route.code == kOvMapiDocument) {
      const std::optional<platform::CopyData> reply = takeReply();
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->cbData(), 0u) << "the compose window is open: success";
    }
  }
}

// A session bus of our own (dbus-daemon) with the fake file manager on it; both end with it.
class PrivateBus {
 public:
  // The address stays empty, and the test skips, when dbus-daemon is missing, when it prints no
  // address within kGuardMs, or when the fake file manager does not print "ready". The daemon
  // listens on folder + "/bus" and prints the address as its first line.
  explicit PrivateBus(const QString& folder) : log_(folder + QStringLiteral("/shown")) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
    daemon_.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
         QStringLiteral("--address=unix:path=") + folder + QStringLiteral("/bus")});
    if (!daemon_.waitForReadyRead(kGuardMs)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    // The fake file manager joins the private bus, not the user's session bus, through
    // DBUS_SESSION_BUS_ADDRESS.
    manager_.setProcessEnvironment(environment);
    manager_.start(QStringLiteral(FAKE_FILE_MANAGER), {log_});
    if (!manager_.waitForReadyRead(kGuardMs) || manager_.readLine().trimmed() != "ready")
      address_.clear();
  }
  // The file manager is killed before the daemon, and each kill waits up to kGuardMs for the
  // process to finish.
  ~PrivateBus() {
    for (QProcess* process : {&manager_, &daemon_}) {
      process->kill();
      process->waitForFinished(kGuardMs);
    }
  }
  QString address() const { return address_; }  // empty: no bus

  // The items shown so far, as local paths.
  QStringList shown() const {
    // The log is missing until the first ShowItems call, and then the list is empty.
    QFile file(log_);
    QStringList paths;
    if (!file.open(QIODevice::ReadOnly)) return paths;
    // The fake file manager writes one URI per line; each is turned back into a local path.
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) paths << QUrl(QString::fromUtf8(line)).toLocalFile();
    return paths;
  }

 private:
  static constexpr int kGuardMs = 20000;
  QString log_;
  QString address_;
  QProcess daemon_;
  QProcess manager_;
};

TEST_F(MailProgramsTest, AnotherClientsFileIsShownByTheFileManagerOnTheBus) {
  // The bus socket and the shown-items log live in the fake desktop's folder.
  PrivateBus bus(desktop_.path("."));
  if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  // The go-between started after this finds the private bus through the fake desktop's
  // environment.
  desktop_.set("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  desktop_.setHandler(QStringLiteral("mystery.desktop"));
  const CompanionWindow goBetween = FindOrStartCompanion(
      program_, QString::fromLatin1(kMapiGoBetween), QString::fromLatin1(kOvMapiClass));
  ASSERT_FALSE(goBetween.window.isNull());
  ASSERT_EQ(platform::SendMessage(goBetween.window, kOvMapiInit, panelValue_, 0), 0);
  // Besides a leading '-', an apostrophe, a comma and a non-ASCII letter, the name has a '#',
  // which starts a fragment in a URI unless it is escaped.
  const QString file = makeFile(QString::fromUtf8("-it's, caf\xC3\xA9 #1.wav"), "sound");
  EXPECT_EQ(
      platform::SendCopyData(
          goBetween.window, platform::CopyData{kOvMapiDocument, bytesOf(file, false), panelValue_}),
      0);
  const std::optional<platform::CopyData> reply = takeReply();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->cbData(), 0u);
  const std::optional<QStringList> compose = desktop_.takeRun(QStringLiteral("mystery-mail"));
  ASSERT_TRUE(compose.has_value());
  // For a sound file the compose line has only a subject, with no body.
  EXPECT_EQ(*compose, QStringList({"--new", "mailto:?subject=Sound%20message"}));
  // Exactly one item is shown, and it is the companion's own copy, decoded from its URI.
  ASSERT_EQ(bus.shown().size(), 1);
  expectOwnCopy(bus.shown().front(), file, "sound");
  // With a file manager on the bus, xdg-open is not used.
  EXPECT_FALSE(desktop_.takeRun(QStringLiteral("xdg-open"), 300).has_value())
      << "the file manager showed it";
}

}  // namespace
}  // namespace outside
