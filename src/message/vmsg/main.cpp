// vmsg: inspect, check, build and take apart message files from the command line.
#include "AviCommands.h"
#include "PlayerCommands.h"
#include "RecordCommand.h"
#include "VmsgCommands.h"

#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (vmsg::IsRecordCommand(arguments)) return vmsg::RunRecordCommand(arguments, stdout, stderr);
  if (vmsg::IsPlayerCommand(arguments)) return vmsg::RunPlayerCommand(arguments, stdout, stderr);
  if (vmsg::IsAviCommand(arguments)) return vmsg::RunAviCommand(arguments, stdout, stderr);
  return vmsg::RunVmsg(arguments, stdout, stderr);
}
