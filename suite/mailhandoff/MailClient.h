// The desktop's mail client, as the mailto handler names it, and the command lines that open
// its compose window with a subject and, for the clients known to take one, a file attached.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mailhandoff {

// Clients whose command line can attach a file, each in its own way; Other cannot.
enum class ClientFamily { Thunderbird, Claws, KMail, Evolution, Other };

struct MailClient {
  QString id;           // its desktop entry id
  QString name;         // its display name (the entry's Name, else the id)
  QStringList command;  // program and fixed arguments from its Exec
  ClientFamily family = ClientFamily::Other;
  QString sandboxApp;  // the app id when it runs sandboxed (a Flatpak): files go through the
                       // document portal
};

// The mailto handler's desktop entry id, asked of `xdg-mime query default` at each call;
// empty when there is none or the tool is missing.
QString DefaultMailtoHandlerId();

// The client behind the mailto handler: its entry found and its Exec split. Empty when there
// is no handler, its entry is missing or its Exec cannot be split.
std::optional<MailClient> DefaultMailClient();

// The family from the entry id or the program's file name (any case, vendor prefixes allowed:
// "org.mozilla.Thunderbird.desktop", "/usr/bin/claws-mail").
ClientFamily FamilyOf(const QString& id, const QString& program);

// A file URL with every byte but letters, digits, '-', '.', '_', '~' and '/' percent-encoded
// (so also ' and , and spaces), from the UTF-8 of an absolute path.
QString EncodedFileUrl(const QString& absolutePath);

// "mailto:?subject=...&body=..." with each percent-encoded, either left out when empty; plain
// "mailto:" without both.
QString MailtoUri(const QString& subject, const QString& body = {});

// The command that opens the client's compose window with `subject` and the mail's text `body`
// (either may be empty) and, when `attachment` is not empty and the family can take one, that
// absolute path attached (as each client reads it: Evolution's attach= value holds the file URL
// encoded once more). For Other, and without an attachment, the client's Exec with a mailto
// URI. A body holding a single quote is left out for Thunderbird, whose fields end at one.
QStringList ComposeCommand(const MailClient& client, const QString& subject,
                           const QString& attachment, const QString& body = {});

}  // namespace mailhandoff
