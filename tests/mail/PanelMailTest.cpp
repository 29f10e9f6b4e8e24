// The panel's Send Mail on the real panel, with scripted answers, a manual clock and stand-ins
// for the companions registered in this process under their real window classes: the suite's
// mail program, the mail go-between, and an AOL program found through its desktop entry. Every
// route with every kind of attachment, made or failing: the boxes, what each companion got,
// the attachment files and their names, and the panel's controls on every way out.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "MessageTestFiles.h"
#include "support/FileConditions.h"
#include "support/PanelFixture.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "controls/TTransparentButton.h"
#include "mail/SetupMailDlg.h"
#include "mailprotocols/OvMailProtocol.h"
#include "mailprotocols/OvMapiProtocol.h"
#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/RuntimeFolder.h"
#include "platform/ScriptedInteraction.h"
#include "platform/StringTable.h"
#include "platform/WindowRegistry.h"

namespace {

using platform::LoadStr;

mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

QString Text(const std::vector<uint8_t>& bytes) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qsizetype>(bytes.size()));
}

// The suite's mail program: takes each copy-data and keeps what the file held at that moment.
struct FakeOvMail {
  struct Record {
    uint32_t code;
    std::vector<uint8_t> bytes;
    uintptr_t sender;
    QByteArray fileThen;
  };
  FakeOvMail() {
    window.onCopyData([this](const platform::CopyData& data) {
      std::string path(data.bytes.begin(), data.bytes.end());
      records.push_back({data.dwData, data.bytes, data.wParam,
                         paneltest::ReadAll(QString::fromUtf8(path.c_str()))});
      return intptr_t{1};
    });
    EXPECT_TRUE(platform::RegisterWindow(&window, QString::fromLatin1(mailprotocols::kOvMailClass),
                                         QStringLiteral("OvMail"))
                    .ok());
  }
  ~FakeOvMail() { platform::UnregisterWindow(&window); }
  platform::MessageWindow window;
  std::vector<Record> records;
};

// The mail go-between: answers as told, keeps every request and whether the panel was
// disabled when it came, and sends the replies a test asks for.
struct FakeGoBetween {
  struct Request {
    uint32_t msg;
    uintptr_t wParam;
    std::vector<uint8_t> bytes;  // copy-data only
    bool panelEnabled;
  };
  explicit FakeGoBetween(QWidget& panel) : panel_(panel) {
    for (uint32_t msg :
         {mailprotocols::kOvMapiInit, mailprotocols::kOvMapiSendMail, mailprotocols::kOvMapiDone}) {
      window.map().on(msg, [this, msg](platform::Message& m) {
        requests.push_back({msg, m.wParam, {}, panel_.isEnabled()});
        if (msg == mailprotocols::kOvMapiInit) panelValue = m.wParam;
        m.result = msg == mailprotocols::kOvMapiInit       ? initAnswer
                   : msg == mailprotocols::kOvMapiSendMail ? sendAnswer
                                                           : 0;
      });
    }
    window.onCopyData([this](const platform::CopyData& data) {
      requests.push_back({platform::WM_COPYDATA, data.wParam, data.bytes, panel_.isEnabled()});
      return sendAnswer;
    });
    EXPECT_TRUE(
        platform::RegisterWindow(&window, QString::fromLatin1(mailprotocols::kOvMapiClass), {})
            .ok());
  }
  ~FakeGoBetween() { Unregister(); }
  void Unregister() { platform::UnregisterWindow(&window); }

  // The go-between's report that the mail is over.
  void Reply(uint32_t code, bool ok) {
    platform::CopyData data;
    data.dwData = code;
    if (!ok) data.bytes.push_back(1);
    platform::SendCopyData(platform::WindowFromHandleValue(panelValue), data);
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Request& r : requests) ids.push_back(r.msg);
    return ids;
  }

  platform::MessageWindow window;
  std::vector<Request> requests;
  uintptr_t panelValue = 0;
  intptr_t initAnswer = 0;
  intptr_t sendAnswer = 0;

 private:
  QWidget& panel_;
};

