/*
 * Runs the export command. parse fills an ExportSettings and the input and output names from the
 * arguments. RunExport then refuses an unusable input or an output that is the input, and calls
 * VideoExporter with a progress callback that draws a text bar on `out`. On success the written
 * name goes to `out`, after a notice on `err` when the file came out above --max-size. Exceeding
 * the size limit does not change the exit code.
 */
#include "ExportCommand.h"

#include "CommandFiles.h"
#include "CommandOptions.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <string>

#include "ovexport/ExportSettings.h"
#include "ovexport/VideoExporter.h"

namespace vmsg {
namespace {

constexpr const char* kExportUsage =
    "usage: vmsg export IN -o OUT.mp4|OUT.webm [--quality Q] [--max-size MB]\n"
    "       (IN a message, an AVI or a WAV; Q 1..100, default 70; a WAV gives sound only)\n";
constexpr int kBarWidth = 40;  // characters

int usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "vmsg: %s\n%s", problem.c_str(), kExportUsage);
  return 2;
}

// Reads "export IN -o OUT [--quality Q] [--max-size MB]"; false with a problem text.
bool parse(const QStringList& arguments, QString& in, QString& out,
           ovexport::ExportSettings& settings, std::string& problem) {
  // Settings fields change only for the options given; the rest keep ExportSettings' own values.
  CommandOptions options({{"-o"}, {"--quality"}, {"--max-size"}});
  if (!options.parse(arguments)) {
    const std::string typed = options.problemOption().toStdString();
    problem = options.problem() == CommandOptions::Problem::MissingValue
                  ? typed + " wants a value"
                  : "unknown option '" + typed + "'";
    return false;
  }
  const QStringList plain = options.plain();
  if (plain.size() > 1) {
    problem = "unexpected argument '" + plain[1].toStdString() + "'";
    return false;
  }
  if (options.isSet("--quality")) {
    const QString value = options.value("--quality");
    bool ok = false;
    settings.quality = value.toInt(&ok);
    if (!ok || settings.quality < 1 || settings.quality > 100) {
      problem = "--quality wants 1..100, got '" + value.toStdString() + "'";
      return false;
    }
  }
  if (options.isSet("--max-size")) {
    const QString value = options.value("--max-size");
    bool ok = false;
    const double megabytes = value.toDouble(&ok);
    // Any number above 0 and up to 100000 is taken, fractions included.
    if (!ok || megabytes <= 0 || megabytes > 100000) {
      problem = "--max-size wants megabytes above 0, got '" + value.toStdString() + "'";
      return false;
    }
    // Decimal megabytes: 2.5 gives 2,500,000 bytes.
    settings.maxBytes = int64_t(megabytes * 1000 * 1000);
  }
  in = plain.value(0);
  out = options.value("-o");
  if (in.isEmpty()) {
    problem = "missing input file";
  } else if (out.isEmpty()) {
    problem = "missing -o OUT";
  } else if (auto container = ovexport::ContainerForName(out)) {
    settings.container = *container;
  } else {
    problem = "-o wants a name ending in .mp4 or .webm";
  }
  return problem.empty();
}

}  // namespace

int RunExport(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  QString in, target;
  ovexport::ExportSettings settings;
  std::string problem;
  if (!parse(arguments, in, target, settings, problem)) return usage(err, problem);
  QString fileProblem = InputProblem(in);
  // Chosen before fileProblem is reused, so the message names the input when it is at fault and
  // the output otherwise.
  const QString& file = fileProblem.isEmpty() ? target : in;
  if (fileProblem.isEmpty()) fileProblem = OutputProblem(target, {in});
  if (!fileProblem.isEmpty()) {
    std::fprintf(err, "vmsg: %s: %s\n", qPrintable(file), qPrintable(fileProblem));
    return 1;
  }
  // -1 means nothing has been drawn yet; it also decides below whether the bar needs a closing
  // newline.
  int shown = -1;
  ovexport::ExportCallbacks callbacks;
  callbacks.progress = [&](double done) {
    const int filled = int(done * kBarWidth + 0.5);
    // Redraws only when the number of filled cells changes. For example, done 0.50 and 0.51 both
    // fill 20 of 40 cells, so the second call draws nothing.
    if (filled == shown) return;
    shown = filled;
    std::fprintf(out, "\rexport [%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), '.').c_str(), int(done * 100 + 0.5));
    std::fflush(out);
  };
  const platform::Status status =
      ovexport::VideoExporter().exportFile(in, target, settings, callbacks);
  // The bar is closed before any error text, so that text starts on a fresh line.
  if (shown >= 0) std::fputc('\n', out);
  if (!status) {
    std::fprintf(err, "vmsg: cannot export %s: %s\n", qPrintable(in), qPrintable(status.error()));
    return 1;
  }
  const qint64 size = QFileInfo(target).size();
  // Only a warning: the export still succeeds with exit 0.
  if (settings.maxBytes > 0 && size > settings.maxBytes)
    std::fprintf(err, "vmsg: %s came out at %.1f MB, above the %.1f MB asked for\n",
                 qPrintable(target), double(size) / 1e6, double(settings.maxBytes) / 1e6);
  std::fprintf(out, "%s\n", qPrintable(target));
  return 0;
}

}  // namespace vmsg
