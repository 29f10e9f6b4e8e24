/*
 * Runs "vmsg recover": after checking the options, the single folder argument and -o, it builds a
 * RecoverRequest with the output, the player stub and a folder for files that cannot be rebuilt.
 * It then asks FindUnsaved whether the folder holds an unsaved recording and calls Recover to
 * rebuild it. Failures print the reason and, when files were moved aside, where they went; success
 * prints what the output holds.
 */
#include "RecoverCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "CommandOptions.h"
#include "platform/ProgramFolder.h"
#include "workfiles/Recovery.h"

namespace vmsg {

namespace {

// Exit code 2 marks bad usage, as against 1 for a failure while recovering.
int usage(std::FILE* err, const QString& problem) {
  std::fprintf(err,
               "vmsg recover: %s\nusage: vmsg recover FOLDER [--stub S] [--keep DIR] "
               "-o OUT.exe|OUT.avi|OUT.wav\n",
               qPrintable(problem));
  return 2;
}

// Milliseconds shown as seconds with one decimal: 1234 becomes "1.2".
QString seconds(int64_t ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); }

}  // namespace

int RunRecover(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  CommandOptions given({{"-o"}, {"--stub"}, {"--keep"}});
  if (!given.parse(arguments)) {
    return usage(err, given.problem() == CommandOptions::Problem::MissingValue
                          ? QStringLiteral("%1 needs a value").arg(given.problemOption())
                          : QStringLiteral("bad option %1").arg(given.problemOption()));
  }
  const QStringList plain = given.plain();
  // Exactly one plain word, the working folder, is needed; none or two are usage errors.
  if (plain.size() != 1) return usage(err, QStringLiteral("one working folder is needed"));
  if (!given.isSet("-o")) return usage(err, QStringLiteral("no output file (-o OUT)"));
  const QString folder = plain.first();
  // A path that is not a folder counts as a failure (1), not as bad usage.
  if (!QFileInfo(folder).isDir()) {
    std::fprintf(err, "vmsg recover: %s is not a folder\n", qPrintable(folder));
    return 1;
  }
  // The program folder (where the player stub lies) is known through the application object.
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  // A QCoreApplication is enough, as recovery opens no window; it must exist before
  // ProgramFolder() below.
  const QCoreApplication application(argc, argv);
  workfiles::RecoverRequest request;
  request.output = given.value("-o");
  request.stub = given.isSet("--stub")
                     ? given.value("--stub")
                     : platform::ProgramFolder() + QStringLiteral("_VExtract.exe");
  // Files that cannot be made whole are kept, as the panel keeps them, under Data/Recovered.
  request.recoveredFolder = given.isSet("--keep")
                                ? given.value("--keep")
                                : QDir(folder).filePath(QStringLiteral("Data/Recovered"));

  // An error reading the folder and a folder with nothing unsaved are told apart, though both end
  // with 1.
  const auto found = workfiles::FindUnsaved(folder);
  if (!found) {
    std::fprintf(err, "vmsg recover: %s\n", qPrintable(found.error().error()));
    return 1;
  }
  if (!found.value()) {
    std::fprintf(err, "vmsg recover: %s holds no unsaved recording\n", qPrintable(folder));
    return 1;
  }
  const workfiles::RecoverResult recovered = workfiles::Recover(folder, request);
  if (!recovered) {
    std::fprintf(err, "vmsg recover: %s\n", qPrintable(recovered.error().reason));
    if (!recovered.error().movedTo.isEmpty())
      std::fprintf(err, "vmsg recover: the files were moved to %s\n",
                   qPrintable(recovered.error().movedTo));
    return 1;
  }
  const workfiles::Recovered& r = recovered.value();
  if (r.kind == workfiles::RecordingKind::Sound) {
    std::fprintf(out, "%s: %s s of sound\n", qPrintable(r.output),
                 qPrintable(seconds(r.soundMilliseconds)));
  } else {
    std::fprintf(out, "%s: %u pictures up to %s s, %s s of sound\n", qPrintable(r.output),
                 r.pictures, qPrintable(seconds(r.pictureMilliseconds)),
                 qPrintable(seconds(r.soundMilliseconds)));
  }
  // A note from the recovery goes to the error stream, yet the exit code stays 0.
  if (!r.note.isEmpty()) std::fprintf(err, "vmsg recover: %s\n", qPrintable(r.note.trimmed()));
  return 0;
}

}  // namespace vmsg