class PanelMail : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    MakeFolders({"prog/Data/Video", "prog/Data/Audio", "prog/Data/Snapshot", "out",
                 "home/applications", "machine/applications", "run"});
    ASSERT_TRUE(QFile::copy(messagetest::PanelFile("_VExtract.exe"), Prog("_VExtract.exe")));
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
      saved.emplace_back(name, qgetenv(name));
    qputenv("XDG_DATA_HOME", root.filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", root.filePath("machine").toLocal8Bit());
    platform::SetRuntimeFolder(root.filePath("run"));
    // The AOL program: records its arguments beside it.
    ASSERT_TRUE(
        paneltest::WriteAll(root.filePath("aol"),
                            QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'.$$ && mv '%1'.$$ '%1'\n")
                                .arg(root.filePath("aol.runs"))
                                .toUtf8()));
    QFile::setPermissions(root.filePath("aol"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    platform::SetRuntimeFolder({});
    for (const auto& [name, value] : saved) qputenv(name, value);
  }

  QString Prog(const QString& name) const { return root.path() + "/prog/" + name; }

  app::TSKYVANE& Create(int route) {
    CreatePanel();
    panel->SetBusyCursor(false);
    EXPECT_TRUE(platform::RegisterWindow(&panel->messageWindow(), QStringLiteral("TSKYVANE"),
                                         QStringLiteral("panel"))
                    .ok());
    panel->mail.MailClient = route;
    panel->mail.ShowSetup = false;
    user.clearRecords();
    return *panel;
  }

  void InstallAol(const char* folder) {
    ASSERT_TRUE(paneltest::WriteAll(
        root.filePath(QString::fromLatin1(folder)) + "/applications/aol.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=AOL\nExec=\"%1\" %u\n")
            .arg(root.filePath("aol"))
            .toUtf8()));
  }

  // Waits (bounded, in real time: another process writes it) for the AOL program's record.
  QString AolRuns() {
    for (int i = 0; i < 200 && !QFile::exists(root.filePath("aol.runs")); ++i) QThread::msleep(50);
    return QString::fromUtf8(paneltest::ReadAll(root.filePath("aol.runs")));
  }

  QStringList Attachments() const {
    QStringList all;
    for (const char* folder : {"prog/Data/Video", "prog/Data/Audio"})
      for (const QString& name :
           QDir(root.filePath(QString::fromLatin1(folder))).entryList(QDir::Files | QDir::Hidden))
        all << name;
    return all;
  }

  // Every way out gives the buttons, both Record buttons and the normal cursor back.
  void ExpectControlsBack() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             panel->TransparentButton_SendMail, panel->TransparentButton_Open,
             panel->TransparentButton_Close, panel->TransparentButton_Setup,
             panel->TransparentButton_Record})
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_NE(panel->cursor().shape(), Qt::WaitCursor);
  }

  std::vector<std::pair<const char*, QByteArray>> saved;
};

const QRegularExpression kAttachmentName(QStringLiteral("^_m_[0-9A-F]{1,4}\\.(exe|wav)$"));

