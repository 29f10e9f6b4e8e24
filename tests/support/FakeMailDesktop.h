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

// What a mail client makes of its command line, read the way that client reads it.
struct ClientReading {
  bool composer = false;  // it opens a compose window
  QString subject;
  QString body;        // the mail's text
  QString attachment;  // the file it attaches; empty when none (or one it cannot read)
  QStringList stray;   // arguments it takes for something else (an address, a file to view)
};

// A percent-decoding that refuses a '%' without two hex digits, as GLib's does.
inline std::optional<QByteArray> StrictPercentDecode(const QByteArray& text) {
  QByteArray out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const QByteArray digits = text.mid(i + 1, 2);
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    if (digits.size() != 2 || !ok || digits.contains('+') || digits.contains('-'))
      return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// GLib's g_filename_from_uri, which Evolution's attachment takes its file from: "file:" and an
// empty or local host, no '#' left in it, every escape valid and none making '/' or a zero.
inline QString FileFromGioUri(const QString& uri) {
  if (!uri.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) return {};
  QByteArray rest = uri.mid(5).toUtf8();
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    if (slash < 0) return {};
    const QByteArray host = rest.mid(2, slash - 2);
    if (!host.isEmpty() && host != "localhost") return {};
    rest = rest.mid(slash);
  }
  if (!rest.startsWith('/') || rest.contains('#')) return {};
  if (rest.contains("%2F") || rest.contains("%2f") || rest.contains("%00")) return {};
  const std::optional<QByteArray> path = StrictPercentDecode(rest);
  return path ? QString::fromUtf8(*path) : QString();
}

// The fields of a mailto: URI as Evolution and Claws Mail take them apart: split at '&' after
// the '?', each value percent-decoded once (camel_url_decode).
inline std::map<QString, QString> MailtoFields(const QString& uri) {
  std::map<QString, QString> fields;
  if (!uri.startsWith(QStringLiteral("mailto:"))) return fields;
  const qsizetype query = uri.indexOf(u'?');
  if (query < 0) return fields;
  for (const QString& field : uri.mid(query + 1).split(u'&', Qt::SkipEmptyParts)) {
    const QString key = field.section(u'=', 0, 0).toLower();
    fields[key] =
        QString::fromUtf8(QByteArray::fromPercentEncoding(field.section(u'=', 1).toUtf8()));
  }
  return fields;
}

