// The desktop's description of an installed program (a ".desktop" file): where to find it by
// its id in the XDG data folders, and how to turn its Exec line into a program and arguments
// without a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mailhandoff {

struct DesktopEntry {
  QString id;    // "thunderbird.desktop"
  QString path;  // the file it was read from
  QString name;  // Name=, unlocalised
  QString exec;  // Exec=, with the general string escapes (\s \n \t \r \\) undone
};

// The folders searched for desktop entries, in order: $XDG_DATA_HOME/applications (default
// ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList ApplicationFolders();

// Reads the [Desktop Entry] group of the file; empty when it has none or no Exec.
std::optional<DesktopEntry> ReadDesktopEntry(const QString& path, const QString& id);

// The entry with this id from the first folder that has it ("a-b.desktop" is also looked for
// as "a/b.desktop"). Ids with a folder part or ".." are refused.
std::optional<DesktopEntry> FindDesktopEntry(const QString& id);

// Splits an Exec value into the program and its arguments by the desktop-entry quoting rules
// (words apart by spaces; double quotes around a word, inside them \" \` \$ \\ stand for the
// character), with the field codes (%f %F %u %U %i %c %k and the deprecated ones) dropped,
// "%%" made "%", and the sandbox markers "@@" and "@@u" dropped. Empty when a quote is left
// open or nothing remains.
std::optional<QStringList> SplitExec(const QString& exec);

}  // namespace mailhandoff
