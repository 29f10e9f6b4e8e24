// The vmsg commands on message files: info, check, make and extract. Each takes the whole
// argument list (its name first); output and errors go to the streams given; the result is the
// process exit code (0 ok, 1 bad input, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>

namespace vmsg {

int RunInfo(const QStringList& arguments, std::FILE* out, std::FILE* err);
int RunCheck(const QStringList& arguments, std::FILE* out, std::FILE* err);
int RunMake(const QStringList& arguments, std::FILE* out, std::FILE* err);
int RunExtract(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
