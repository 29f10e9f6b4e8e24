// A desktop of our own making for the mail hand-off tests: fake mail clients (and a fake
// xdg-open) first on PATH that record their arguments, their desktop entries, and a
// mimeapps.list naming the mailto handler, all in a temporary folder that the XDG variables
// point to while the object lives. No session bus is reachable unless a test provides one.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QCoreApplication>
#include <QUrl>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace testsupport {

// What a client of the known kinds would attach from the arguments it got, read the way that
// client reads them: a file URL in Thunderbird's attachment='...' field, KMail's --attach and
// Evolution's attach= parameter; a plain path after Claws Mail's --attach. Empty when none.
inline QString DecodeAttachment(const QString& program, const QStringList& arguments) {
  auto after = [&](const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
  };
  if (program == QStringLiteral("thunderbird")) {
    const QString fields = after(QStringLiteral("-compose"));
    const qsizetype start = fields.indexOf(QStringLiteral("attachment='"));
    if (start < 0) return {};
    const qsizetype from = start + 12;
    const qsizetype end = fields.indexOf(u'\'', from);
    return end < 0 ? QString() : QUrl(fields.mid(from, end - from)).toLocalFile();
  }
  if (program == QStringLiteral("claws-mail")) return after(QStringLiteral("--attach"));
  if (program == QStringLiteral("kmail"))
    return QUrl(after(QStringLiteral("--attach"))).toLocalFile();
  if (program == QStringLiteral("evolution")) {
    for (const QString& argument : arguments) {
      if (!argument.startsWith(QStringLiteral("mailto:"))) continue;
      for (const QString& field : argument.section(u'?', 1).split(u'&')) {
        if (field.startsWith(QStringLiteral("attach="))) return QUrl(field.mid(7)).toLocalFile();
      }
    }
  }
  return {};
}

class FakeMailDesktop {
 public:
  // Desktop entry id -> its Exec line; each program records its runs.
  static std::map<QString, QString> Entries() {
    return {
        {QStringLiteral("thunderbird.desktop"), QStringLiteral("thunderbird %u")},
        {QStringLiteral("claws-mail.desktop"), QStringLiteral("claws-mail %u")},
        {QStringLiteral("org.kde.kmail2.desktop"), QStringLiteral("kmail %u")},
        {QStringLiteral("org.gnome.Evolution.desktop"), QStringLiteral("evolution %U")},
        {QStringLiteral("mystery.desktop"), QStringLiteral("mystery-mail --new @@u %U @@")},
    };
  }

  FakeMailDesktop() {
    EXPECT_TRUE(root_.isValid());
    for (const char* dir : {"bin", "config", "data/applications", "system", "log"})
      QDir(root_.path()).mkpath(QString::fromLatin1(dir));
    for (const char* program :
         {"thunderbird", "claws-mail", "kmail", "evolution", "mystery-mail", "xdg-open"})
      writeRecorder(QString::fromLatin1(program));
    for (const auto& [id, exec] : Entries()) {
      const QString name = id.section(u'.', -2, -2);
      writeFile(QStringLiteral("data/applications/") + id,
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Fake %1\nExec=%2\n")
                    .arg(name, exec)
                    .toUtf8());
    }
    setHandler(QString());
    set("PATH", path("bin").toUtf8() + ':' + qgetenv("PATH"));
    set("XDG_CONFIG_HOME", path("config").toUtf8());
    set("XDG_DATA_HOME", path("data").toUtf8());
    set("XDG_DATA_DIRS", path("system").toUtf8());
    set("XDG_CONFIG_DIRS", path("system").toUtf8());
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("no-bus").toUtf8());
  }

  ~FakeMailDesktop() {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name.constData(), *value);
      else
        qunsetenv(name.constData());
    }
  }

  QString path(const QString& relative) const { return root_.filePath(relative); }
  QString path(const char* relative) const { return path(QString::fromLatin1(relative)); }

  // Names the mailto handler's entry in mimeapps.list; empty: none.
  void setHandler(const QString& id) {
    QByteArray text = "[Default Applications]\n";
    if (!id.isEmpty()) text += "x-scheme-handler/mailto=" + id.toUtf8() + ";\n";
    writeFile(QStringLiteral("config/mimeapps.list"), text);
  }

  // Sets an environment variable until the object goes, remembering the old value.
  void set(const char* name, const QByteArray& value) {
    if (!saved_.count(name))
      saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
  }

  // The arguments of the next run of `program` (one recorded before is taken at once), or
  // nothing when none comes within `waitMs`. Events are handled meanwhile.
  std::optional<QStringList> takeRun(const QString& program, int waitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    const QDir log(path("log"));
    while (true) {
      const QStringList runs =
          log.entryList({program + QStringLiteral(".*")}, QDir::Files, QDir::Name);
      for (const QString& run : runs) {
        if (run.endsWith(QStringLiteral(".part"))) continue;
        QFile file(log.filePath(run));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = file.readAll();
        file.remove();
        QStringList arguments;
        if (bytes.endsWith('\0')) bytes.chop(1);
        if (!bytes.isEmpty())
          for (const QByteArray& argument : bytes.split('\0'))
            arguments << QString::fromUtf8(argument);
        return arguments;
      }
      if (waited.elapsed() > waitMs) return std::nullopt;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(10);
    }
  }

  // Runs of any recorded program not taken yet.
  QStringList pendingRuns() const { return QDir(path("log")).entryList(QDir::Files, QDir::Name); }

 private:
  void writeFile(const QString& relative, const QByteArray& text) {
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
    file.write(text);
  }

  // A program that writes its arguments, each ended by a zero byte, to log/<name>.<pid>.
  void writeRecorder(const QString& name) {
    const QString log = path("log");
    writeFile(QStringLiteral("bin/") + name,
              QStringLiteral("#!/bin/sh\nout='%1'/%2.$$\nprintf '%s\\0' \"$@\" > \"$out.part\" && "
                             "mv \"$out.part\" \"$out\"\n")
                  .arg(log, name)
                  .toUtf8());
    QFile::setPermissions(path(QStringLiteral("bin/") + name),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QTemporaryDir root_;
  std::map<QByteArray, std::optional<QByteArray>> saved_;
};

}  // namespace testsupport
