/*
 * Loads a named cursor picture from the program folder and reads its hot spot from the PNG's text
 * keys. It falls back to a built-in Qt shape when the name is empty, holds a path separator, or
 * its file cannot be loaded.
 */
#include "platform/CursorResource.h"

#include <QImage>
#include <QPixmap>

#include "platform/Files.h"

namespace platform {
namespace {

Qt::CursorShape fallbackShape(const QString& name) {
  if (name.compare(QLatin1String("MYHAND"), Qt::CaseInsensitive) == 0)
    return Qt::PointingHandCursor;
  if (name.compare(QLatin1String("MYDRAG"), Qt::CaseInsensitive) == 0) return Qt::ClosedHandCursor;
  return Qt::ArrowCursor;
}

// The hot spot coordinate stored under `key`, or -1 (the centre) when absent, not a number or
// outside the picture.
int hotSpot(const QImage& picture, const QString& key, int limit) {
  bool ok = false;
  const int value = picture.text(key).trimmed().toInt(&ok);
  // A value equal to the limit counts as outside, so 32 on a 32-pixel-wide picture gives -1.
  return ok && value >= 0 && value < limit ? value : -1;
}

}  // namespace

QString CursorResourcePath(const QString& programFolder, const QString& name) {
  return ResolveCaseInsensitive(programFolder,
                                QStringLiteral("Cursors/") + name + QStringLiteral(".png"));
}

QCursor LoadCursorResource(const QString& programFolder, const QString& name) {
  QImage picture;
  // A name with a separator is refused before any file is opened, so it cannot point outside the
  // Cursors folder.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
      !picture.load(CursorResourcePath(programFolder, name), "PNG") || picture.isNull()) {
    return QCursor(fallbackShape(name));
  }
  const int x = hotSpot(picture, QStringLiteral("HotSpotX"), picture.width());
  const int y = hotSpot(picture, QStringLiteral("HotSpotY"), picture.height());
  return QCursor(QPixmap::fromImage(picture), x, y);
}

}  // namespace platform