// Routes x cases A-E x the attachment made or failing.
TEST_F(PanelMail, EveryRouteWithEveryAttachment) {
  const QByteArray stream = QByteArray(64 * 1024, 'm').append("end of message");
  const QString wav = root.filePath("out/tone.wav");
  ASSERT_TRUE(paneltest::MakeWav(wav, false));
  const QString goodAvi = root.filePath("out/clip.avi");
  ASSERT_TRUE(paneltest::MakeAvi(goodAvi, 176, 144, true));
  const QString badAvi = root.filePath("out/bad.avi");
  ASSERT_TRUE(paneltest::WriteAll(badAvi, QByteArray(3000, 'b')));
  const QString still = Prog("Data/Snapshot/_sn1.bmp");
  const QByteArray stillBytes("BM still picture");
  InstallAol("home");

  struct Case {
    char kind;   // 'A' .. 'E'
    bool fails;  // the attachment cannot be made
  };
  const Case cases[] = {{'A', false}, {'A', true}, {'B', false}, {'B', true},
                        {'C', false}, {'C', true}, {'D', false}, {'E', false}};
  const QString failureText[] = {LoadStr(78), LoadStr(93), LoadStr(41)};
  const unsigned failureIcon[] = {platform::MB_ICONWARNING, 0, 0};
  ASSERT_EQ(failureText[1], QStringLiteral("Disk full. Cannot write to buffer."));

  for (int route : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "route " << route << ", case " << c.kind << (c.fails ? " failing" : ""));
      app::TSKYVANE& p = Create(route);
      FakeOvMail ovmail;
      FakeGoBetween goBetween(p);
      QFile::remove(root.filePath("aol.runs"));
      ASSERT_TRUE(paneltest::WriteAll(still, stillBytes));
      for (const QString& name : Attachments()) {
        QFile::remove(Prog("Data/Video/") + name);
        QFile::remove(Prog("Data/Audio/") + name);
      }

      QByteArray expected;  // what the attachment must hold
      switch (c.kind) {
        case 'A':
          session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
          session::MessageSessionProbe(p.session).CurrentFile(c.fails ? badAvi : goodAvi);
          break;
        case 'B':
          session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
          session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>(stream));
          expected = stream;
          break;
        case 'C':
          session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
          session::MessageSessionProbe(p.session).SoundFile(wav);
          expected = paneltest::ReadAll(wav);
          break;
        case 'D':
          session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
          session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>(stream));
          p.snapshot.SnapshotPending = true;
          p.snapshot.SnapshotFile = still;
          expected = stillBytes;
          break;
        default:
          session::MessageSessionProbe(p.session).Kind(session::MessageKind::None);
      }
      {
        // Writes stop short of the attachment, as on a full disk.
        std::optional<paneltest::FileSizeLimit> full;
        if (c.fails && c.kind != 'A') full.emplace(4096);
        p.TransparentButton_SendMailClick(&p);
      }

      // The boxes: the case's failure first, then the route's own.
      QStringList boxes;
      for (const auto& box : user.boxes()) {
        boxes << box.text;
        EXPECT_EQ(box.caption, QStringLiteral("Corvana Video Panel"));
      }
      const int failureIndex = c.kind - 'A';
      if (c.fails) {
        ASSERT_FALSE(user.boxes().empty());
        const QString text = route != 0 && c.kind == 'B' ? LoadStr(93) : failureText[failureIndex];
        EXPECT_EQ(user.boxes()[0].text, text);
        EXPECT_EQ(user.boxes()[0].icon(), failureIcon[failureIndex]);
      }
      const bool made = !c.fails && c.kind != 'E';
      EXPECT_EQ(p.snapshot.SnapshotPending, false);

      // What is on disk: one attachment of its own unique name, whole, or nothing.
      const QStringList files = Attachments();
      const bool newFile = made && c.kind != 'D';
      ASSERT_EQ(files.size(), newFile ? 1 : 0) << files.join(u' ').toStdString();
      QString attachment;
      if (newFile) {
        EXPECT_TRUE(kAttachmentName.match(files[0]).hasMatch()) << files[0].toStdString();
        attachment = Prog(c.kind == 'C' ? "Data/Audio/" : "Data/Video/") + files[0];
        EXPECT_EQ(files[0].endsWith(".wav"), c.kind == 'C');
        // The user's own: a sound for the owner only, a message program run by the owner only.
        const mode_t mode = ModeOf(attachment);
        EXPECT_EQ(mode, c.kind == 'C' ? 0600u : 0700u) << std::oct << mode;
        if (c.kind == 'A') {
          const messagetest::ProgramRun check =
              messagetest::Run(messagetest::PanelFile("vmsg"), {"check", attachment});
          EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
        } else {
          EXPECT_EQ(paneltest::ReadAll(attachment), expected);
        }
      } else if (made) {
        attachment = still;
      }
      EXPECT_EQ(paneltest::ReadAll(still), stillBytes);  // a still is sent as itself, never changed

      if (route == 0) {
        EXPECT_TRUE(goBetween.requests.empty());
        EXPECT_EQ(boxes.size(), c.fails ? 1 : 0) << boxes.join(u'|').toStdString();
        ASSERT_EQ(ovmail.records.size(), made ? 1u : 0u);
        if (made) {
          const uint32_t code = c.kind == 'C'   ? mailprotocols::kOvMailSound
                                : c.kind == 'D' ? mailprotocols::kOvMailSnapshot
                                                : mailprotocols::kOvMailVideo;
          EXPECT_EQ(ovmail.records[0].code, code);
          QByteArray path = attachment.toUtf8();
          path.append('\0');
          EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ovmail.records[0].bytes.data()),
                               ovmail.records[0].bytes.size()),
                    path);
          EXPECT_EQ(ovmail.records[0].sender, platform::WindowHandleValue(&p.messageWindow()));
          if (c.kind != 'A') {
            EXPECT_EQ(ovmail.records[0].fileThen, expected);
          }
        }
        ExpectControlsBack();
        EXPECT_TRUE(p.isEnabled());
        if (c.kind == 'A' || c.kind == 'B') {
          EXPECT_EQ(p.mail.VideoAttachment, made ? attachment : QString());
        }
        if (c.kind == 'C') {
          EXPECT_EQ(p.mail.SoundAttachment, made ? attachment : QString());
        }
      } else if (route == 1) {
        EXPECT_TRUE(ovmail.records.empty());
        const std::vector<uint32_t> ids = goBetween.Ids();
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0], mailprotocols::kOvMapiInit);
        EXPECT_EQ(goBetween.requests[0].wParam, platform::WindowHandleValue(&p.messageWindow()));
        EXPECT_EQ(ids[1], made ? platform::WM_COPYDATA : mailprotocols::kOvMapiSendMail);
        EXPECT_FALSE(goBetween.requests[1].panelEnabled);
        if (made) {
          EXPECT_EQ(Text(goBetween.requests[1].bytes), attachment);  // no zero byte
          EXPECT_EQ(goBetween.requests[1].wParam, platform::WindowHandleValue(&p.messageWindow()));
        }
        EXPECT_EQ(boxes.size(), c.fails ? 1 : 0) << boxes.join(u'|').toStdString();
        // Disabled until the reply; the reply enables and closes the exchange.
        EXPECT_FALSE(p.isEnabled());
        goBetween.Reply(made ? mailprotocols::kMapiDocumentDone : mailprotocols::kMapiSendDone,
                        true);
        EXPECT_TRUE(p.isEnabled());
        EXPECT_EQ(goBetween.Ids().back(), mailprotocols::kOvMapiDone);
        // Reply 260 takes away only what the dispatch made.
        if (made) {
          EXPECT_EQ(QFile::exists(attachment), c.kind == 'D');
        }
        EXPECT_EQ(user.boxes().size(), boxes.size());
        ExpectControlsBack();
      } else {
        EXPECT_TRUE(ovmail.records.empty());
        EXPECT_TRUE(goBetween.requests.empty());
        if (made) {
          ASSERT_EQ(boxes.size(), 1);
          EXPECT_EQ(boxes[0], "The file you are going to send to remote site is located at '" +
                                  attachment + ". Please use it as your attachment.");
          EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONINFORMATION);
        } else {
          EXPECT_EQ(boxes.size(), c.fails ? 1 : 0) << boxes.join(u'|').toStdString();
        }
        EXPECT_EQ(AolRuns(), QStringLiteral("\n"));  // started once, with no arguments
        EXPECT_EQ(p.mail.AolProgram, root.filePath("aol"));
        if (made) {
          EXPECT_TRUE(QFile::exists(attachment));  // the AOL route never deletes one
        }
        ExpectControlsBack();
      }
    }
  }
}

