// The vmsg command line: info, check, make and extract on message files. Output and errors go
// to the streams given; the result is the process exit code (0 ok, 1 bad input, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>

namespace vmsg {

int RunVmsg(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
