/*
 * Reads the splash choice from argument 1 and the file from the word after the first "/V" or "/A".
 */
#include "app/CommandLine.h"

namespace app {

StartArguments ParseStartArguments(const QStringList& arguments) {
  StartArguments result;
  result.showSplash = !(arguments.size() > 1 && arguments[1] == QLatin1String("/n"));
  // Scanning starts at argument 0, so even that can match.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("/V") || arguments[i] == QLatin1String("/A")) {
      result.file = i + 1 < arguments.size() ? arguments[i + 1] : QString();
      break;
    }
  }
  return result;
}

}  // namespace app
