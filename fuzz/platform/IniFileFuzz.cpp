// Fuzzes the profile-file reader and writer on arbitrary file contents: reads of the panel's
// keys, then a write of one key, after which every other key must read back as before and the
// written key must read back as written.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/IniFile.h"

namespace {

struct Key {
  const char* section;
  const char* key;
};
constexpr Key kKeys[] = {{"Vpanel", "Path"},
                         {"VideoFormat", "Panel_352x288"},
                         {"VideoSetup", "VdoSize"},
                         {"VideoSetup", "CompressQuality"},
                         {"Vpanel", "RecordTimeLimit"},
                         {"VideoSetup", "DeviceName"},
                         {"Function", "Snapshot"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  platform::IniFile ini(path);
  QString before[std::size(kKeys)];
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    before[i] = ini.readString(kKeys[i].section, kKeys[i].key, QStringLiteral("<none>"));
    if (before[i].size() > platform::IniFile::kMaxTextLength) std::abort();
    (void)ini.readInteger(kKeys[i].section, kKeys[i].key, 7);
  }
  if (!ini.writeInteger(QStringLiteral("VideoSetup"), QStringLiteral("FrameRate"), 21)) return 0;
  if (ini.readInteger(QStringLiteral("VideoSetup"), QStringLiteral("FrameRate"), 0) != 21)
    std::abort();
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (ini.readString(kKeys[i].section, kKeys[i].key, QStringLiteral("<none>")) != before[i])
      std::abort();
  }
  return 0;
}
