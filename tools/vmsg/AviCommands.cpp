/*
 * Runs the convert and jpeg commands. Each reads its arguments through parse and refuses unusable
 * files through filesUsable. It then hands the work to a library call and prints the written name
 * on `out`, or one reason on `err`. For convert, ProgressBar owns a message window whose handle
 * goes to the converter, and the converter's stage-start, progress and stage-done messages redraw
 * a text bar on `out`. finish must run after the conversion to end a bar that a failure left open.
 * Exit codes are 0 on success, 1 when the files or the library refuse, and 2 from usage on bad
 * arguments.
 */
#include "AviCommands.h"

#include "CommandFiles.h"
#include "CommandOptions.h"

#include <QString>

#include <algorithm>
#include <string>

#include "ovavicvt/AviConverter.h"
#include "ovavicvt/ConvertMessages.h"
#include "platform/MessageWindow.h"
#include "plenjo/Plenjo.h"

namespace vmsg {
namespace {

constexpr const char* kAviUsage =
    "usage: vmsg convert IN.avi [--quality Q] -o OUT.exe   (Q 1..100, default 70)\n"
    "       vmsg jpeg IN.bmp -o OUT.jpg\n"
    "       vmsg --verbose COMMAND ...   (also shows the codec libraries' own messages)\n";
constexpr int kDefaultQuality = 70;  // the panel's starting compression quality
constexpr int kBarWidth = 40;        // characters

// Prints the problem and then the usage text on `err`; each command returns its 2 directly as the
// exit code for bad usage.
int usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "vmsg: %s\n%s", problem.c_str(), kAviUsage);
  return 2;
}

// One line and false when `in` is not a regular file or `out` may not be written over.
bool filesUsable(const QString& in, const QString& out, std::FILE* err) {
  QString problem = InputProblem(in);
  // Picked before `problem` is reused for the output check: when the input has no problem,
  // whatever gets reported is about the output.
  const QString& file = problem.isEmpty() ? out : in;
  // Passing `in` as the only input makes an output that is the input file itself, under any name,
  // a refusal.
  if (problem.isEmpty()) problem = OutputProblem(out, {in});
  if (problem.isEmpty()) return true;
  std::fprintf(err, "vmsg: %s: %s\n", qPrintable(file), qPrintable(problem));
  return false;
}

// Reads "NAME IN -o OUT [--quality Q]" (the options anywhere); false with a problem text on bad
// usage.
bool parse(const QStringList& arguments, bool withQuality, QString& in, QString& out, int& quality,
           std::string& problem) {
  // Without quality, "--quality" is not declared, so jpeg refuses it as an unknown option.
  CommandOptions options =
      withQuality ? CommandOptions({{"-o"}, {"--quality"}}) : CommandOptions({{"-o"}});
  if (!options.parse(arguments)) {
    const std::string typed = options.problemOption().toStdString();
    problem = options.problem() == CommandOptions::Problem::MissingValue
                  ? typed + " wants a value"
                  : "unknown option '" + typed + "'";
    return false;
  }
  const QStringList plain = options.plain();
  // Only one plain argument, the input, is allowed; any second one is named as unexpected.
  if (plain.size() > 1) {
    problem = "unexpected argument '" + plain[1].toStdString() + "'";
    return false;
  }
  // `quality` keeps the caller's default unless the option is given; "abc" or "0" fail the range
  // check below.
  if (withQuality && options.isSet("--quality")) {
    const QString value = options.value("--quality");
    bool ok = false;
    quality = value.toInt(&ok);
    if (!ok || quality < 1 || quality > 100) {
      problem = "--quality wants 1..100, got '" + value.toStdString() + "'";
      return false;
    }
  }
  in = plain.value(0);
  out = options.value("-o");
  if (in.isEmpty())
    problem = "missing input file";
  else if (out.isEmpty())
    problem = "missing -o OUT";
  // Callers pass `problem` empty, so success means none of the texts above was set.
  return problem.empty();
}