// Without a companion to talk to, each route fails the way it says and the panel comes back.
TEST_F(PanelMail, RoutesWithoutTheirCompanion) {
  struct Case {
    const char* name;
    int route;
    const char* box;
  } cases[] = {
      {"no mail program", 0, "Fail to run Ovmail"},
      {"no go-between", 1,
       "MAPI Error! Please setup your mail Client to support MAPI or use OvMail"},
      {"no AOL entry", 2, "AOL Error! Please setp your AOL mail client"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(c.route);
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
    session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("message"));
    p.TransparentButton_SendMailClick(&p);
    ASSERT_GE(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, QString::fromUtf8(c.box));
    EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
    if (c.route == 0) {
      ASSERT_EQ(user.boxes().size(), 2u);
      EXPECT_EQ(user.boxes()[1].text, QStringLiteral("Cannot open Ovmail"));
    } else {
      EXPECT_EQ(user.boxes().size(), 1u);
    }
    EXPECT_TRUE(p.isEnabled());
    ExpectControlsBack();
    EXPECT_EQ(p.mail.AolProgram, QString());
  }
}

// The go-between operations without a go-between fail instead of reporting an accepted send,
// and a refused send does not leave the panel waiting for a reply that never comes.
TEST_F(PanelMail, GoBetweenRequestsFailWithoutAnAnswer) {
  app::TSKYVANE& p = Create(1);
  EXPECT_NE(p._SMAPI_SendMail(), 0);
  EXPECT_NE(p._SMAPI_SendDocument(Prog("x.exe")), 0);
  EXPECT_EQ(p._SMAPI_Done(), 0);
  EXPECT_TRUE(p.isEnabled());

  FakeGoBetween goBetween(p);
  goBetween.sendAnswer = 1;
  EXPECT_EQ(p._SMAPI_SendMail(), 1);
  EXPECT_TRUE(p.isEnabled());
  EXPECT_EQ(p._SMAPI_SendDocument(Prog("x.exe")), 1);
  EXPECT_TRUE(p.isEnabled());
}

