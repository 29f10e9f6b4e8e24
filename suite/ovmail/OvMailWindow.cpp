/*
 * The mail program's window: a list of what was handed out and a New mail button. Register makes
 * the window findable by the panel under the OvMail class, and copy-data messages from the panel
 * reach OnCopyData. OnCopyData maps the kind code to a subject, takes the path, and schedules
 * handOver on the event loop so the answer returns first. Each hand-over or blank compose adds a
 * line to the list, widening the window to fit, and any note from the hand-off shows in a
 * non-modal box.
 */
#include "ovmail/OvMailWindow.h"

#include <QFileInfo>
#include <algorithm>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "mailhandoff/MailCopies.h"
#include "mailhandoff/MailHandOff.h"
#include "mailprotocols/OvMailProtocol.h"
#include "platform/WindowRegistry.h"

namespace ovmail {

OvMailWindow::OvMailWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OvMail"));
  setWindowTitle(QStringLiteral("OvMail"));
  SentList = new QListWidget(this);
  SentList->setObjectName(QStringLiteral("SentList"));
  NewMail = new QPushButton(QStringLiteral("New mail"), this);
  NewMail->setObjectName(QStringLiteral("NewMail"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SentList);
  layout->addWidget(NewMail);
  resize(320, 200);
  connect(NewMail, &QPushButton::clicked, this, &OvMailWindow::NewMailClick);
  // Copy-data from the panel reaches OnCopyData, whose return value is the answer.
  messages_.onCopyData([this](const platform::CopyData& data) { return OnCopyData(data); });
}

platform::Status OvMailWindow::Register() {
  return platform::RegisterWindow(&messages_, QString::fromLatin1(mailprotocols::kOvMailClass),
                                  windowTitle(), this);
}

intptr_t OvMailWindow::OnCopyData(const platform::CopyData& data) {
  QString subject;
  // The code picks the subject; any other code is answered 0 and its bytes are not read.
  switch (data.dwData) {
    case mailprotocols::kOvMailVideo:
      subject = mailhandoff::kVideoSubject;
      break;
    case mailprotocols::kOvMailSound:
      subject = mailhandoff::kSoundSubject;
      break;
    case mailprotocols::kOvMailSnapshot:
      subject = mailhandoff::kSnapshotSubject;
      break;
    default:
      return 0;
  }
  // The path runs up to its terminating zero, which must be there.
  const auto& bytes = data.bytes;
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  // A path missing its zero, or an empty path, is refused with 0; "a.mp4" followed by a zero gives
  // a five-byte path read as UTF-8.
  if (zero == bytes.end() || zero == bytes.begin()) return 0;
  const QString file =
      QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), zero - bytes.begin());
  // Answered first: the panel waits for the answer, not for the mail client.
  QTimer::singleShot(0, this, [this, file, subject] { handOver(file, subject); });
  return 1;
}

void OvMailWindow::NewMailClick() {
  // An empty file and subject ask for a blank compose window; the result's how is listed.
  const mailhandoff::HandOffResult result =
      mailhandoff::HandOff(QString(), QString(), mailhandoff::MailCopyFolder());
  addLine(QStringLiteral("New mail: %1").arg(result.how));
  if (!result.note.isEmpty()) showNote(result.note);
}

void OvMailWindow::handOver(const QString& file, const QString& subject) {
  const mailhandoff::HandOffResult result =
      mailhandoff::HandOff(file, subject, mailhandoff::MailCopyFolder());
  addLine(QStringLiteral("%1 (%2): %3").arg(QFileInfo(file).fileName(), subject, result.how));
  if (!result.note.isEmpty()) showNote(result.note);
}

void OvMailWindow::addLine(const QString& line) {
  auto* item = new QListWidgetItem(line, SentList);
  item->setToolTip(line);
  // The window widens to show the whole line, as far as the screen has room (a fifth of it
  // stays free); a longer line scrolls and says itself in full as a tooltip.
  if (QLayout* own = layout()) own->activate();
  const int lineWidth = SentList->fontMetrics().horizontalAdvance(line) + kLinePadding;
  const int missing = lineWidth - SentList->viewport()->width();
  if (missing <= 0) return;
  const QScreen* where = screen();
  // A 400-pixel line plus 12 needs 412; with a 300-pixel viewport 112 are missing, so a 320-wide
  // window asks for 432. That is capped at four fifths of the screen (1536 on a 1920-wide screen),
  // and with no screen there is no cap. The window only grows.
  const int most = where ? where->availableGeometry().width() * 4 / 5 : width() + missing;
  const int wanted = std::min(width() + missing, most);
  if (wanted > width()) resize(wanted, height());
}

void OvMailWindow::showNote(const QString& text) {
  auto* note =
      new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  // The box deletes itself when closed and does not block, so further hand-overs and notes go on
  // while it is open.
  note->setAttribute(Qt::WA_DeleteOnClose);
  note->setModal(false);
  note->show();
}

}  // namespace ovmail
