// The start routine's reading of the command line: whether to show the splash and which file,
// if any, to open or hand over.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct StartArguments {
  bool showSplash = true;
  // Set when "/V" or "/A" was given; empty text when the option was the last argument.
  std::optional<QString> file;
};

// `arguments` holds argument 0 (the program path) first. Comparisons are exact and
// case-sensitive: "/n" counts only in position 1; the first "/V" or "/A" wins.
StartArguments ParseStartArguments(const QStringList& arguments);

}  // namespace app
