/*
 * Plays the message stored at headerOffset in this program's file, in a black window of fixed
 * size. The event loop ends with exit code 0 when the message has played.
 */
#include "player/MessagePlayback.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>

#include <cstdio>

#include "player/vmPlayer.h"

namespace player {

int PlayAttachedMessage(const QString& path, uint32_t headerOffset) {
  VMPlayer player;
  // A non-zero result from opening, or later from preparing, returns 1 before the event loop
  // starts.
  const int read = player.OpenFile(path, true, static_cast<int>(headerOffset));
  if (read != 0) {
    std::fprintf(stderr, "The message in this program cannot be read (result %d).\n", read);
    return 1;
  }
  player.setWindowTitle(QFileInfo(path).fileName());
  QPalette palette = player.palette();
  palette.setColor(QPalette::Window, Qt::black);
  player.setPalette(palette);
  player.setAutoFillBackground(true);
  player.setFixedSize(player.ClassSize());
  player.show();

  // Set before playing starts, so the end of the message ends QApplication::exec with 0.
  player.OnPlayEnd = [](QObject*) { QCoreApplication::exit(0); };
  const int prepared = player.InitExePlayer();
  if (prepared != 0) {
    std::fprintf(stderr, "The message in this program cannot be played (result %d).\n", prepared);
    return 1;
  }
  player.update();
  player.Play();
  // Closing the window (the last one) also ends the run.
  return QApplication::exec();
}

}  // namespace player
