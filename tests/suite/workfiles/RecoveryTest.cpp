// The marker beside the working files, finding an unsaved recording, recovering it into the
// file a Stop would have made (checked by vmsg check and soxi), keeping damaged files aside,
// and the seal routines a signal runs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MessageTestFiles.h"
#include "WorkfilesTestFiles.h"
#include "gsm610/Gsm610Wav.h"
#include "messagefile/MessageCheck.h"
#include "support/ToolRun.h"
#include "workfiles/Recovery.h"
#include "workfiles/Seal.h"
#include "workfiles/SealOnSignal.h"

namespace workfiles {
namespace {

using corvana::test::runTool;

// Tests for the recording marker kept beside the working files, for finding an unsaved recording,
// for recovering it, and for the seal routines a signal runs. Recovery is checked from outside:
// the message output is checked by `CheckMessage` and `vmsg check`, and the sound output by
// `soxi`. The usual order inside a test is to make working files with a `workfilestest` recorder,
// write a marker with `WriteMarker`, then call `FindUnsaved` or `Recover` on the folder. `AMarker`
// builds a valid marker: sound-only markers get size class -1, no picture size and no sound flag;
// the other kinds get size class 0 and 176x144 with sound.
RecordingMarker AMarker(RecordingKind kind) {
  RecordingMarker m;
  m.kind = kind;
  m.sizeClass = kind == RecordingKind::Sound ? -1 : 0;
  m.pictureSize = kind == RecordingKind::Sound ? QSize() : QSize(176, 144);
  m.sound = kind != RecordingKind::Sound;
  m.started = QDateTime(QDate(2026, 12, 14), QTime(14, 5, 3, 250), Qt::UTC);
  return m;
}

TEST(RecordingMarker, ReadsBackWhatWasWrittenAndRefusesWhatIsNoMarker) {
  QTemporaryDir dir;
  // Each pass writes into the same folder, so the marker read back is always the one just written,
  // not one left from an earlier kind.
  for (RecordingKind kind : {RecordingKind::Message, RecordingKind::Avi, RecordingKind::Sound}) {
    RecordingMarker m = AMarker(kind);
    m.state = RecordingState::Sealed;
    ASSERT_TRUE(WriteMarker(dir.path(), m).ok());
    const auto read = ReadMarker(dir.path());
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read.value().has_value());
    EXPECT_EQ(**read, m);
  }
  // Each text is refused for one field: an empty text, an unknown kind, a start time that is no
  // date, size class 5, a zero picture width and an unknown state. `ParseMarker` answers these
  // with an empty optional.
  const struct {
    const char* text;
  } refused[] = {
      {""},
      {"kind=film\nsize-class=0\npicture=176x144\nstarted=2026-12-14T14:05:03Z\nstate=stopped\n"},
      {"kind=message\nsize-class=0\npicture=176x144\nstarted=yesterday\nstate=stopped\n"},
      {"kind=message\nsize-class=5\npicture=176x144\nstarted=2026-12-14T14:05:03Z\nstate="
       "stopped\n"},
      {"kind=message\nsize-class=0\npicture=0x144\nstarted=2026-12-14T14:05:03Z\nstate=stopped\n"},
      {"kind=avi\nsize-class=0\npicture=176x144\nstarted=2026-12-14T14:05:03Z\nstate=gone\n"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    EXPECT_FALSE(ParseMarker(r.text).has_value());
  }
}

TEST(RecordingMarker, MarkSavedKeepsTheRestAndANewFolderHasNothingToMark) {
  QTemporaryDir dir;
  // With no marker in the folder, `MarkSaved` succeeds and creates nothing.
  EXPECT_TRUE(MarkSaved(dir.path()).ok());
  EXPECT_FALSE(QFile::exists(MarkerPath(dir.path())));
  const RecordingMarker m = AMarker(RecordingKind::Avi);
  ASSERT_TRUE(WriteMarker(dir.path(), m).ok());
  ASSERT_TRUE(MarkSaved(dir.path()).ok());
  // Only `saved` changes; kind, sizes and state read back as written.
  RecordingMarker expected = m;
  expected.saved = true;
  EXPECT_EQ(**ReadMarker(dir.path()), expected);
  // Written whole: nothing else is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kMarkerFile});
}

// A recording is found only when all three hold: a marker exists, it is not marked saved, and its
// files are present.
TEST(FindUnsaved, OnlyAnUnsavedMarkerWithItsFilesIsARecording) {
  const struct {
    const char* name;
    bool marker;
    bool saved;
    bool files;
    bool found;
  } cases[] = {
      {"nothing", false, false, false, false}, {"files without marker", false, false, true, false},
      {"saved", true, true, true, false},      {"files deleted", true, false, false, false},
      {"unsaved", true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    if (c.files) workfilestest::RecordMessage(dir.path(), 8);
    RecordingMarker m = AMarker(RecordingKind::Message);
    // Without sound the recording has one file, the video data, which is why one file is expected
    // below.
    m.sound = false;
    m.saved = c.saved;
    if (c.marker)
      ASSERT_TRUE(WriteMarker(dir.path(), m).ok());
    else
      RemoveMarker(dir.path());
    const auto found = FindUnsaved(dir.path());
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().has_value(), c.found);
    if (c.found) {
      // Eight pictures at 15 per second put the last picture at 7 intervals: 7 * 1000 / 15 = 466
      // ms after integer division.
      EXPECT_EQ(found.value()->milliseconds, 7 * 1000 / 15);
      EXPECT_EQ(found.value()->files.size(), 1);
    }
  }
}

TEST(Recover, AMessageCutInItsLastPictureBecomesAMessageOfThePicturesBefore) {
  QTemporaryDir dir;
  constexpr int kPictures = 10;
  workfilestest::RecordMessage(dir.path(), kPictures);
  const QString video = QDir(dir.path()).filePath(kMessageVideoFile);
  const QString saved = dir.filePath(QStringLiteral("whole.dat"));
  ASSERT_TRUE(QFile::copy(video, saved));
  const int64_t size = QFile(saved).size();
  // The last record's start: the file holds ten records, the seal of nine tells where.
  ASSERT_TRUE(workfilestest::CopyCut(saved, video, size - 1));
  const auto nine = SealFrameRecords(video);
  ASSERT_TRUE(nine.ok());
  const int64_t lastStart = nine->bytes;
  const QString out = dir.filePath(QStringLiteral("out.exe"));
  const QString stub = messagetest::PanelFile("_VExtract.exe");
  // The step is 7 bytes until the next step would reach the end, then 1, so the last few lengths
  // up to the whole file are each tried. Only the whole file keeps all ten pictures.
  for (int64_t length = lastStart; length <= size; length += (length + 7 >= size ? 1 : 7)) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(workfilestest::CopyCut(saved, video, length));
    RecordingMarker m = AMarker(RecordingKind::Message);
    m.sound = false;
    // Recovery marks the marker saved, so each pass writes a fresh unsaved marker.
    ASSERT_TRUE(WriteMarker(dir.path(), m).ok());
    const RecoverResult r = Recover(dir.path(), {stub, out, dir.filePath("Data/Recovered")});
    ASSERT_TRUE(r.ok()) << r.error().reason.toStdString();
    const uint32_t expected = length == size ? kPictures : kPictures - 1;
    EXPECT_EQ(r->pictures, expected);
    const auto check = messagefile::CheckMessage(messagetest::ReadBytes(out));
    ASSERT_TRUE(check.ok()) << check.error().error().toStdString();
    EXPECT_EQ(check->frameCount, expected);
    EXPECT_EQ(check->header.width, 176);
    // Recovered once: the marker now says saved.
    EXPECT_FALSE(FindUnsaved(dir.path()).value().has_value());
  }
  // And the program's own check says the same of the last one.
  const auto vmsgCheck = runTool(messagetest::PanelFile("vmsg"), {"check", out});
  EXPECT_TRUE(vmsgCheck.ok()) << vmsgCheck.err;
}

TEST(Recover, ASoundOnlyRecordingBecomesTheWavOfItsWholeBlocks) {
  QTemporaryDir dir;
  const QString wav = QDir(dir.path()).filePath(kSoundOnlyFile);
  // 22050 samples at 11025 Hz make two seconds of sound.
  std::vector<int16_t> tone(11025 * 2, 1000);
  ASSERT_TRUE(gsm610::Gsm610Wav::writeFile(wav, tone.data(), tone.size(), 11025));
  const int64_t size = QFile(wav).size();
  // The file is 48 header bytes plus 65-byte blocks. Dropping 20 bytes leaves the last block
  // partial, so one fewer whole block remains.
  QFile(wav).resize(size - 20);  // killed in the middle of its last block
  ASSERT_TRUE(WriteMarker(dir.path(), AMarker(RecordingKind::Sound)).ok());
  const QString out = dir.filePath(QStringLiteral("out.wav"));
  // A sound recording needs no stub and no folder for damaged files.
  const RecoverResult r = Recover(dir.path(), {QString(), out, QString()});
  ASSERT_TRUE(r.ok()) << r.error().reason.toStdString();
  const int64_t blocks = (size - 48) / 65 - 1;
  const auto soxi = runTool({"soxi", "-s", out.toStdString()});
  ASSERT_TRUE(soxi.ok()) << soxi.err;
  // Each whole block gives 320 samples, and the duration is taken from that count. For example, 10
  // blocks give 3200 samples and 3200 * 1000 / 11025 = 290 ms.
  EXPECT_EQ(std::stoll(soxi.out), blocks * 320);
  EXPECT_EQ(r->soundMilliseconds, blocks * 320 * 1000 / 11025);
}

TEST(Recover, DamagedFilesAreMovedAsideWithTheReason) {
  const struct {
    RecordingKind kind;
    const char* file;
    QByteArray content;
    const char* reason;
  } cases[] = {
      {RecordingKind::Message, kMessageVideoFile, QByteArray("\x40\x00\x00", 3),
       "no whole picture"},
      {RecordingKind::Avi, kAviFile, QByteArray("RIFF\0\0\0\0AVI LIST", 16), "no picture list"},
      {RecordingKind::Sound, kSoundOnlyFile, QByteArray(30, 'x'), "not a GSM sound file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(c.file));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    file.close();
    RecordingMarker m = AMarker(c.kind);
    m.sound = false;
    // Without sound each recording has only the damaged file. That file and the marker must both
    // end up in the folder under `keep`, and no output may be made.
    ASSERT_TRUE(WriteMarker(dir.path(), m).ok());
    const QString keep = dir.filePath(QStringLiteral("Data/Recovered"));
    const QString out = dir.filePath("out." + OutputExtension(c.kind));
    const RecoverResult r =
        Recover(dir.path(), {messagetest::PanelFile("_VExtract.exe"), out, keep});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().reason.contains(QLatin1String(c.reason)))
        << r.error().reason.toStdString();
    ASSERT_FALSE(r.error().movedTo.isEmpty());
    EXPECT_TRUE(r.error().movedTo.startsWith(keep));
    EXPECT_FALSE(QFile::exists(file.fileName()));
    EXPECT_FALSE(QFile::exists(MarkerPath(dir.path())));
    EXPECT_TRUE(QFile::exists(QDir(r.error().movedTo).filePath(c.file)));
    EXPECT_TRUE(QFile::exists(QDir(r.error().movedTo).filePath(kMarkerFile)));
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST(Recover, AnOutputOfTheWrongKindIsRefusedAndNothingMoves) {
  QTemporaryDir dir;
  workfilestest::RecordMessage(dir.path(), 3);
  // No marker is written here: the one `RecordMessage` left is still unsaved. Asking for an `.avi`
  // output for a message recording is refused before anything moves, so the recording can still be
  // found.
  const RecoverResult r = Recover(dir.path(), {messagetest::PanelFile("_VExtract.exe"),
                                               dir.filePath("out.avi"), dir.filePath("keep")});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().reason.contains(QLatin1String(".exe"))) << r.error().reason.toStdString();
  EXPECT_TRUE(r.error().movedTo.isEmpty());
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(kMessageVideoFile)));
  EXPECT_TRUE(FindUnsaved(dir.path()).value().has_value());
}

