// "vmsg recover FOLDER -o OUT": a recording whose program was killed or crashed, left in its
// working folder, becomes what a Stop would have made (a message, an AVI or a WAV, by the kind
// its marker names). Result: the process exit code (0 ok, 1 failed, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>

namespace vmsg {

// Takes the whole argument list (its name first).
int RunRecover(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
