// The desktop's description of an installed program (a ".desktop" file): where to find it by
// its id in the XDG data folders, and how to turn its Exec line into a program and arguments
// without a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mailhandoff {

struct DesktopEntry {
  QString id;         // "thunderbird.desktop"
  QString path;       // the file it was read from
  QString name;       // Name=, unlocalised
  QString localName;  // Name in the user's language (Name[ll_CC], Name[ll]), else Name
  QString icon;       // Icon=
  QString exec;       // Exec=, with the general string escapes (\s \n \t \r \\) undone
  QString flatpak;    // X-Flatpak=: the app id of a Flatpak program
};

// The app id of the sandboxed program behind an entry whose Exec forwards files into its sandbox
// (the "@@u"/"@@" markers of a Flatpak export): X-Flatpak, else the word before the first marker
// ("flatpak run ... org.x.App @@u %U @@"). Empty for an entry without markers.
QString SandboxAppId(const DesktopEntry& entry);

// What the field codes of an Exec line that stand for the entry itself become.
struct ExecFields {
  QString name;      // %c: the entry's name in the user's language
  QString icon;      // %i: "--icon" and this, when not empty
  QString location;  // %k: the entry's file
};

// The fields of an entry.
ExecFields FieldsOf(const DesktopEntry& entry);

// The folders searched for desktop entries, in order: $XDG_DATA_HOME/applications (default
// ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList ApplicationFolders();

// Reads the [Desktop Entry] group of the file; empty when it has none or no Exec. `locale` picks
// the localised Name ("de_DE" reads Name[de_DE], else Name[de]); by default the user's.
std::optional<DesktopEntry> ReadDesktopEntry(const QString& path, const QString& id,
                                             const QString& locale = {});

// The entry with this id from the first folder that has it ("a-b.desktop" is also looked for
// as "a/b.desktop"). Ids with a folder part or ".." are refused.
std::optional<DesktopEntry> FindDesktopEntry(const QString& id);

// Splits an Exec value into the program and its arguments by the desktop-entry quoting rules
// (words apart by spaces; double quotes around a word, inside them \" \` \$ \\ stand for the
// character). Field codes: %c becomes `fields.name` (a word of its own stays one argument, even
// when the name has spaces or is empty), %k `fields.location`, a word "%i" the two arguments
// "--icon" and `fields.icon` (nothing without an icon); the codes for files and URLs
// (%f %F %u %U), whose arguments the caller appends, and the deprecated ones are dropped, and a
// word left with nothing else goes. "%%" is made "%", the sandbox markers "@@" and "@@u" are
// dropped. The text a code brings in is taken as it is, never split or expanded again. Empty
// when a quote is left open or no program remains.
std::optional<QStringList> SplitExec(const QString& exec, const ExecFields& fields = {});

}  // namespace mailhandoff