TEST(SealOnSignal, RunsEveryRegisteredSealOnceAndForgetsRemovedOnes) {
  int first = 0, second = 0, removed = 0;
  // `add` returns an id that `remove` takes. The third seal's id is not kept because it is never
  // removed by hand.
  const int a = SealOnSignal::add([&] { ++first; });
  const int b = SealOnSignal::add([&] { ++removed; });
  SealOnSignal::add([&] { ++second; });
  SealOnSignal::remove(b);
  EXPECT_EQ(SealOnSignal::active(), 2);
  // The first `sealAll` runs each registered seal once and empties the list, so the second call
  // runs nothing and `active` ends at 0.
  SealOnSignal::sealAll();
  SealOnSignal::sealAll();
  SealOnSignal::remove(a);  // already gone: nothing happens
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(SealOnSignal::active(), 0);
}

TEST(SealOnSignal, ARecorderRegistersWhileItRunsAndItsMarkerFollowsIt) {
  QTemporaryDir dir;
  workfilestest::RecordMessage(dir.path(), 2);
  // Once `RecordMessage` returns, its recorder has removed its seal, and the marker it leaves says
  // stopped and not saved.
  EXPECT_EQ(SealOnSignal::active(), 0);
  const auto read = ReadMarker(dir.path());
  ASSERT_TRUE(read.ok() && read.value().has_value());
  EXPECT_EQ(read.value()->state, RecordingState::Stopped);
  EXPECT_EQ(read.value()->kind, RecordingKind::Message);
  EXPECT_EQ(read.value()->sizeClass, 0);
  EXPECT_FALSE(read.value()->saved);
}

}  // namespace
}  // namespace workfiles
