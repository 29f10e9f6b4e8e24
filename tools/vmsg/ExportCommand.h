// The vmsg command of the export library: "export" turns a message, an AVI or a WAV into an MP4
// or WebM file that any player plays, with a text progress bar. Result: the process exit code
// (0 ok, 1 failed, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>

namespace vmsg {

// Takes the whole argument list (its name first).
int RunExport(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