// A send the go-between refuses, or never answers (it went away while handling it), or whose
// reply never comes (it went away after accepting it): no reply will remove the attachment the
// panel made for it, so the panel removes it at once, says so, and takes input again.
TEST_F(PanelMail, AnAttachmentForARefusedOrUnansweredSendIsRemoved) {
  enum class Peer { Refuses, VanishesWithTheRequest, VanishesAfterAccepting };
  struct Case {
    const char* name;
    Peer peer;
    bool withFile;
  };
  const Case cases[] = {
      {"refused", Peer::Refuses, true},
      {"no answer", Peer::VanishesWithTheRequest, true},
      {"no answer, no file", Peer::VanishesWithTheRequest, false},
      {"no reply", Peer::VanishesAfterAccepting, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(1);
    for (const QString& name : Attachments()) QFile::remove(Prog("Data/Video/") + name);
    session::MessageSessionProbe(p.session).Kind(c.withFile ? session::MessageKind::Message
                                                            : session::MessageKind::None);
    session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("message"));
    std::unique_ptr<FakeGoBetween> local;
    QProcess remote;
    if (c.peer == Peer::VanishesWithTheRequest) {
      remote.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      remote.start(QStringLiteral(VANISHING_GO_BETWEEN), {root.filePath("run")});
      ASSERT_TRUE(remote.waitForReadyRead(60000));
      ASSERT_EQ(remote.readLine().trimmed(), "ready");
    } else {
      local = std::make_unique<FakeGoBetween>(p);
      local->sendAnswer = c.peer == Peer::Refuses ? 1 : 0;
    }
    p.TransparentButton_SendMailClick(&p);
    if (c.peer == Peer::VanishesAfterAccepting) {
      ASSERT_EQ(Attachments().size(), 1);
      EXPECT_FALSE(p.isEnabled()) << "waits for the reply";
      local.reset();
      clock.advance(1000);
    }
    EXPECT_TRUE(Attachments().isEmpty()) << Attachments().join(u' ').toStdString();
    EXPECT_TRUE(p.isEnabled());
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, LoadStr(95));
    ExpectControlsBack();
    if (remote.state() != QProcess::NotRunning) {
      EXPECT_TRUE(remote.waitForFinished(60000));
    }
  }
}

