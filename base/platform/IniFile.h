// A private profile file: "[section]" lines and "key=value" lines, read and written one value at
// a time. Sections and keys match without regard to case; each call reads the file afresh and
// each write rewrites it, keeping every other line (comments included) as it was.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "platform/Status.h"

namespace platform {

class IniFile {
 public:
  // Binds to the file; opening does not touch it.
  explicit IniFile(QString fileName);

  const QString& fileName() const { return fileName_; }

  // The stored text (cut to kMaxTextLength characters), or the default (cut the same way) when
  // the file, section or key is missing. A key present with an empty value gives "".
  QString readString(const QString& section, const QString& key, const QString& defaultValue) const;

  // The stored integer (decimal, or hexadecimal after "0x"/"0X"), or the default when the key is
  // missing or its text is not an integer.
  int readInteger(const QString& section, const QString& key, int defaultValue) const;

  // The stored integer, nonzero meaning true; the default when missing or not an integer (so
  // "true" or "yes" give the default).
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;

  // Creates the file, the section and the key as needed. A failure gives the text
  // "Unable to write to <file name>". Line breaks in a value are written as spaces, so a value
  // can never add lines of its own to the file.
  Status writeString(const QString& section, const QString& key, const QString& value);
  Status writeInteger(const QString& section, const QString& key, int value);  // decimal text
  Status writeBool(const QString& section, const QString& key, bool value);    // "1" or "0"

  // Longest text a read gives (a 1024-character buffer with its terminating zero).
  static constexpr int kMaxTextLength = 1023;

  // The integer rule of readInteger: optional sign, then decimal digits or "0x"/"0X" and
  // hexadecimal digits, nothing else. Decimal must fit 32 bits; hexadecimal up to 0xFFFFFFFF
  // wraps into the 32-bit range (0xFFFFFFFF is -1).
  static std::optional<int> parseInteger(QStringView text);

 private:
  std::optional<QString> lookup(const QString& section, const QString& key) const;

  QString fileName_;
};

}  // namespace platform
