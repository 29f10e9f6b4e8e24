// The vmsg commands, one row each: the name typed first on the command line, its usage line
// and the routine that runs it. The routine gets the whole argument list (the name first) and
// returns the process exit code (0 ok, 1 failed, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>
#include <span>
#include <string>

namespace vmsg {

struct Command {
  const char* name;
  const char* usage;  // the arguments after the name; continuation lines start with a newline
  int (*run)(const QStringList& arguments, std::FILE* out, std::FILE* err);
};

std::span<const Command> Commands();

// The command named `name`; null when there is none.
const Command* FindCommand(const QString& name);

// The usage lines of every command.
std::string Usage();

// Runs the command the first argument names; "help", "--help" and "-h" print the usage.
int RunCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