// The suite's mail program going away before it had the file is said, not passed over.
TEST_F(PanelMail, AMailProgramThatNeverAnswersIsSaid) {
  app::TSKYVANE& p = Create(0);
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
  session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("message"));
  QProcess remote;
  remote.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  remote.start(QStringLiteral(VANISHING_GO_BETWEEN), {root.filePath("run"), "TOVMAIL"});
  ASSERT_TRUE(remote.waitForReadyRead(60000));
  ASSERT_EQ(remote.readLine().trimmed(), "ready");
  p.TransparentButton_SendMailClick(&p);
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(user.boxes()[0].text, QStringLiteral("Cannot open Ovmail"));
  EXPECT_EQ(p.mail.VideoAttachment.isEmpty(), false) << "removed when the panel closes";
  ExpectControlsBack();
  EXPECT_TRUE(remote.waitForFinished(60000));
}

// A go-between that goes away while the panel waits for its reply: within a second the panel
// takes input again and says so; a live one is waited for as long as it takes.
TEST_F(PanelMail, AGoBetweenThatDiesDoesNotLeaveThePanelDisabled) {
  app::TSKYVANE& p = Create(1);
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::None);
  auto goBetween = std::make_unique<FakeGoBetween>(p);
  p.TransparentButton_SendMailClick(&p);
  ASSERT_FALSE(p.isEnabled());
  clock.advance(30000);
  EXPECT_FALSE(p.isEnabled());  // still there: still waiting
  EXPECT_TRUE(user.boxes().empty());
  goBetween.reset();
  clock.advance(999 - 30000 % 1000);
  EXPECT_FALSE(p.isEnabled());
  clock.advance(1);
  EXPECT_TRUE(p.isEnabled());
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(user.boxes()[0].text, LoadStr(95));
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  clock.advance(5000);
  EXPECT_EQ(user.boxes().size(), 1u);  // said once
}

// The route dialog: Cancel sends nothing and changes nothing; OK takes the checked route, and
// "Do not show" makes later clicks go straight to it.
TEST_F(PanelMail, TheRouteDialogChoosesAndCanStopAsking) {
  app::TSKYVANE& p = Create(0);
  p.mail.ShowSetup = true;
  p.SetupMailForm = new app::TSetupMailForm(&p);
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
  session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("message"));
  FakeOvMail ovmail;
  FakeGoBetween goBetween(p);

  user.answerModal(QDialog::Rejected, [](QDialog& d) {
    static_cast<app::TSetupMailForm&>(d).UseDefaultMail->setChecked(true);
  });
  p.TransparentButton_SendMailClick(&p);
  EXPECT_EQ(p.mail.MailClient, 0);
  EXPECT_TRUE(p.mail.ShowSetup);
  EXPECT_TRUE(ovmail.records.empty());
  EXPECT_TRUE(goBetween.requests.empty());
  EXPECT_TRUE(Attachments().empty());
  ASSERT_EQ(user.modals().size(), 1u);
  EXPECT_EQ(user.modals()[0].className, QStringLiteral("app::TSetupMailForm"));

  user.answerModal(QDialog::Accepted, [](QDialog& d) {
    auto& form = static_cast<app::TSetupMailForm&>(d);
    EXPECT_TRUE(form.UseDefaultMail->isChecked());  // the last choice stays within a run
    form.NotShowCheck->setChecked(true);
  });
  p.TransparentButton_SendMailClick(&p);
  EXPECT_EQ(p.mail.MailClient, 1);
  EXPECT_FALSE(p.mail.ShowSetup);
  EXPECT_EQ(goBetween.Ids().size(), 2u);
  goBetween.Reply(mailprotocols::kMapiDocumentDone, true);

  p.TransparentButton_SendMailClick(&p);  // no dialog now
  EXPECT_EQ(user.modals().size(), 2u);
  EXPECT_EQ(goBetween.Ids().size(), 5u);
  EXPECT_TRUE(user.allAnswersUsed());
  EXPECT_EQ(user.unexpectedCount(), 0);
}

