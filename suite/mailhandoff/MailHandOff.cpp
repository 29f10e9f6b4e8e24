#include "mailhandoff/MailHandOff.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QGuiApplication>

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

HandOffResult HandOff(const QString& file, const QString& subject, const QString& copyFolder) {
  HandOffResult result;
  const std::optional<MailClient> client = DefaultMailClient();
  if (!client) {
    result.noClient = true;
    result.how = QStringLiteral("no mail program set up");
    result.note = platform::LoadStr(kIdsMailSetupError);
    return result;
  }
  result.clientName = client->name;

  if (!file.isEmpty()) {
    const QFileInfo info(file);
    if (!info.isAbsolute() || !info.isFile()) {
      result.how = QStringLiteral("no such file");
      result.note = QStringLiteral("The file to send is not there any more: %1").arg(file);
      return result;
    }
    const std::optional<QString> copy = MakeMailCopy(file, copyFolder);
    if (!copy) {
      result.how = QStringLiteral("no copy made");
      result.note =
          QStringLiteral("Unable to keep a copy of %1 in %2 for the mail.").arg(file, copyFolder);
      return result;
    }
    result.copy = *copy;
  }

  const bool attaches = !result.copy.isEmpty() && client->family != ClientFamily::Other;
  result.command = ComposeCommand(*client, subject, attaches ? result.copy : QString());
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
  } else {
    const QString shown = showInFileManager(result.copy);
    if (auto* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
      clipboard->setText(result.copy);
    result.how =
        QStringLiteral("new mail in %1, file %2, path on the clipboard").arg(client->name, shown);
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
