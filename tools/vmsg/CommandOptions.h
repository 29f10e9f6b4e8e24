// The options and plain arguments of one vmsg command, read by QCommandLineParser. Each command
// names the options it knows, with their dashes as typed ("-o", "--size"); every option takes a
// value unless it is a switch. A refusal names the argument as typed, so each command can say
// what is wrong in its own words.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vmsg {

struct OptionName {
  const char* typed;      // "-o", "--size"
  bool isSwitch = false;  // a switch takes no value
};

class CommandOptions {
 public:
  enum class Problem {
    None,
    UnknownOption,  // an option the command does not know (or a value given to a switch)
    MissingValue,   // an option that takes a value ends the command line
  };

  explicit CommandOptions(std::initializer_list<OptionName> known);

  // Reads the command line of one command (its name first); false on a problem.
  bool parse(const QStringList& arguments);

  Problem problem() const { return problem_; }
  // The option as typed that the problem is about, and the argument after it (empty when none).
  const QString& problemOption() const { return problemOption_; }
  const QString& problemNext() const { return problemNext_; }

  bool isSet(const char* typed) const;
  // The option's value (the last one when given more than once); empty when it is not set.
  QString value(const char* typed) const;
  // The arguments that are no option nor an option's value, in their order.
  QStringList plain() const { return parser_.positionalArguments(); }

 private:
  QCommandLineParser parser_;
  QStringList valued_;  // the names of the options that take a value
  Problem problem_ = Problem::None;
  QString problemOption_;
  QString problemNext_;
};

}  // namespace vmsg