// A pending still wins once; the click after it sends the message again.
TEST_F(PanelMail, SnapshotThenMessage) {
  app::TSKYVANE& p = Create(0);
  FakeOvMail ovmail;
  const QString still = Prog("Data/Snapshot/_sn7.bmp");
  ASSERT_TRUE(paneltest::WriteAll(still, "BM"));
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
  session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("message"));
  p.snapshot.SnapshotPending = true;
  p.snapshot.SnapshotFile = still;
  p.TransparentButton_SendMailClick(&p);
  p.TransparentButton_SendMailClick(&p);
  ASSERT_EQ(ovmail.records.size(), 2u);
  EXPECT_EQ(ovmail.records[0].code, mailprotocols::kOvMailSnapshot);
  EXPECT_EQ(Text(ovmail.records[0].bytes).chopped(1), still);
  EXPECT_EQ(ovmail.records[1].code, mailprotocols::kOvMailVideo);
  EXPECT_EQ(ovmail.records[1].fileThen, QByteArray("message"));
  EXPECT_TRUE(Attachments().size() == 1u);
}

// Names are made exclusively: earlier mails' files stay as they were, one new file per mail.
TEST_F(PanelMail, EarlierAttachmentsAreNeverWrittenOver) {
  app::TSKYVANE& p = Create(0);
  FakeOvMail ovmail;
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
  session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>("new message"));
  for (int n = 1; n <= 5; ++n) {
    p.TransparentButton_SendMailClick(&p);
    const QStringList files = Attachments();
    ASSERT_EQ(files.size(), n);
    for (const QString& name : files) {
      EXPECT_TRUE(kAttachmentName.match(name).hasMatch()) << name.toStdString();
      EXPECT_EQ(paneltest::ReadAll(Prog("Data/Video/") + name), QByteArray("new message"));
    }
  }
  EXPECT_EQ(ovmail.records.size(), 5u);
}

// An AVI whose extension is not exactly ".avi" is no case: the mail program only opens.
TEST_F(PanelMail, AnAviInCapitalsIsNotConverted) {
  app::TSKYVANE& p = Create(0);
  FakeOvMail ovmail;
  const QString avi = root.filePath("out/CLIP.AVI");
  ASSERT_TRUE(paneltest::WriteAll(avi, "RIFF"));
  session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
  session::MessageSessionProbe(p.session).CurrentFile(avi);
  p.TransparentButton_SendMailClick(&p);
  EXPECT_TRUE(ovmail.records.empty());
  EXPECT_TRUE(user.boxes().empty());
  EXPECT_TRUE(Attachments().empty());
}

// The AOL program: the user's own entry wins over the machine's, whose program is used when the
// user has none.
TEST_F(PanelMail, TheAolProgramComesFromItsDesktopEntry) {
  app::TSKYVANE& p = Create(2);
  EXPECT_FALSE(p._AOL_Init());
  EXPECT_FALSE(p._AOL_SendMail());
  ASSERT_TRUE(
      paneltest::WriteAll(root.filePath("machine/applications/aol.desktop"),
                          "[Desktop Entry]\nType=Application\nExec=/opt/aol/bin/aol --quiet %U\n"));
  EXPECT_TRUE(p._AOL_Init());
  EXPECT_EQ(p.mail.AolProgram, QStringLiteral("/opt/aol/bin/aol"));
  EXPECT_FALSE(p._AOL_SendMail());  // no such program
  InstallAol("home");
  EXPECT_TRUE(p._AOL_Init());
  EXPECT_EQ(p.mail.AolProgram, root.filePath("aol"));
}

}  // namespace
