/*
 * Finds the desktop's default mail client and builds commands that open its composer with a
 * subject, body and attachment. DefaultMailClient asks xdg-mime for the mailto handler's id, reads
 * and splits its desktop entry, and records the family and any sandbox app id. ComposeCommand then
 * appends arguments in the form each family takes, using the percent-encoding helpers for file
 * URLs and mailto URIs.
 */
#include "mailhandoff/MailClient.h"

#include <QFileInfo>
#include <QProcess>

#include "mailhandoff/DesktopEntry.h"

namespace mailhandoff {
namespace {

constexpr int kQueryTimeoutMs = 10000;

QString percentEncode(const QByteArray& bytes, const QByteArray& keep) {
  QString out;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Unreserved characters and those in keep stay; every other UTF-8 byte becomes %XX in
    // upper-case hex: "a b" gives "a%20b", and "é" gives "%C3%A9".
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~' ||
                       keep.contains(static_cast<char>(b));
    if (plain) {
      out += QChar(b);
    } else {
      out += u'%';
      out += QChar(kHex[b >> 4]);
      out += QChar(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace

QString DefaultMailtoHandlerId() {
  QProcess query;
  query.setProgram(QStringLiteral("xdg-mime"));
  query.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("x-scheme-handler/mailto")});
  // Input comes from the null device, so the query cannot wait on stdin.
  query.setStandardInputFile(QProcess::nullDevice());
  query.start();
  if (!query.waitForStarted(kQueryTimeoutMs)) return {};
  if (!query.waitForFinished(kQueryTimeoutMs)) {
    // A query that does not finish is killed and reaped before giving up.
    query.kill();
    query.waitForFinished(kQueryTimeoutMs);
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  const QString first =
      QString::fromUtf8(query.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
  // Only the first id of the first line is taken, cut at the first ';'.
  return first.section(u';', 0, 0).trimmed();
}

std::optional<MailClient> DefaultMailClient() {
  const QString id = DefaultMailtoHandlerId();
  if (id.isEmpty()) return std::nullopt;
  const std::optional<DesktopEntry> entry = FindDesktopEntry(id);
  if (!entry) return std::nullopt;
  const ExecFields fields = FieldsOf(*entry);
  const std::optional<QStringList> command = SplitExec(entry->exec, fields);
  if (!command) return std::nullopt;
  MailClient client;
  client.id = id;
  client.name = fields.name;
  client.command = *command;
  client.family = FamilyOf(id, command->front());
  client.sandboxApp = SandboxAppId(*entry);
  return client;
}

ClientFamily FamilyOf(const QString& id, const QString& program) {
  const QString entry = id.toLower();
  const QString file = QFileInfo(program).fileName().toLower();
  auto either = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const QString n = QString::fromLatin1(name);
      // The entry id may merely contain the name, as "org.mozilla.Thunderbird.desktop" does; the
      // program's file name must match it exactly.
      if (entry.contains(n) || file == n) return true;
    }
    return false;
  };
  if (either({"thunderbird", "icedove", "betterbird"})) return ClientFamily::Thunderbird;
  if (either({"claws-mail"})) return ClientFamily::Claws;
  if (either({"kmail"})) return ClientFamily::KMail;
  if (either({"evolution"})) return ClientFamily::Evolution;
  return ClientFamily::Other;
}

QString EncodedFileUrl(const QString& absolutePath) {
  return QStringLiteral("file://") + percentEncode(absolutePath.toUtf8(), "/");
}

QString MailtoUri(const QString& subject, const QString& body) {
  QStringList fields;
  if (!subject.isEmpty())
    fields << QStringLiteral("subject=") + percentEncode(subject.toUtf8(), {});
  if (!body.isEmpty()) fields << QStringLiteral("body=") + percentEncode(body.toUtf8(), {});
  // With neither a subject nor a body the URI is just "mailto:".
  if (fields.isEmpty()) return QStringLiteral("mailto:");
  return QStringLiteral("mailto:?") + fields.join(u'&');
}

QStringList ComposeCommand(const MailClient& client, const QString& subject,
                           const QString& attachment, const QString& body) {
  QStringList command = client.command;
  const bool attach = !attachment.isEmpty();
  switch (client.family) {
    case ClientFamily::Thunderbird: {
      QStringList fields;
      // Thunderbird takes one comma-joined argument of key='value' pairs; a body holding a single
      // quote is left out.
      if (attach) fields << QStringLiteral("attachment='%1'").arg(EncodedFileUrl(attachment));
      if (!subject.isEmpty()) fields << QStringLiteral("subject='%1'").arg(subject);
      if (!body.isEmpty() && !body.contains(u'\'')) fields << QStringLiteral("body='%1'").arg(body);
      command << QStringLiteral("-compose");
      if (!fields.isEmpty()) command << fields.join(u',');
      return command;
    }
    case ClientFamily::Claws:
      // Claws receives the attachment as a plain path, not as a URL.
      command << QStringLiteral("--compose") << MailtoUri(subject, body);
      if (attach) command << QStringLiteral("--attach") << attachment;
      return command;
    case ClientFamily::KMail:
      if (!subject.isEmpty()) command << QStringLiteral("--subject") << subject;
      if (!body.isEmpty()) command << QStringLiteral("--body") << body;
      if (attach) command << QStringLiteral("--attach") << EncodedFileUrl(attachment);
      // With nothing to set, a mailto URI is the only argument added.
      if (subject.isEmpty() && body.isEmpty() && !attach) command << MailtoUri(subject);
      return command;
    case ClientFamily::Evolution: {
      // Evolution decodes each value of the URI once and then reads the attachment as a file
      // URL, which decodes it again: the URL is encoded twice (its '%' made "%25"), so a path
      // with "%41" or '#' (which cuts a file URL) gives back the very file.
      QString uri = MailtoUri(subject, body);
      if (attach)
        uri += (uri.contains(u'?') ? QStringLiteral("&attach=") : QStringLiteral("?attach=")) +
               percentEncode(EncodedFileUrl(attachment).toUtf8(), "/:");
      command << uri;
      return command;
    }
    case ClientFamily::Other:
      command << MailtoUri(subject, body);
      return command;
  }
  // Reached only for a family value outside the cases above; the client's command is returned
  // unchanged.
  return command;
}

}  // namespace mailhandoff
