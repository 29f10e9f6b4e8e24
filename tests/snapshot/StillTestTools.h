// Helpers of the snapshot tests: files, other people's command-line tools and picture
// comparison.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <sys/resource.h>

namespace stilltest {

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);

// Runs a command-line tool; empty when it succeeded, else what went wrong.
QString RunTool(const QString& program, const QStringList& arguments);

// The picture of a JPEG file as djpeg decodes it (null when it cannot).
QImage DecodeWithDjpeg(const QString& jpegPath, const QString& scratchFolder);

// Peak signal-to-noise ratio of two pictures of the same size over red, green and blue, in dB
// (99 for identical pictures).
double Psnr(const QImage& a, const QImage& b);

// Lets no file of this process grow past `bytes` while it lives: writes beyond fail, as on a
// full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace stilltest