// Thunderbird: "-compose" and one argument of fields name='value',...; the attachment a file
// URL. Claws Mail: "--compose [mailto]" and "--attach PATH". KMail: Qt's own options first (each
// takes the next argument: -qwindowtitle eats whatever follows it), then --subject, --body and
// --attach (a URL), a mailto: URI; anything else positional is an address or a file to view.
// Evolution: a mailto: URI whose attach= value is decoded once and then read as a file URI by GIO.
inline ClientReading ReadAsClient(const QString& program, const QStringList& arguments) {
  ClientReading reading;
  if (program == QStringLiteral("thunderbird")) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
      if (arguments[i] != QStringLiteral("-compose")) {
        reading.stray << arguments[i];
        continue;
      }
      reading.composer = true;
      if (i + 1 >= arguments.size()) break;
      const QString fields = arguments[++i];
      auto field = [&](const QString& name) {
        const qsizetype start = fields.indexOf(name + QStringLiteral("='"));
        if (start < 0) return QString();
        const qsizetype from = start + name.size() + 2;
        const qsizetype end = fields.indexOf(u'\'', from);
        return end < 0 ? QString() : fields.mid(from, end - from);
      };
      reading.subject = field(QStringLiteral("subject"));
      reading.body = field(QStringLiteral("body"));
      const QString url = field(QStringLiteral("attachment"));
      if (!url.isEmpty()) reading.attachment = QUrl(url).toLocalFile();
    }
    return reading;
  }
  if (program == QStringLiteral("claws-mail")) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
      const QString& a = arguments[i];
      if (a == QStringLiteral("--compose")) {
        reading.composer = true;
        if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QStringLiteral("--"))) {
          auto fields = MailtoFields(arguments[++i]);
          reading.subject = fields[QStringLiteral("subject")];
          reading.body = fields[QStringLiteral("body")];
        }
      } else if (a == QStringLiteral("--attach") && i + 1 < arguments.size()) {
        reading.composer = true;
        reading.attachment = arguments[++i];
      } else {
        reading.stray << a;
      }
    }
    return reading;
  }
  if (program == QStringLiteral("kmail")) {
    static const QStringList qtWithValue = {
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),      QStringLiteral("-platform"),
        QStringLiteral("-display")};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
      const QString& a = arguments[i];
      if (qtWithValue.contains(a)) {
        ++i;  // its value, whatever it looks like
      } else if (a == QStringLiteral("--composer")) {
        reading.composer = true;
      } else if (a == QStringLiteral("--subject") && i + 1 < arguments.size()) {
        reading.composer = true;
        reading.subject = arguments[++i];
      } else if (a == QStringLiteral("--body") && i + 1 < arguments.size()) {
        reading.composer = true;
        reading.body = arguments[++i];
      } else if (a == QStringLiteral("--attach") && i + 1 < arguments.size()) {
        reading.composer = true;
        reading.attachment = QUrl(arguments[++i]).toLocalFile();
      } else if (a.startsWith(QStringLiteral("mailto:"))) {
        reading.composer = true;
        const auto fields = MailtoFields(a);
        if (fields.count(QStringLiteral("subject")))
          reading.subject = fields.at(QStringLiteral("subject"));
        if (fields.count(QStringLiteral("body"))) reading.body = fields.at(QStringLiteral("body"));
      } else {
        reading.stray << a;
      }
    }
    return reading;
  }
  if (program == QStringLiteral("evolution")) {
    for (const QString& a : arguments) {
      if (!a.startsWith(QStringLiteral("mailto:"))) {
        reading.stray << a;
        continue;
      }
      reading.composer = true;
      const auto fields = MailtoFields(a);
      if (fields.count(QStringLiteral("subject")))
        reading.subject = fields.at(QStringLiteral("subject"));
      if (fields.count(QStringLiteral("body"))) reading.body = fields.at(QStringLiteral("body"));
      if (fields.count(QStringLiteral("attach")))
        reading.attachment = FileFromGioUri(fields.at(QStringLiteral("attach")));
    }
    return reading;
  }
  reading.stray = arguments;
  return reading;
}

// The file a client of the known kinds would attach from the arguments it got; empty when none.
inline QString DecodeAttachment(const QString& program, const QStringList& arguments) {
  return ReadAsClient(program, arguments).attachment;
}

class FakeMailDesktop {
 public:
  // Desktop entry id -> its Exec line, as the clients' own entries have it (Debian's
  // thunderbird.desktop names /usr/bin/thunderbird, here the recorder on PATH); each program
  // records its runs.
  static std::map<QString, QString> Entries() {
    return {
        {QStringLiteral("thunderbird.desktop"), QStringLiteral("thunderbird %u")},
        {QStringLiteral("claws-mail.desktop"), QStringLiteral("claws-mail %u")},
        {QStringLiteral("org.kde.kmail2.desktop"), QStringLiteral("kmail -qwindowtitle %c %u")},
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
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Fake %1\nName[de]=Falsches "
                               "%1\nIcon=%1\nExec=%2\n")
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
    set("LC_ALL", "C");  // entries' names untranslated unless a test sets a language
    set("LC_MESSAGES", "");
    set("LANG", "C");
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

  // A recorder for one more program, and one more desktop entry in the user's folder.
  void writeProgram(const QString& name) { writeRecorder(name); }
  void writeEntry(const QString& id, const QByteArray& text) {
    writeFile(QStringLiteral("data/applications/") + id, text);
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
