#include "ovmapi/GoBetween.h"

#include <algorithm>

#include "mailhandoff/MailClient.h"
#include "mailhandoff/MailCopies.h"
#include "mailhandoff/MailHandOff.h"
#include "mailprotocols/OvMapiProtocol.h"
#include "platform/WindowRegistry.h"

namespace ovmapi {

using namespace mailprotocols;

GoBetween::GoBetween(QObject* parent) : QObject(parent) {
  messages_.map().on(kOvMapiInit, [this](platform::Message& m) { init(m); });
  messages_.map().on(kOvMapiSendMail, [this](platform::Message& m) { sendMail(m); });
  messages_.map().on(kOvMapiDone, [](platform::Message& m) { m.result = 0; });
  messages_.onCopyData([this](const platform::CopyData& data) { return document(data); });
  panelCheck_.setInterval(kPanelCheckMs);
  connect(&panelCheck_, &QTimer::timeout, this, &GoBetween::checkPanel);
}

platform::Status GoBetween::Register() {
  return platform::RegisterWindow(&messages_, QString::fromLatin1(kOvMapiClass),
                                  QStringLiteral("ovMAPI"));
}

void GoBetween::init(platform::Message& message) {
  if (message.wParam != 0) {
    panel_ = message.wParam;
    panelCheck_.start();
  }
  // Ready even without a mail client: a file is then left to the user (shown, its path on the
  // clipboard); only a mail without a file needs a client, and is refused without one.
  message.result = 0;
}

void GoBetween::sendMail(platform::Message& message) {
  if (panel_ == 0 || !mailhandoff::DefaultMailClient()) {
    message.result = 1;  // nobody to answer, or no client to open a mail in
    return;
  }
  QTimer::singleShot(0, this, [this] { handOver(QString(), kMapiSendDone); });
  message.result = 0;
}

intptr_t GoBetween::document(const platform::CopyData& data) {
  if (data.dwData != kOvMapiDocument) return 1;
  if (panel_ == 0 && data.wParam != 0) {
    panel_ = data.wParam;
    panelCheck_.start();
  }
  const auto& bytes = data.bytes;
  if (panel_ == 0 || bytes.empty() ||
      std::find(bytes.begin(), bytes.end(), uint8_t{0}) != bytes.end())
    return 1;
  const QString file = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size()));
  QTimer::singleShot(0, this, [this, file] { handOver(file, kMapiDocumentDone); });
  return 0;
}

void GoBetween::handOver(const QString& file, uint32_t replyCode) {
  const QString subject = file.isEmpty() ? QString() : mailhandoff::SubjectForFile(file);
  const mailhandoff::HandOffResult result =
      mailhandoff::HandOff(file, subject, mailhandoff::MailCopyFolder());
  // The copy is made (or not) before the answer: the panel may delete its file on it.
  reply(replyCode, result.ok);
  // A failure without a mail client the panel tells the user itself (the failure reply); a
  // file left to the user is said here.
  if (!result.note.isEmpty() && (result.ok || !result.noClient)) {
    lastNote_ = result.note;
    emit note(result.note);
  }
}

void GoBetween::reply(uint32_t code, bool ok) {
  const platform::RemoteWindow panel = platform::WindowFromHandleValue(panel_);
  if (panel.isNull()) return;
  platform::CopyData answer;
  answer.dwData = code;
  answer.wParam = platform::WindowHandleValue(&messages_);
  if (!ok) answer.bytes.push_back(1);
  platform::SendCopyData(panel, answer);
}

void GoBetween::checkPanel() {
  if (panel_ != 0 && platform::WindowFromHandleValue(panel_).isNull()) {
    panelCheck_.stop();
    emit panelGone();
  }
}

}  // namespace ovmapi