// Draws the converter's progress as the dialog would show it: range 0 .. steps x 100 - 100,
// position step x 100.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out) {
    auto& map = window_.map();
    map.on(ovavicvt::kVideoStageStart, [this](platform::Message& m) { start("video", m.lParam); });
    map.on(ovavicvt::kVideoProgress, [this](platform::Message& m) { show(m.wParam); });
    map.on(ovavicvt::kVideoStageDone, [this](platform::Message&) { done(); });
    map.on(ovavicvt::kSoundStageStart, [this](platform::Message& m) { start("sound", m.lParam); });
    map.on(ovavicvt::kSoundProgress, [this](platform::Message& m) { show(m.wParam); });
    map.on(ovavicvt::kSoundStageDone, [this](platform::Message&) { done(); });
  }
  platform::WindowHandle handle() { return &window_; }
  // Ends a bar left open by a failed conversion.
  void finish() {
    if (open_) std::fputc('\n', out_);
    open_ = false;
  }

 private:
  void start(const char* stage, intptr_t steps) {
    // A stage that starts while the previous bar is still open ends that line first.
    finish();
    stage_ = stage;
    // Each step is worth 100 positions and the last step sits at the end: 5 steps give maximum
    // 400, and step 2 is drawn at 200, which is half the bar. One step or none gives 0, which draw
    // shows as a full bar.
    maximum_ = std::max<intptr_t>(0, steps * 100 - 100);
    open_ = true;
    draw(0);
  }
  void show(uintptr_t step) { draw(intptr_t(step) * 100); }
  void done() {
    draw(maximum_);
    finish();
  }
  void draw(intptr_t position) {
    const double part =
        maximum_ > 0 ? std::clamp(double(position) / double(maximum_), 0.0, 1.0) : 1.0;
    const int filled = int(part * kBarWidth + 0.5);
    // The leading \r returns to the start of the line so each draw overwrites the last; the flush
    // shows it at once, since no newline is written.
    std::fprintf(out_, "\r%s [%s%s] %3d%%", stage_, std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), '.').c_str(), int(part * 100 + 0.5));
    std::fflush(out_);
  }

  std::FILE* out_;
  platform::MessageWindow window_;
  const char* stage_ = "";
  intptr_t maximum_ = 0;
  bool open_ = false;
};

int convert(const QStringList& args, std::FILE* out, std::FILE* err) {
  QString in, target;
  int quality = kDefaultQuality;
  std::string problem;
  if (!parse(args, true, in, target, quality, problem)) return usage(err, problem);
  if (!filesUsable(in, target, err)) return 1;
  // Constructed before the call, so its window handle exists to receive the converter's messages.
  ProgressBar bar(out);
  const QByteArray source = in.toLocal8Bit(), name = target.toLocal8Bit();
  // The converter the panel calls, with the player stub beside this program, telling why it
  // refused.
  const ovavicvt::AviConverter converter(ovavicvt::AviConverter::programStub());
  const platform::Status status = converter.convert(in, target, quality, bar.handle());
  // Ends the bar line whether or not every stage finished, so an error text starts on its own
  // line.
  bar.finish();
  if (!status) {
    std::fprintf(err, "vmsg: cannot convert %s: %s\n", source.constData(),
                 status.error().toLocal8Bit().constData());
    return 1;
  }
  std::fprintf(out, "%s\n", name.constData());
  return 0;
}

int jpeg(const QStringList& args, std::FILE* out, std::FILE* err) {
  QString in, target;
  int quality = 100;  // as the panel writes stills
  std::string problem;
  // parse is asked for no quality option, so this 100 is always the quality used.
  if (!parse(args, false, in, target, quality, problem)) return usage(err, problem);
  if (!filesUsable(in, target, err)) return 1;
  const QByteArray source = in.toLocal8Bit(), name = target.toLocal8Bit();
  // A false result from Bitmap2Jpeg is reported with the 24-bit BMP hint, the only reason given.
  if (!Bitmap2Jpeg(source.constData(), name.constData(), quality)) {
    std::fprintf(err, "vmsg: cannot write %s from %s (a 24-bit BMP is needed)\n", name.constData(),
                 source.constData());
    return 1;
  }
  std::fprintf(out, "%s\n", name.constData());
  return 0;
}

}  // namespace

int RunConvert(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return convert(arguments, out, err);
}

int RunJpeg(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return jpeg(arguments, out, err);
}

}  // namespace vmsg
