#include "mailhandoff/MailHandOff.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include "mailhandoff/DocumentPortal.h"
#include "mailhandoff/MailClient.h"
#include "mailhandoff/MailCopies.h"
#include "platform/Files.h"
#include "platform/StringTable.h"

namespace mailhandoff {
namespace {

constexpr int kIdsMailSetupError = 95;  // "MAPI Error! Please setup your mail Client ..."
constexpr int kFileManagerTimeoutMs = 5000;

bool start(const QStringList& command) {
  return !command.isEmpty() && platform::StartProgram(command.front(), command.mid(1)) > 31;
}

// Shows the file selected in the desktop's file manager; else opens its folder.
QString showInFileManager(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), bus);
    manager.setTimeout(kFileManagerTimeoutMs);
    const QDBusMessage reply =
        manager.call(QStringLiteral("ShowItems"), QStringList{EncodedFileUrl(path)}, QString());
    if (reply.type() == QDBusMessage::ReplyMessage)
      return QStringLiteral("shown in the file manager");
  }
  if (start({QStringLiteral("xdg-open"), QFileInfo(path).absolutePath()}))
    return QStringLiteral("its folder opened");
  return QStringLiteral("not shown");
}

}  // namespace

QString SubjectForFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QStringLiteral("exe")) return kVideoSubject;
  if (suffix == QStringLiteral("wav")) return kSoundSubject;
  if (suffix == QStringLiteral("bmp") || suffix == QStringLiteral("jpg") ||
      suffix == QStringLiteral("jpeg"))
    return kSnapshotSubject;
  return {};
}

QString PlayLineForFile(const QString& name) {
  const QString fileName = QFileInfo(name).fileName();
  if (SubjectForFile(fileName) != kVideoSubject) return {};
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._+-]+$"));
  if (plain.match(fileName).hasMatch() && !fileName.startsWith(u'-'))
    return QStringLiteral("To play the attached video message, save it and run: sh %1")
        .arg(fileName);
  return QStringLiteral(
      "To play the attached video message, save it and run it with the command sh followed by "
      "its file name.");
}

namespace {

// Leaves the copy to the user: shown in the file manager, its path on the clipboard. Says how.
QString leaveToUser(const QString& copy) {
  const QString shown = showInFileManager(copy);
  if (auto* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr) clipboard->setText(copy);
  return QStringLiteral("file %1, path on the clipboard").arg(shown);
}

// The copy of `file` in `copyFolder` for `result`; false (with the reason in `result`) when
// the file is gone or no copy can be made.
bool copyFor(const QString& file, const QString& copyFolder, HandOffResult& result) {
  const QFileInfo info(file);
  if (!info.isAbsolute() || !info.isFile()) {
    result.how = QStringLiteral("no such file");
    result.note = QStringLiteral("The file to send is not there any more: %1").arg(file);
    return false;
  }
  const std::optional<QString> copy = MakeMailCopy(file, copyFolder);
  if (!copy) {
    result.how = QStringLiteral("no copy made");
    result.note =
        QStringLiteral("Unable to keep a copy of %1 in %2 for the mail.").arg(file, copyFolder);
    return false;
  }
  result.copy = *copy;
  return true;
}

}  // namespace

HandOffResult HandOff(const QString& file, const QString& subject, const QString& copyFolder) {
  HandOffResult result;
  const std::optional<MailClient> client = DefaultMailClient();
  if (!client) {
    result.noClient = true;
    // Nothing to start; a file is still left where the user can attach it to a mail (in a
    // web mail, say), as for a client that cannot take one.
    if (file.isEmpty()) {
      result.how = QStringLiteral("no mail program set up");
      result.note = platform::LoadStr(kIdsMailSetupError);
      return result;
    }
    if (!copyFor(file, copyFolder, result)) return result;
    result.ok = true;
    result.how = QStringLiteral("no mail program set up, %1").arg(leaveToUser(result.copy));
    result.note =
        QStringLiteral(
            "No mail program is set up on this desktop. Attach this file to a mail yourself "
            "(its path is on the clipboard, and the file manager shows it):\n%1")
            .arg(result.copy);
    return result;
  }
  result.clientName = client->name;
  if (!file.isEmpty() && !copyFor(file, copyFolder, result)) return result;

  bool attaches = !result.copy.isEmpty() && client->family != ClientFamily::Other;
  // A sandboxed client reads the copy where the document portal lends it; without the portal
  // the copy is left to the user as for a client that cannot take one.
  QString attached = result.copy;
  QString notLent;
  if (attaches && !client->sandboxApp.isEmpty()) {
    const std::optional<QString> lent = LendToSandbox(result.copy, client->sandboxApp, &notLent);
    attaches = lent.has_value();
    if (lent) attached = *lent;
  }
  // A video message says how to play it; a file sent as something else says nothing.
  const QString body = subject == kVideoSubject ? PlayLineForFile(result.copy) : QString();
  result.command = ComposeCommand(*client, subject, attaches ? attached : QString(), body);
  result.ok = start(result.command);
  if (!result.ok) {
    result.how = QStringLiteral("%1 did not start").arg(client->name);
    result.note = QStringLiteral("Unable to start the mail program %1.").arg(client->name);
    return result;
  }
  if (result.copy.isEmpty()) {
    result.how = QStringLiteral("new mail in %1").arg(client->name);
  } else if (attaches) {
    result.how = QStringLiteral("attached in %1").arg(client->name);
  } else if (!notLent.isEmpty()) {
    result.how = QStringLiteral("new mail in %1, %2").arg(client->name, leaveToUser(result.copy));
    result.note =
        QStringLiteral(
            "%1 runs in a sandbox, and the file could not be passed into it (%2). A new mail is "
            "open in it: attach this file to it yourself (its path is on the clipboard, and the "
            "file manager shows it):\n%3")
            .arg(client->name, notLent, result.copy);
  } else {
    result.how = QStringLiteral("new mail in %1, %2").arg(client->name, leaveToUser(result.copy));
    result.note =
        QStringLiteral(
            "%1 cannot take a file from another program. A new mail is open in it: attach this "
            "file "
            "to it yourself (its path is on the clipboard, and the file manager shows it):\n%2")
            .arg(client->name, result.copy);
  }
  return result;
}

}  // namespace mailhandoff
