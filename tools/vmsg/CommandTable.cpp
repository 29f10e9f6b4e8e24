/*
 * Holds the command table and the dispatch over it. RunCommandLine takes the first argument as a
 * command name and answers help itself. Otherwise it looks the name up with FindCommand and calls
 * that row's routine with the whole list. Usage builds the help text from the same rows, so a row
 * added to kCommands appears in both.
 */
#include "CommandTable.h"

#include <QString>

#include "AviCommands.h"
#include "ExportCommand.h"
#include "PlayerCommands.h"
#include "RecordCommand.h"
#include "RecoverCommand.h"
#include "VmsgCommands.h"

namespace vmsg {

namespace {

constexpr Command kCommands[] = {
    {"info", "FILE", RunInfo},
    {"check", "FILE", RunCheck},
    {"make", "--stub STUB --video VIDEO.dat [--sound SOUND.wav] --size WxH -o OUT", RunMake},
    {"extract", "FILE --video OUT.dat [--sound OUT.wav]", RunExtract},
    {"frame", "FILE N -o OUT.bmp", RunFrame},
    {"play", "[--wave-player] FILE", RunPlay},
    {"convert", "IN.avi [--quality Q] -o OUT.exe", RunConvert},
    {"jpeg", "IN.bmp -o OUT.jpg", RunJpeg},
    {"export", "IN -o OUT.mp4|OUT.webm [--quality Q] [--max-size MB]", RunExport},
    {"record",
     "--seconds N [--size 176x144|352x288|640x480] [--device NAME] [--quality Q]\n"
     "[--rate R] [--no-sound] [--stub S] [--work DIR] -o OUT.exe|OUT.avi|OUT.wav",
     RunRecordCommand},
    {"recover", "FOLDER [--stub S] [--keep DIR] -o OUT.exe|OUT.avi|OUT.wav", RunRecover},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(const QString& name) {
  // The match is exact and case-sensitive, and the first row with the name wins.
  for (const Command& c : kCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

std::string Usage() {
  std::string text;
  bool first = true;
  for (const Command& c : kCommands) {
    const std::string lead = std::string(first ? "usage: " : "       ") + "vmsg " + c.name + " ";
    first = false;
    // Continuation lines line up under the command's first argument.
    std::string line = lead;
    for (const char* p = c.usage; *p; ++p) {
      if (*p == '\n') {
        text += line + "\n";
        line = std::string(lead.size(), ' ');
      } else {
        line += *p;
      }
    }
    text += line + "\n";
  }
  return text;
}

int RunCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.isEmpty()) {
    std::fprintf(err, "vmsg: no command given\n%s", Usage().c_str());
    return 2;
  }
  const QString& name = arguments.first();
  // Checked before the lookup, since help is not a row in the table.
  if (name == QLatin1String("help") || name == QLatin1String("--help") ||
      name == QLatin1String("-h")) {
    std::fputs(Usage().c_str(), out);
    return 0;
  }
  // Unknown names fall through to an error on `err` with the full usage and exit 2.
  if (const Command* command = FindCommand(name)) return command->run(arguments, out, err);
  std::fprintf(err, "vmsg: unknown command '%s'\n%s", name.toLocal8Bit().constData(),
               Usage().c_str());
  return 2;
}

}  // namespace vmsg
