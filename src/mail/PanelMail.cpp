// The panel's mail dispatch: the Send Mail button makes an attachment of what the panel holds
// (the current video message, the current sound message or the pending still) and hands it to
// the chosen route: the suite's mail program, the desktop's mail client through the mail
// go-between, or the AOL program.
#include <QFile>

#include "app/vmailmain.h"
#include "controls/TTransparentButton.h"
#include "mail/SetupMailDlg.h"
#include "message/AviCvtDlg.h"
#include "message/SaveFile.h"
#include "outside/Companions.h"
#include "outside/MailPrograms.h"
#include "platform/Files.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "platform/WindowRequests.h"

namespace app {

namespace {

constexpr int kIdsNotSupported =
    78;                           // "This file format is not supported. Unable to open the file."
constexpr int kIdsDiskFull = 93;  // "Disk full. Cannot write to buffer."
constexpr int kIdsNoWave = 41;    // "Unable to create a wave file."
constexpr int kIdsMapiError =
    95;  // "MAPI Error! Please setup your mail Client to support MAPI or use OvMail"
constexpr int kIdsAolError = 99;  // not held by the table: the literal shows

// Attachments are the user's own: read and written by the owner only; a message program also
// run by the owner (WriteWhole adds that to an ".exe").
constexpr QFileDevice::Permissions kOwnFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnProgram = kOwnFile | QFileDevice::ExeOwner;

constexpr int kRouteGoBetween = 1;
constexpr int kRouteAol = 2;
constexpr uint32_t kGoBetweenCheckMs = 1000;

const char* const kAolEntry = "aol.desktop";

// A string-table text, or `fallback` when the table holds none.
QString TextOr(int id, const char* fallback) {
  const QString held = platform::LoadStr(id);
  return held.isEmpty() ? QString::fromUtf8(fallback) : held;
}

QByteArray PathBytes(const QString& path) { return path.toUtf8(); }

// An answer of the go-between as a result of the _SMAPI_ operations: no answer (it is gone, or
// went while handling the request) is a failure, never "accepted"; so is any answer but 0
// (also one whose low 32 bits are 0).
int AnswerOrFailure(const std::optional<intptr_t>& answer) {
  if (!answer) return 1;
  if (*answer == 0) return 0;
  const int low = static_cast<int>(*answer);
  return low != 0 ? low : 1;
}

// Removes the attachment the dispatch made for the go-between, once: on its reply, or when the
// send was refused or never answered (no reply will come for it). A still sent as itself stays.
void DropClientAttachment(MailState& mail) {
  if (mail.ClientAttachmentMade && !mail.ClientAttachment.isEmpty())
    QFile::remove(mail.ClientAttachment);
  mail.ClientAttachmentMade = false;
}

}  // namespace

// What the dispatch attaches, as one of the cases A to E.
struct TSKYVANE::MailAttachment {
  enum class Outcome { Nothing, Made, Failed };
  char kind = 'E';  // 'A' .. 'E'
  Outcome outcome = Outcome::Nothing;
  QString path;            // the file handed over (case D: the still itself)
  uint32_t suiteCode = 0;  // what the suite's mail program is told the file is
};

void TSKYVANE::MailBox(const QString& text, unsigned icon) {
  platform::userInteraction().messageBox(this, text, platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | icon);
}

void TSKYVANE::ShowMapiError() {
  MailBox(TextOr(kIdsMapiError, "MAPI Error! Please setp your mail client or use Ovmail"),
          platform::MB_ICONWARNING);
}

void TSKYVANE::ShowAolError() {
  MailBox(TextOr(kIdsAolError, "AOL Error! Please setp your AOL mail client"),
          platform::MB_ICONWARNING);
}

void TSKYVANE::TransparentButton_SendMailClick(QObject*) {
  if (mail.ShowSetup) {
    if (!SetupMailForm) SetupMailForm = new TSetupMailForm(this);  // made once, kept for the run
    if (!SetupMailForm->Execute(*this)) return;
    mail.MailClient = SetupMailForm->ChosenClient(mail.MailClient);
    if (SetupMailForm->NotShowCheck->isChecked()) mail.ShowSetup = false;
  }
  if (mail.MailClient == kRouteGoBetween)
    MapiRoute();
  else if (mail.MailClient == kRouteAol)
    AolRoute();
  else
    SuiteMailRoute();
}

TSKYVANE::MailAttachment TSKYVANE::MakeMailAttachment(bool clientRoute) {
  using Outcome = MailAttachment::Outcome;
  MailAttachment attachment;
  const QString videoFolder = shell.DataFolder + QStringLiteral("Data/Video");
  const QString soundFolder = shell.DataFolder + QStringLiteral("Data/Audio");
  // The file is created exclusively under its final name, so an earlier mail's file is never
  // written over; an attachment that cannot be written whole is removed again.
  auto newName = [](const QString& folder, const char* prefix, const char* extension) {
    return platform::CreateUniqueFile(folder, QString::fromLatin1(prefix),
                                      QString::fromLatin1(extension))
        .value_or(QString());
  };
  auto failed = [&](int id, const char* fallback, unsigned icon) {
    if (!attachment.path.isEmpty()) QFile::remove(attachment.path);
    MailBox(fallback ? TextOr(id, fallback) : platform::LoadStr(id), icon);
    attachment.outcome = Outcome::Failed;
    return attachment;
  };

  if (snapshot.SnapshotPending) {
    attachment.kind = 'D';
    attachment.path = snapshot.SnapshotFile;
    attachment.suiteCode = mailprotocols::kOvMailSnapshot;
    attachment.outcome = Outcome::Made;
    snapshot.SnapshotPending = false;
    return attachment;
  }
  switch (session.Kind()) {
    case session::MessageKind::Avi: {
      // Only an exact ".avi" is converted; any other file of this kind goes as nothing.
      if (!session.CurrentFile().endsWith(QStringLiteral(".avi"))) return attachment;
      attachment.kind = 'A';
      attachment.suiteCode = mailprotocols::kOvMailVideo;
      attachment.path = newName(videoFolder, "_m_video", ".exe");
      if (clientRoute) {
        ShowCaptureControls(false);
        SetBusyCursor(true);
      }
      const bool converted =
          !attachment.path.isEmpty() && ConvertAviFile(session.CurrentFile(), attachment.path);
      if (clientRoute) {
        SetBusyCursor(false);
        ShowCaptureControls(shell.VdoSize != 2 && !layoutState.OptionsShown);
      }
      // The converter gives its message the player stub's permissions; an attachment is the
      // user's own.
      if (!converted || !QFile::setPermissions(attachment.path, kOwnProgram)) {
        if (AviDlg) AviDlg->hide();
        // A conversion the user stopped ends the mail without a word, and without its file.
        if (AviDlg && AviDlg->Cancelled()) {
          QFile::remove(attachment.path);
          attachment.outcome = Outcome::Failed;
          return attachment;
        }
        return failed(kIdsNotSupported, nullptr, platform::MB_ICONWARNING);
      }
      attachment.outcome = Outcome::Made;
      return attachment;
    }
    case session::MessageKind::Message: {
      attachment.kind = 'B';
      attachment.suiteCode = mailprotocols::kOvMailVideo;
      attachment.path = newName(videoFolder, "_m_video", ".exe");
      // Written as Save writes it, as the user's own file.
      session.SetSizeClass(SizeClassOfLayout());
      const bool written =
          !attachment.path.isEmpty() &&
          session.SaveTo(attachment.path, session::MessageSession::Source::Held, kOwnFile).ok();
      if (!written) return failed(kIdsDiskFull, clientRoute ? "Write Buffer Error!" : nullptr, 0);
      attachment.outcome = Outcome::Made;
      return attachment;
    }
    case session::MessageKind::Sound: {
      attachment.kind = 'C';
      attachment.suiteCode = mailprotocols::kOvMailSound;
      attachment.path = newName(soundFolder, "_m_audio", ".wav");
      // Written as Save writes it, as the user's own file, whatever the sound file's permissions.
      const bool copied =
          !attachment.path.isEmpty() &&
          session.SaveTo(attachment.path, session::MessageSession::Source::Held, kOwnFile).ok();
      if (!copied) return failed(kIdsNoWave, nullptr, 0);
      attachment.outcome = Outcome::Made;
      return attachment;
    }
    case session::MessageKind::None:
      break;
  }
  return attachment;
}

void TSKYVANE::SuiteMailRoute() {
  // 1.
  SetPanelControlsEnabled(false);
  SetEnabledWithTwin(TransparentButton_Record, false);
  SetBusyCursor(true);

  // 2.
  const MailAttachment attachment = MakeMailAttachment(false);
  if (attachment.outcome == MailAttachment::Outcome::Made) {
    if (attachment.kind == 'A' || attachment.kind == 'B') mail.VideoAttachment = attachment.path;
    if (attachment.kind == 'C') mail.SoundAttachment = attachment.path;
  }

  if (attachment.outcome != MailAttachment::Outcome::Failed) {
    // 3. The mail program opens even with nothing to attach.
    const outside::CompanionWindow program = outside::FindOrStartCompanion(
        shell.ProgramFolder, QString::fromLatin1(outside::kMailProgram),
        QString::fromLatin1(mailprotocols::kOvMailClass));
    if (program.startFailed())
      MailBox(QStringLiteral("Fail to run Ovmail"), platform::MB_ICONWARNING);

    // 4.
    if (attachment.outcome == MailAttachment::Outcome::Made) {
      if (program.window) {
        platform::CopyData data;
        data.dwData = attachment.suiteCode;
        const QByteArray path = PathBytes(attachment.path);
        data.bytes.assign(path.begin(), path.end());
        data.bytes.push_back(0);
        data.wParam = platform::WindowHandleValue(&messageWindow());
        // Its answer is not examined, but none at all means the mail program went away
        // before it had the file.
        if (!platform::TrySendCopyData(program.window, data))
          MailBox(QStringLiteral("Cannot open Ovmail"), platform::MB_ICONWARNING);
      } else {
        MailBox(QStringLiteral("Cannot open Ovmail"), platform::MB_ICONWARNING);
      }
    }
  }

  // 5.
  SetPanelControlsEnabled(true);
  SetBusyCursor(false);
  SetEnabledWithTwin(TransparentButton_Record, true);
}

void TSKYVANE::MapiRoute() {
  // 1.-2.
  if (_SMAPI_Init() != 0) {
    ShowMapiError();
    return;
  }
  // 3.
  const MailAttachment attachment = MakeMailAttachment(true);
  mail.ClientAttachment =
      attachment.outcome == MailAttachment::Outcome::Made ? attachment.path : QString();
  mail.ClientAttachmentMade =
      attachment.outcome == MailAttachment::Outcome::Made && attachment.kind != 'D';
  if (attachment.outcome == MailAttachment::Outcome::Nothing) {
    if (_SMAPI_SendMail() != 0) {
      ShowMapiError();
      _SMAPI_Done();
    }
    return;
  }
  // 4. The case told what went wrong; a mail without attachment goes instead.
  if (attachment.outcome == MailAttachment::Outcome::Failed) {
    if (_SMAPI_SendMail() != 0) {
      if (attachment.kind != 'A') ShowMapiError();
      _SMAPI_Done();
    }
    return;
  }
  // 5. A refused send gets no reply, so nothing else would remove the attachment.
  if (_SMAPI_SendDocument(mail.ClientAttachment) != 0) {
    DropClientAttachment(mail);
    ShowMapiError();
    _SMAPI_Done();
  }
}

void TSKYVANE::AolRoute() {
  // 1.
  if (!_AOL_Init()) {
    ShowAolError();
    return;
  }
  // 2.-3.
  const MailAttachment attachment = MakeMailAttachment(true);
  mail.ClientAttachment =
      attachment.outcome == MailAttachment::Outcome::Made ? attachment.path : QString();
  if (attachment.outcome != MailAttachment::Outcome::Made) {
    if (!_AOL_SendMail()) ShowAolError();
    return;
  }
  // 4.
  if (!_AOL_SendDocument(mail.ClientAttachment)) ShowAolError();
}

int TSKYVANE::_SMAPI_Init() {
  const outside::CompanionWindow goBetween = outside::FindOrStartCompanion(
      shell.ProgramFolder, QString::fromLatin1(outside::kMapiGoBetween),
      QString::fromLatin1(mailprotocols::kOvMapiClass));
  if (!goBetween.window) return 1;
  // Without a handle value of its own the panel could get no reply.
  const uintptr_t panel = platform::WindowHandleValue(&messageWindow());
  if (panel == 0) return 1;
  return AnswerOrFailure(
      platform::TrySendMessage(goBetween.window, mailprotocols::kOvMapiInit, panel, 0));
}

int TSKYVANE::_SMAPI_SendMail() {
  const platform::RemoteWindow goBetween =
      platform::FindWindow(QString::fromLatin1(mailprotocols::kOvMapiClass), {});
  if (!goBetween) return 1;
  AwaitGoBetween(goBetween);
  const int answer =
      AnswerOrFailure(platform::TrySendMessage(goBetween, mailprotocols::kOvMapiSendMail, 0, 0));
  // A refused or unanswered request gets no reply: the panel does not wait for one.
  if (answer != 0) EndGoBetweenWait();
  return answer;
}

int TSKYVANE::_SMAPI_SendDocument(const QString& path) {
  const platform::RemoteWindow goBetween =
      platform::FindWindow(QString::fromLatin1(mailprotocols::kOvMapiClass), {});
  if (!goBetween) return 1;
  platform::CopyData data;
  data.dwData = mailprotocols::kOvMapiDocument;
  const QByteArray bytes = PathBytes(path);
  data.bytes.assign(bytes.begin(), bytes.end());
  data.wParam = platform::WindowHandleValue(&messageWindow());
  AwaitGoBetween(goBetween);
  const int answer = AnswerOrFailure(platform::TrySendCopyData(goBetween, data));
  if (answer != 0) EndGoBetweenWait();
  return answer;
}

intptr_t TSKYVANE::_SMAPI_Done() {
  const platform::RemoteWindow goBetween =
      platform::FindWindow(QString::fromLatin1(mailprotocols::kOvMapiClass), {});
  if (goBetween) return platform::SendMessage(goBetween, mailprotocols::kOvMapiDone, 0, 0);
  EndGoBetweenWait();
  return 0;
}

void TSKYVANE::AwaitGoBetween(const platform::RemoteWindow& goBetween) {
  setEnabled(false);
  mail.GoBetween = goBetween;
  if (!mail.GoBetweenWatch) {
    mail.GoBetweenWatch = clock_.createTimer();
    mail.GoBetweenWatch->setInterval(kGoBetweenCheckMs);
    mail.GoBetweenWatch->onTimer = [this] { CheckGoBetween(); };
  }
  mail.GoBetweenWatch->setEnabled(true);
}

void TSKYVANE::EndGoBetweenWait() {
  if (mail.GoBetweenWatch) mail.GoBetweenWatch->setEnabled(false);
  mail.GoBetween = platform::RemoteWindow();
  setEnabled(true);
}

void TSKYVANE::CheckGoBetween() {
  if (mail.GoBetween.isNull()) {
    mail.GoBetweenWatch->setEnabled(false);
    return;
  }
  if (platform::IsWindow(mail.GoBetween)) return;
  // The go-between went away with the panel's request: no reply will come.
  EndGoBetweenWait();
  DropClientAttachment(mail);
  ShowMapiError();
}

intptr_t TSKYVANE::MapiReply(const platform::CopyData& data) {
  // 1.
  EndGoBetweenWait();
  // 2. Only a file the dispatch made goes; a still sent as itself stays.
  if (data.dwData == mailprotocols::kMapiDocumentDone) DropClientAttachment(mail);
  // 3.
  if (data.cbData() != 0) MailBox(QStringLiteral("MAPI Failed"), platform::MB_ICONWARNING);
  // 4.
  _SMAPI_Done();
  return 0;
}

bool TSKYVANE::_AOL_Init() {
  // The per-user entry first, then the machine's folders, as the desktop finds them.
  mail.AolProgram.clear();
  if (const auto entry = mailhandoff::FindDesktopEntry(QString::fromLatin1(kAolEntry))) {
    if (const auto words = mailhandoff::SplitExec(entry->exec)) mail.AolProgram = words->first();
  }
  return !mail.AolProgram.isEmpty();
}

bool TSKYVANE::_AOL_SendMail() {
  if (mail.AolProgram.isEmpty()) return false;
  return platform::StartProgram(mail.AolProgram) > 31;
}

bool TSKYVANE::_AOL_SendDocument(const QString& path) {
  MailBox(QStringLiteral("The file you are going to send to remote site is located at '") + path +
              QStringLiteral(". Please use it as your attachment."),
          platform::MB_ICONINFORMATION);
  return _AOL_SendMail();
}

}  // namespace app
