/*
 * Converts a RecordingMarker to and from "key=value" lines and keeps it in the folder's marker
 * file. The two enums travel as names through the kKinds and kStates tables. ParseMarker rejects
 * an unknown kind or state, a size class outside -1..2, a picture side outside 1..4096 unless the
 * kind is Sound, and a start time that does not parse. WriteMarker replaces the file through
 * platform::WriteFileAtomically. MarkSaved and MarkState read the marker through ReadMarker,
 * change one field and write it back whole.
 */
#include "workfiles/RecordingMarker.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include "platform/PendingFile.h"

namespace workfiles {

namespace {

struct Named {
  const char* name;
  int value;
};
// The names here are the text form on disk; nameOf and valueOf search each table in order.
constexpr Named kKinds[] = {{"message", int(RecordingKind::Message)},
                            {"avi", int(RecordingKind::Avi)},
                            {"sound", int(RecordingKind::Sound)}};
constexpr Named kStates[] = {{"recording", int(RecordingState::Recording)},
                             {"sealed", int(RecordingState::Sealed)},
                             {"stopped", int(RecordingState::Stopped)}};

template <std::size_t N>
const char* nameOf(const Named (&table)[N], int value) {
  for (const Named& n : table)
    if (n.value == value) return n.name;
  // An enum value absent from the table is written as an empty name, which valueOf then rejects
  // when the marker is read back.
  return "";
}

template <std::size_t N>
std::optional<int> valueOf(const Named (&table)[N], const QByteArray& name) {
  for (const Named& n : table)
    if (name == n.name) return n.value;
  return std::nullopt;
}

}  // namespace

QString MarkerPath(const QString& folder) { return QDir(folder).filePath(kMarkerFile); }

QByteArray MarkerText(const RecordingMarker& m) {
  QByteArray text;
  text += "kind=" + QByteArray(nameOf(kKinds, int(m.kind))) + '\n';
  text += "size-class=" + QByteArray::number(m.sizeClass) + '\n';
  text += "picture=" + QByteArray::number(m.pictureSize.width()) + 'x' +
          QByteArray::number(m.pictureSize.height()) + '\n';
  text += "sound=" + QByteArray(m.sound ? "1" : "0") + '\n';
  // Written in UTC with milliseconds, so ParseMarker gets back the same instant.
  text += "started=" + m.started.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
  text += "state=" + QByteArray(nameOf(kStates, int(m.state))) + '\n';
  text += "saved=" + QByteArray(m.saved ? "1" : "0") + '\n';
  return text;
}

std::optional<RecordingMarker> ParseMarker(const QByteArray& text) {
  QMap<QByteArray, QByteArray> fields;
  for (const QByteArray& line : text.split('\n')) {
    // Lines without '=' or starting with '=' are skipped; a key that repeats keeps its last value,
    // since insert replaces.
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) fields.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
  }
  RecordingMarker m;
  const std::optional<int> kind = valueOf(kKinds, fields.value("kind"));
  const std::optional<int> state = valueOf(kStates, fields.value("state"));
  if (!kind || !state) return std::nullopt;
  m.kind = RecordingKind(*kind);
  m.state = RecordingState(*state);
  bool ok = false;
  m.sizeClass = fields.value("size-class").toInt(&ok);
  if (!ok || m.sizeClass < -1 || m.sizeClass > 2) return std::nullopt;
  const QList<QByteArray> picture = fields.value("picture").split('x');
  // A picture field not of the form WxH leaves the default QSize (-1 x -1), which fails the check
  // below for every kind but Sound.
  if (picture.size() == 2) m.pictureSize = QSize(picture[0].toInt(), picture[1].toInt());
  if (m.kind != RecordingKind::Sound &&
      (m.pictureSize.width() <= 0 || m.pictureSize.height() <= 0 || m.pictureSize.width() > 4096 ||
       m.pictureSize.height() > 4096))
    return std::nullopt;
  // Missing or any text but "0" means sound is present, while saved needs exactly "1": the two
  // fields default in opposite directions.
  m.sound = fields.value("sound") != "0";
  m.started =
      QDateTime::fromString(QString::fromLatin1(fields.value("started")), Qt::ISODateWithMs);
  if (!m.started.isValid()) return std::nullopt;
  m.started = m.started.toUTC();
  m.saved = fields.value("saved") == "1";
  return m;
}

platform::Status WriteMarker(const QString& folder, const RecordingMarker& marker) {
  return platform::WriteFileAtomically(MarkerPath(folder), MarkerText(marker));
}

platform::Result<std::optional<RecordingMarker>> ReadMarker(const QString& folder) {
  QFile file(MarkerPath(folder));
  // No file is a success that holds nothing, kept apart from a file that cannot be read or parsed.
  if (!file.exists()) return std::optional<RecordingMarker>();
  if (!file.open(QIODevice::ReadOnly))
    return platform::Status::failure(QStringLiteral("Cannot read %1").arg(file.fileName()));
  // At most 4096 bytes are parsed; any longer text is cut there.
  const std::optional<RecordingMarker> marker = ParseMarker(file.read(4096));
  if (!marker)
    return platform::Status::failure(
        QStringLiteral("%1 does not describe a recording").arg(file.fileName()));
  return marker;
}

platform::Status MarkSaved(const QString& folder) {
  const auto read = ReadMarker(folder);
  if (!read) return read.error();
  // Unlike MarkState, a missing marker is not an error here.
  if (!read.value()) return platform::Status::success();
  RecordingMarker marker = **read;
  marker.saved = true;
  return WriteMarker(folder, marker);
}

platform::Status MarkState(const QString& folder, RecordingState state) {
  const auto read = ReadMarker(folder);
  if (!read) return read.error();
  if (!read.value()) return platform::Status::failure(QStringLiteral("No recording marker."));
  RecordingMarker marker = **read;
  marker.state = state;
  return WriteMarker(folder, marker);
}

// The result of the removal is not checked.
void RemoveMarker(const QString& folder) { QFile::remove(MarkerPath(folder)); }

}  // namespace workfiles
