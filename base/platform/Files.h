// File operations the panel relies on: deleting by wildcard pattern,
// unique temporary names, resolving names that were matched without regard to case, copying
// over an existing file, and starting another program without a shell.
#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "platform/Status.h"

namespace platform {

// True when `name` matches the wildcard `pattern`: '*' any run of characters, '?' exactly one,
// letters without regard to case, and a pattern ending in ".*" also matches the name without
// that extension ("ovAudio.*" matches "ovAudio").
bool WildcardMatch(QStringView pattern, QStringView name);

// Deletes every file whose name matches the pattern's last part, in the folder the pattern
// names ("/tmp/x*.bmp") or in the current directory ("*.tmp"). True when at least one entry
// matched; a file that cannot be deleted, and a matching folder, are left as they are.
bool DeleteMatchingFiles(const QString& pattern);

// Creates an empty new file in `folder` named from the first three characters of `prefix`, a
// hexadecimal number of one to four digits (1..FFFF, upper case) and ".tmp", and returns its
// full path. Empty when no name could be made (folder missing or not writable, every number
// taken, or a prefix containing '/'). The search starts at `firstNumber` when given (tests),
// otherwise at a random number.
std::optional<QString> CreateTempFileName(const QString& folder, const QString& prefix,
                                          std::optional<uint16_t> firstNumber = std::nullopt);

// Creates an empty new file in `folder` named like a temporary name of `prefix` but with
// `extension` (".bmp") in place of ".tmp", and returns its full path. The name with its
// extension is created exclusively, so an older file of that name is never written over; the
// temporary names used to find the number are removed again. Empty when no name could be had
// (folder missing or not writable, or every name tried is taken).
std::optional<QString> CreateUniqueFile(const QString& folder, const QString& prefix,
                                        const QString& extension,
                                        std::optional<uint16_t> firstNumber = std::nullopt);

// `relativePath` below `folder` with each part that does not exist as written replaced by an
// existing entry of the same name in another case ("ctrlBmp/Knob.bmp" finds "CtrlBmp/knob.BMP").
// Both '/' and '\' separate parts of `relativePath`. Parts with no match at all are kept as
// written, so the result names where the file would be created.
QString ResolveCaseInsensitive(const QString& folder, const QString& relativePath);

// Copies `source` over `target` (replacing an existing target): written beside the target and
// renamed over it when complete, so the target is complete or untouched and no partial file is
// left. The target gets the source's permissions, plus the execute bits wherever it may be read
// when its name ends in ".exe" (case ignored), set before the rename. A source and target naming
// the same file is refused.
Status CopyFileOverwrite(const QString& source, const QString& target);

// The permissions with read-matching execute bits added (u+x where u+r, and so on).
QFileDevice::Permissions WithExecute(QFileDevice::Permissions permissions);

// Results of StartProgram: anything below 32 is a failure and says why.
inline constexpr unsigned kStartOutOfResources = 0;
inline constexpr unsigned kStartFileNotFound = 2;
inline constexpr unsigned kStartPathNotFound = 3;
inline constexpr unsigned kStartBadFormat = 11;
inline constexpr unsigned kStartStarted = 33;

// Starts `program` with `arguments`, detached, without a shell: the path and every argument
// reach the program exactly as given. A program without '/' is looked up in PATH. Returns
// kStartStarted (above 31) when it started, else one of the failure codes.
unsigned StartProgram(const QString& program, const QStringList& arguments = {},
                      const QString& workingDirectory = {});

}  // namespace platform
