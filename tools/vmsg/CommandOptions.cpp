#include "CommandOptions.h"

namespace vmsg {
namespace {

// The parser's name of an option: the typed form without its leading dashes.
QString NameOf(const QString& typed) {
  qsizetype dashes = 0;
  while (dashes < typed.size() && dashes < 2 && typed[dashes] == u'-') ++dashes;
  return typed.mid(dashes);
}

}  // namespace

CommandOptions::CommandOptions(std::initializer_list<OptionName> known) {
  // "-o" is an option named "o" and "-abc" is the unknown option "abc", never three switches.
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const OptionName& option : known) {
    const QString name = NameOf(QString::fromLatin1(option.typed));
    parser_.addOption(option.isSwitch
                          ? QCommandLineOption(name)
                          : QCommandLineOption(name, QString(), QStringLiteral("value")));
    if (!option.isSwitch) valued_ << name;
  }
}

bool CommandOptions::parse(const QStringList& arguments) {
  problem_ = Problem::None;
  problemOption_.clear();
  problemNext_.clear();
  if (parser_.parse(arguments)) return true;
  // The parser reports unknown names without their dashes; find the argument as typed. An option
  // that needs a value and has none can only be the last argument.
  const QStringList unknown = parser_.unknownOptionNames();
  for (qsizetype i = 1; i < arguments.size() && !unknown.isEmpty(); ++i) {
    const QString& argument = arguments[i];
    if (argument.size() < 2 || !argument.startsWith(u'-')) continue;
    if (NameOf(argument).section(u'=', 0, 0) != unknown.first()) continue;
    problem_ = Problem::UnknownOption;
    problemOption_ = argument;
    problemNext_ = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    return false;
  }
  const QString last = arguments.isEmpty() ? QString() : arguments.last();
  const QString name = NameOf(last).section(u'=', 0, 0);
  if (last.startsWith(u'-') && valued_.contains(name) && !last.contains(u'=')) {
    problem_ = Problem::MissingValue;
    problemOption_ = last;
    return false;
  }
  // A switch given a value ("--no-sound=1").
  problem_ = Problem::UnknownOption;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith(u'-') && arguments[i].contains(u'=')) {
      problemOption_ = arguments[i];
      break;
    }
  }
  return false;
}

bool CommandOptions::isSet(const char* typed) const {
  return parser_.isSet(NameOf(QString::fromLatin1(typed)));
}

QString CommandOptions::value(const char* typed) const {
  return parser_.value(NameOf(QString::fromLatin1(typed)));
}

}  // namespace vmsg
