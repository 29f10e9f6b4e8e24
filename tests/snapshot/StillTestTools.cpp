/*
 * Shared helpers for the snapshot tests. They read and write whole files, run an outside tool and
 * return its error text, and decode a JPEG through djpeg into a PPM in a scratch folder. They also
 * compute a PSNR over red, green and blue, and lower the process's file-size limit for one scope.
 * While the limit is lowered, SIGXFSZ is ignored, so an oversized write fails instead of ending
 * the process.
 */
#include "StillTestTools.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <csignal>

#include "support/ToolRun.h"

namespace stilltest {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString RunTool(const QString& program, const QStringList& arguments) {
  const corvana::test::ToolRun run = corvana::test::runTool(program, arguments);
  if (run.ok()) return {};
  return program + QStringLiteral(": ") + run.errText();
}

QImage DecodeWithDjpeg(const QString& jpegPath, const QString& scratchFolder) {
  const QString decoded = QDir(scratchFolder).filePath(QStringLiteral("djpeg-out.ppm"));
  QFile::remove(decoded);
  if (!RunTool(QStringLiteral("djpeg"), {"-pnm", "-outfile", decoded, jpegPath}).isEmpty())
    return {};
  return QImage(decoded);
}

double Psnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  double squares = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
        squares += double(d) * d;
    }
  const double mse = squares / (3.0 * a.width() * a.height());
  // An mse of 0 would make the logarithm infinite, so identical pictures give 99. For example, mse
  // 1 gives 10·log10(65025) ≈ 48.1 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // The signal is ignored before the limit is lowered; the destructor restores the limit first,
  // then the handler.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &old_);
  rlimit limit = old_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace stilltest
