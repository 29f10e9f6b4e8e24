/*
 * Reads CORVANA_KILL_AT once, splits it at colons into a place, a file name and a piece number,
 * and ends the process when a hook's arguments match. afterPiece and midPiece compare all three
 * parts; at compares only the place.
 */
#include "workfiles/KillPoint.h"

#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <unistd.h>

namespace workfiles {

namespace {

struct Armed {
  bool any = false;
  QString where;  // "after", "mid", or a step
  QString name;
  uint64_t piece = 0;
};

const Armed& armed() {
  // The function-local static is built once, on first use, so later changes to the environment are
  // not seen.
  static const Armed a = [] {
    Armed result;
    const QString text = qEnvironmentVariable("CORVANA_KILL_AT");
    if (text.isEmpty()) return result;
    const QStringList parts = text.split(u':');
    result.any = true;
    result.where = parts.value(0);
    result.name = parts.value(1);
    // A missing or non-numeric third part gives piece 0.
    result.piece = parts.value(2).toULongLong();
    return result;
  }();
  return a;
}

// SIGKILL cannot be caught, so no destructor, flush or handler runs; _exit is reached only if kill
// returns.
[[noreturn]] void die() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);
}

bool matches(const char* where, const QString& path, uint64_t piece) {
  const Armed& a = armed();
  // Only the file name is compared, so a match holds in any folder.
  return a.where == QLatin1String(where) && a.piece == piece &&
         QFileInfo(path).fileName() == a.name;
}

}  // namespace

void KillPoint::afterPiece(const QString& path, uint64_t piece) {
  if (armed().any && matches("after", path, piece)) die();
}

void KillPoint::midPiece(const QString& path, uint64_t piece, int fd, int64_t offset,
                         const void* data, std::size_t length) {
  if (!armed().any || !matches("mid", path, piece)) return;
  // Half is rounded down: a 1001-byte piece leaves 500 bytes written.
  if (::pwrite(fd, data, length / 2, offset) < 0) die();
  die();
}

void KillPoint::at(const char* step) {
  if (armed().any && armed().where == QLatin1String(step)) die();
}

}  // namespace workfiles
