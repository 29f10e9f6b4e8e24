// vmsg: inspect, check, build and take apart message files from the command line.
#include "CommandTable.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

#include "avlog/LibraryLog.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // The codec libraries keep quiet unless --verbose (anywhere in the command) asks for them.
  avlog::Route();
  if (arguments.removeAll("--verbose") > 0) {
    avlog::SetListener([](int, const std::string& line) {
      std::fprintf(stderr, "vmsg: library: %s\n", line.c_str());
    });
  }
  return vmsg::RunCommandLine(arguments, stdout, stderr);
}
