// The capture library against the built-in devices: device list and start modes, the live
// picture on the manual clock, export and freeze, the working files of a compressed recording
// (checked with our decoder and with ffmpeg), a full disk, AVI recording (checked with ffprobe)
// and the format dialog's reports.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "support/CaptureRig.h"
#include "support/TestCameras.h"
#include "support/ToolRun.h"
#include "gsm610/Gsm610.h"
#include "ov263d/Ov263D.h"
#include "ovvideo/DriverDialogs.h"
#include "ovvideo/OvVideo.h"
#include "ovvideo/TestPatternCamera.h"
#include "ovvideo/V4l2Camera.h"
#include "platform/LittleEndian.h"

using capturetest::CaptureRig;
using capturetest::MessageLog;

namespace {

// Reads the little-endian 32-bit value at byte offset at. The caller must keep at + 4 within the
// array; ReadRecords does this through its loop condition, which needs 8 bytes from at for both
// the length and the time.
uint32_t u32(const QByteArray& bytes, qsizetype at) {
  return platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.constData() + at));
}

// One frame record of the video data file: an 8-byte header holding the whole record's length
// (header included) and its time in milliseconds, followed by the picture bytes.
struct Record {
  uint32_t length;
  uint32_t timeMs;
  QByteArray picture;
};

// The frame records of a video data file; fails the test on a broken record.
std::vector<Record> ReadRecords(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray data = file.readAll();
  std::vector<Record> records;
  qsizetype at = 0;
  // Walks the records end to end, each at the offset the previous length reached. For example,
  // records of 108 and 58 bytes give offsets 0 and 108, and the walk stops at 166, the file's
  // size.
  while (at + 8 <= data.size()) {
    const uint32_t length = u32(data, at);
    // A zero length ends the walk early, so the check after the loop counts the zero and
    // everything after it as trailing bytes.
    if (length == 0) break;
    EXPECT_GE(length, 8u);
    EXPECT_LE(at + static_cast<qsizetype>(length), data.size());
    // The failures above are only reported, so this break keeps a bad length from pushing at past
    // the data or leaving it where it is.
    if (length < 8 || at + static_cast<qsizetype>(length) > data.size()) break;
    // The picture is the record without its 8-byte header.
    records.push_back({length, u32(data, at + 4), data.mid(at + 8, length - 8)});
    at += length;
  }
  // The records must end exactly at the file's end, so a record cut short at the end of the file
  // fails the test.
  EXPECT_EQ(at, data.size()) << "trailing bytes in " << path.toStdString();
  return records;
}

// What the program wrote to its standard output, trimmed.
QString ToolOutput(const QString& program, const QStringList& args) {
  // Only the standard output is compared, trimmed so that a tool's closing newline does not break
  // comparisons with literal text such as "pcm_s16le,11025,1".
  return corvana::test::runTool(program, args).outText().trimmed();
}

// Each test gets a fresh rig, with the built-in devices, the manual clock, the working folder and
// the scripted user. It also gets a parent widget for the capture windows and a log that receives
// the windows' messages.
class OvVideoTest : public ::testing::Test {
 protected:
  // The test pattern's size is set before VdoCreate, so the device opens at deviceSize. The name
  // and the index are used only by the start modes that choose a device by them.
  HCAPWND Create(QSize deviceSize, uint32_t mode = VDO_MODE_DEFAULT, const char* name = nullptr,
                 uint32_t index = 0) {
    rig.devices.testPattern().size = deviceSize;
    VdoCreateBlock block;
    block.Flags = mode | VDO_FLAGS_BASE;
    block.DriverName = name;
    block.DeviceIndex = index;
    // parent and log.window are handed over here, so the window becomes a child of parent and its
    // messages reach the log.
    HCAPWND h = VdoCreate("", 0x44000000, 0, 0, 0, 0, &parent, &log.window, 0, &block);
    // The working folder is set only on a window that was created, so its recording files land
    // where rig.file() names them.
    if (h) VdoSetWorkingFolder(h, rig.folder().constData());
    return h;
  }

  CaptureRig rig;
  QWidget parent;
  // Every message the window sends is kept here. Tests clear entries before a step, then use
  // count() and of() to check what that step sent.
  MessageLog log;
};

TEST_F(OvVideoTest, DeviceListNamesTheTestPatternCamera) {
  char entries[VDO_MAX_DEVICES][VDO_DEVICE_NAME_BYTES];
  // The 'x' filler means STREQ can only pass if the entry was written together with its
  // terminator.
  std::memset(entries, 'x', sizeof entries);
  // The rig's device source offers the test pattern camera alone.
  ASSERT_EQ(VdoGetDeviceInstalled(entries), 1);
  EXPECT_STREQ(entries[0], ovvideo::TestPatternCamera::kName);

  // The system source: webcams first, the test pattern last; only the test pattern when the
  // built-in devices are asked for.
  ovvideo::setDeviceSource(nullptr);
  const QByteArray saved = qgetenv("CORVANA_DEVICES");
  qunsetenv("CORVANA_DEVICES");
  EXPECT_FALSE(ovvideo::SystemDevices::builtinOnly());
  const int all = VdoGetDeviceInstalled(entries);
  ASSERT_GE(all, 1);
  // Expected count: every webcam plus the test pattern, capped at VDO_MAX_DEVICES. For example,
  // two webcams give three entries.
  EXPECT_EQ(static_cast<std::size_t>(all),
            std::min<std::size_t>(VDO_MAX_DEVICES, ovvideo::V4l2Camera::list().size() + 1));
  // At the cap the test pattern may be the entry left out, so its place as the last entry is
  // checked only below the cap.
  if (all < VDO_MAX_DEVICES) {
    EXPECT_STREQ(entries[all - 1], ovvideo::TestPatternCamera::kName);
  }
  qputenv("CORVANA_DEVICES", "builtin");
  EXPECT_TRUE(ovvideo::SystemDevices::builtinOnly());
  EXPECT_EQ(VdoGetDeviceInstalled(entries), 1);
  EXPECT_STREQ(entries[0], ovvideo::TestPatternCamera::kName);
  // isNull tells an unset variable from an empty one, so the earlier state comes back exactly.
  if (saved.isNull()) {
    qunsetenv("CORVANA_DEVICES");
  } else {
    qputenv("CORVANA_DEVICES", saved);
  }
  // Gives the rest of the fixture the rig's built-in devices again.
  ovvideo::setDeviceSource(&rig.devices);
}

// builtin:N lists N numbered test-pattern cameras, each opening under its own name, and nothing
// past them.
TEST(SystemDevicesTest, SeveralTestPatternCamerasWhenAskedFor) {
  const QByteArray saved = qgetenv("CORVANA_DEVICES");
  const QString base = QString::fromLatin1(ovvideo::TestPatternCamera::kName);
  struct Case {
    const char* setting;
    std::size_t count;
  };
  // "builtin:99" lists a single camera, the same as plain "builtin".
  const Case cases[] = {{"builtin", 1}, {"builtin:2", 2}, {"builtin:4", 4}, {"builtin:99", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    qputenv("CORVANA_DEVICES", c.setting);
    ovvideo::SystemDevices system;
    const std::vector<QString> names = system.deviceNames();
    ASSERT_EQ(names.size(), c.count);
    EXPECT_EQ(names, ovvideo::BuiltinCameraNames(static_cast<int>(c.count)));
    for (std::size_t i = 0; i < c.count; ++i) {
      // A single camera carries the bare name; several are numbered from 1, so "builtin:2" lists
      // the name with " 1" and the name with " 2".
      EXPECT_EQ(names[i], c.count == 1 ? base : base + u' ' + QString::number(i + 1));
      const std::unique_ptr<ovvideo::VideoDevice> device = system.open(i);
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(device->name(), names[i]);
    }
    // An index one past the list opens nothing.
    EXPECT_EQ(system.open(c.count), nullptr);
  }
  qputenv("CORVANA_DEVICES", saved);
}

TEST_F(OvVideoTest, StartModesChooseTheDevice) {
  struct Case {
    uint32_t mode;
    const char* name;
    uint32_t index;
    bool starts;
  };
  // There is one device, so index 1 fails. A name starts the camera both by its display name and
  // by its identity, and an unknown name fails.
  const Case cases[] = {
      {VDO_MODE_DEFAULT, nullptr, 0, true},
      {VDO_MODE_CALLER, nullptr, 0, true},
      {VDO_MODE_INDEX, nullptr, 0, true},
      {VDO_MODE_INDEX, nullptr, 1, false},
      {VDO_MODE_NAME, ovvideo::TestPatternCamera::kName, 0, true},
      {VDO_MODE_NAME, "No Such Camera", 0, false},
      {VDO_MODE_NAME, "builtin:test-pattern", 0, true},  // its identity
      {VDO_MODE_NO_FOURCC, nullptr, 0, true},
      {VDO_MODE_YUY2, VDO_YUY2_DRIVER, 0, true},
  };
  for (const Case& c : cases) {
    HCAPWND h = Create(QSize(320, 240), c.mode, c.name, c.index);
    EXPECT_EQ(h != nullptr, c.starts) << "mode " << c.mode;
    if (h) {
      // The window is created as a hidden child of the given parent.
      EXPECT_EQ(h->parentWidget(), &parent);
      EXPECT_FALSE(h->isVisibleTo(&parent));
      // The one device, the test pattern, is at index 0 whatever the mode.
      EXPECT_EQ(VdoGetConnectIndex(h), 0);
      EXPECT_TRUE(VdoDestroy(h));
    }
  }
  // A device that refuses to start makes VdoCreate return null even in the default mode.
  rig.devices.testPattern().startFails = true;
  EXPECT_EQ(Create(QSize(320, 240)), nullptr);
}

// The identities come in the order of the names, and an identity opens its own device even
// where another device shows it as its name.
TEST_F(OvVideoTest, IdentitiesAreListedBesideTheNamesAndOpenTheirDevice) {
  testsupport::TestCameras cameras(rig.clock);
  // The second camera's name equals the first camera's identity, so a lookup must decide which of
  // the two it means.
  cameras.cameras = {{QStringLiteral("Cam"), QStringLiteral("v4l2:by-id/usb-cam")},
                     {QStringLiteral("v4l2:by-id/usb-cam"), QStringLiteral("v4l2:Odd@usb-2")},
                     {QStringLiteral("Cam #2"), QStringLiteral("v4l2:Cam@usb-3")}};
  ovvideo::setDeviceSource(&cameras);
  char names[VDO_MAX_DEVICES][VDO_DEVICE_NAME_BYTES] = {};
  char ids[VDO_MAX_DEVICES][VDO_DEVICE_NAME_BYTES] = {};
  // Names and identities both come out in the order of the cameras.
  ASSERT_EQ(VdoGetDeviceInstalled(names), 3);
  ASSERT_EQ(VdoGetDeviceIdInstalled(ids), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(QString::fromLocal8Bit(names[i]), cameras.cameras[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(QString::fromLocal8Bit(ids[i]), cameras.cameras[static_cast<std::size_t>(i)].id);
  }
  struct Case {
    const char* wanted;
    int index;  // the device opened (-1: none)
  } cases[] = {
      {"v4l2:by-id/usb-cam", 0},  // the identity, not the second device's name
      {"v4l2:Cam@usb-3", 2},
      {"Cam #2", 2},  // a name still opens its device
      {"v4l2:Gone@usb-9", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    VdoCreateBlock block;
    block.Flags = VDO_MODE_NAME | VDO_FLAGS_BASE;
    block.DriverName = c.wanted;
    HCAPWND h = VdoCreate("", 0x44000000, 0, 0, 0, 0, &parent, &log.window, 0, &block);
    // -1 stands for no window, so the failing case compares the same way as the others.
    EXPECT_EQ(h ? VdoGetConnectIndex(h) : -1, c.index);
    if (h) {
      EXPECT_TRUE(VdoDestroy(h));
    }
  }
  ovvideo::setDeviceSource(&rig.devices);
}

// A webcam's identity: its /dev/v4l/by-id link when one leads to its node (the first by name
// of several), else its card name and bus address; never the node number.
TEST(V4l2IdentityTest, ByIdLinkElseCardAndBus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString nodes = dir.filePath(QStringLiteral("dev"));
  const QString byId = dir.filePath(QStringLiteral("by-id"));
  ASSERT_TRUE(QDir().mkpath(nodes));
  ASSERT_TRUE(QDir().mkpath(byId));
  // Empty files stand in for the device nodes, as the links only need to resolve to them.
  for (const char* node : {"video0", "video2", "video4"}) {
    QFile file(nodes + u'/' + QLatin1String(node));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Two links lead to video2. The identity takes the first by name, "-index0", which sorts before
  // "-index0-alt".
  ASSERT_TRUE(QFile::link(nodes + QStringLiteral("/video2"),
                          byId + QStringLiteral("/usb-Acme_Cam_123-video-index0")));
  ASSERT_TRUE(QFile::link(nodes + QStringLiteral("/video2"),
                          byId + QStringLiteral("/usb-Acme_Cam_123-video-index0-alt")));
  // A relative link, resolved from the links folder: ../dev/video4 from by-id.
  ASSERT_TRUE(QFile::link(QStringLiteral("../dev/video4"),
                          byId + QStringLiteral("/usb-Dock_Cam-video-index0")));
  struct Case {
    const char* node;
    const char* folder;  // the links' folder ("": none there)
    QString id;
  } cases[] = {
      {"video2", "by-id", QStringLiteral("v4l2:by-id/usb-Acme_Cam_123-video-index0")},
      {"video4", "by-id", QStringLiteral("v4l2:by-id/usb-Dock_Cam-video-index0")},  // relative
      {"video0", "by-id", QStringLiteral("v4l2:Laptop Cam@usb-0000:00:14.0-5")},
      {"video2", "missing", QStringLiteral("v4l2:Laptop Cam@usb-0000:00:14.0-5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    // The arguments are the links folder, the node, the card name and the bus address. Without a
    // link, or when the folder is missing, the result is "v4l2:" + card + "@" + bus.
    EXPECT_EQ(ovvideo::V4l2Camera::Identity(
                  dir.filePath(QLatin1String(c.folder)), nodes + u'/' + QLatin1String(c.node),
                  QStringLiteral("Laptop Cam"), QStringLiteral("usb-0000:00:14.0-5")),
              c.id);
  }
}

TEST_F(OvVideoTest, NullHandleFailsEverywhere) {
  EXPECT_FALSE(VdoDestroy(nullptr));
  EXPECT_FALSE(VdoConnect(nullptr, 1));
  EXPECT_EQ(VdoGetVideoFormat(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(VdoGetVideoFormatSize(nullptr), 0u);
  EXPECT_FALSE(VdoSetVideoSize(nullptr, 320, 240));
  EXPECT_FALSE(VdoRecord(nullptr, 15, 50));
  EXPECT_FALSE(VdoRecordAVI(nullptr, 15));
  EXPECT_FALSE(VdoStop(nullptr));
  EXPECT_FALSE(VdoShowFormat(nullptr));
  EXPECT_FALSE(VdoFileSaveDIB(nullptr, "/tmp/x.bmp"));
  // None of the failing calls opens a dialog.
  EXPECT_EQ(rig.user.modals().size(), 0u);
}

TEST_F(OvVideoTest, FormatsAndSizes) {
  HCAPWND h = Create(QSize(384, 288));
  ASSERT_NE(h, nullptr);
  // 40 bytes is the size of a bitmap info header with no colour table.
  EXPECT_EQ(VdoGetVideoFormatSize(h), 40u);
  // With no buffer given, the call allocates the block, and the caller frees it with GlobalFree.
  auto* block = static_cast<ovvideo::BitmapInfoHeader*>(VdoGetVideoFormat(h, nullptr, 0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->biWidth, 384);
  EXPECT_EQ(block->biHeight, 288);
  EXPECT_EQ(block->biBitCount, 24);
  // 384 × 3 = 1152 bytes a row is already a multiple of 4, so the image size has no padding: 1152
  // × 288 = 331776.
  EXPECT_EQ(block->biSizeImage, 384u * 3 * 288);
  ovvideo::GlobalFree(block);
  EXPECT_EQ(h->size(), QSize(384, 288));  // the window takes the picture size

  // A refused size keeps the old one; an accepted one changes it.
  rig.devices.lastOpened()->setSize(QSize(384, 288));
  EXPECT_TRUE(VdoSetVideoSize(h, 160, 120));
  ovvideo::BitmapInfoHeader header;
  // Given a large enough buffer, the call fills it and returns the same pointer.
  ASSERT_EQ(VdoGetVideoFormat(h, &header, sizeof header), &header);
  EXPECT_EQ(header.biWidth, 160);
  EXPECT_EQ(header.biHeight, 120);
  EXPECT_TRUE(VdoSetExportSize(h, 176, 144));
  EXPECT_TRUE(VdoEnableExport(h, true));
  ASSERT_EQ(VdoGetExportFormat(h, &header, sizeof header), &header);
  EXPECT_EQ(header.biWidth, 176);
  EXPECT_EQ(header.biHeight, 144);
  // With export enabled, the window takes the export size rather than the device's size.
  EXPECT_EQ(h->size(), QSize(176, 144));
  EXPECT_TRUE(VdoIsSupportCIF(h));
  EXPECT_TRUE(VdoIsSupportQCIF(h));
  // The test pattern is not a DV device.
  EXPECT_EQ(VdoGetDeviceType(h) & VDO_DT_DV, 0u);
  VdoDestroy(h);

  // A refused size makes the camera's setSize fail. The device keeps 320x240, and CIF, 352x288, is
  // then reported as unsupported.
  rig.devices.testPattern().refused = {QSize(352, 288)};
  h = Create(QSize(320, 240));
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(VdoSetVideoSize(h, 352, 288));
  EXPECT_EQ(h->deviceSize(), QSize(320, 240));
  EXPECT_FALSE(VdoIsSupportCIF(h));
  VdoDestroy(h);
}

TEST_F(OvVideoTest, LivePictureFollowsFrameRateExportAndFreeze) {
  HCAPWND h = Create(QSize(160, 120));
  ASSERT_NE(h, nullptr);
  VdoSetExportSize(h, 176, 144);
  VdoEnableExport(h, true);
  // At 10 pictures a second, a run of 1000 ms gives about ten timer messages, and at least 9
  // allows for where the run starts.
  VdoSetFrameRate(h, 10);
  VdoSetDisplayRate(h, 10);
  rig.run(1000);
  // Picture messages need the video stream, which is enabled only further down.
  EXPECT_EQ(log.count(ovvideo::VM_VIDEOFRAME), 0);  // no frames without the video stream
  EXPECT_GE(log.count(ovvideo::VM_TIMER), 9);
  EXPECT_EQ(h->currentPicture().size(), QSize(176, 144));

  // One exported picture: DibRowBytes(176) is 528, already a multiple of 4, so 528 × 144 = 76032
  // bytes. Each frame's wParam must carry this number.
  log.frameBytes = ovvideo::DibRowBytes(176) * 144;
  VdoEnableVideoStream(h, true);
  log.entries.clear();
  rig.run(1000);
  const auto frames = log.of(ovvideo::VM_VIDEOFRAME);
  EXPECT_GE(frames.size(), 9u);
  // A second at 10 a second gives 9 to 11 frames, depending on where the run starts.
  EXPECT_LE(frames.size(), 11u);
  for (const auto& f : frames) EXPECT_EQ(f.wParam, ovvideo::DibRowBytes(176) * 144);
  // The bits are the exported test pattern of their moment: not all alike.
  EXPECT_NE(frames.front().bits, frames.back().bits);

  // A frozen picture stays; frames still flow.
  VdoFreeze(h, true);
  const QImage held = h->currentPicture();
  rig.run(500);
  EXPECT_EQ(h->currentPicture(), held);
  VdoFreeze(h, false);
  rig.run(500);
  EXPECT_NE(h->currentPicture(), held);

  // The owner's redraw query holds the picture as well.
  log.redrawAnswer = 1;
  const QImage kept = h->currentPicture();
  rig.run(500);
  EXPECT_EQ(h->currentPicture(), kept);

  // Disconnected: nothing at all.
  EXPECT_TRUE(VdoConnect(h, false));
  log.entries.clear();
  rig.run(500);
  EXPECT_TRUE(log.entries.empty());
  EXPECT_TRUE(VdoConnect(h, true));
  rig.run(300);
  EXPECT_GT(log.count(ovvideo::VM_VIDEOFRAME), 0);

  // The still as a BMP file.
  const QString bmp = rig.file("still.bmp");
  // The current picture is saved as a BMP at the export size.
  EXPECT_TRUE(VdoFileSaveDIB(h, bmp.toLocal8Bit().constData()));
  EXPECT_EQ(QImage(bmp).size(), QSize(176, 144));
  VdoDestroy(h);
}

TEST_F(OvVideoTest, CompressedRecordingWritesDecodableRecordsAndSound) {
  HCAPWND h = Create(QSize(320, 240));
  ASSERT_NE(h, nullptr);
  VdoSetExportSize(h, 352, 288);
  VdoEnableExport(h, true);
  VdoEnableAudioStream(h, true);
  // The short run before recording lets the live picture start, and clearing the log keeps only
  // the recording's messages.
  rig.run(100);
  log.entries.clear();
  ASSERT_TRUE(VdoRecord(h, 15, 60));
  rig.run(2000);
  ASSERT_TRUE(VdoStop(h));
  // After a stop there is no recording left, so a second stop fails.
  EXPECT_FALSE(VdoStop(h));  // nothing left to stop
  // The end message is posted, so it only arrives once posted messages are processed.
  platform::ProcessPostedMessages();

  const auto begins = log.of(ovvideo::VM_COMPRESSBEGIN);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].width, 352);
  EXPECT_EQ(begins[0].height, 288);
  const auto ends = log.of(ovvideo::VM_COMPRESSEND);
  ASSERT_EQ(ends.size(), 1u);
  // wParam 1 on the end message marks a recording that was stopped, not one cut off early; it must
  // also be the last message.
  EXPECT_EQ(ends[0].wParam, 1u);
  EXPECT_EQ(log.entries.back().msg, ovvideo::VM_COMPRESSEND);

  const auto compressed = log.of(ovvideo::VM_COMPRESS);
  const std::vector<Record> records = ReadRecords(rig.file("ovAviFile.dat"));
  // Each record was announced by one VM_COMPRESS message, whose wParam is that record's picture
  // size.
  ASSERT_EQ(records.size(), compressed.size());
  ASSERT_GE(records.size(), 29u);
  ASSERT_LE(records.size(), 32u);
  // Times start at 0 and must rise strictly from record to record.
  EXPECT_EQ(records.front().timeMs, 0u);
  H263Handle decoder = H263DecompressBegin(0);
  ASSERT_NE(decoder, nullptr);
  QByteArray stream;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(records[i].timeMs, records[i - 1].timeMs);
    }
    EXPECT_EQ(compressed[i].wParam, static_cast<uintptr_t>(records[i].picture.size()));
    H263DecodeRecord r;
    r.input = reinterpret_cast<const uint8_t*>(records[i].picture.constData());
    r.inputLength = static_cast<uint32_t>(records[i].picture.size());
    EXPECT_NE(H263Decompress(decoder, &r), 0) << "picture " << i;
    int w = 0, hgt = 0, row = 0;
    // Every picture decodes at the export size, 352x288.
    ASSERT_NE(H263DecompressPictureSize(decoder, &w, &hgt, &row), 0);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(hgt, 288);
    // The pictures are joined end to end, to be checked by ffprobe as a raw H.263 stream.
    stream += records[i].picture;
  }
  H263DecompressEnd(decoder);
  // Over 2000 ms, the last picture's time falls between 1900 and 2000.
  EXPECT_LE(records.back().timeMs, 2000u);
  EXPECT_GE(records.back().timeMs, 1900u);

  // ffmpeg reads the pictures as an H.263 stream too.
  const QString raw = rig.file("pictures.h263");
  QFile out(raw);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(stream);
  out.close();
  const QString counted = ToolOutput(
      "ffprobe", {"-v", "error", "-f", "h263", "-count_frames", "-select_streams", "v:0",
                  "-show_entries", "stream=nb_read_frames,width,height", "-of", "csv=p=0", raw});
  // The expected line is width, height and the number of frames read, e.g. "352,288,30".
  EXPECT_EQ(counted, QString("352,288,%1").arg(records.size()));

  // The sound: a GSM WAV with its length at byte 44, two seconds of it.
  QFile wav(rig.file("ovAudio.dat"));
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  const QByteArray sound = wav.readAll();
  gsm610::Gsm610Wav::Info info;
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(reinterpret_cast<const uint8_t*>(sound.constData()),
                                       static_cast<std::size_t>(sound.size()), info));
  // The sound data starts at byte 48, and the 32-bit value at byte 44 holds its length in bytes.
  EXPECT_EQ(info.dataOffset, 48u);
  EXPECT_EQ(u32(sound, 44), static_cast<uint32_t>(sound.size() - 48));
  EXPECT_EQ((sound.size() - 48) % 65, 0);
  // Each 65-byte GSM block holds 320 samples at 11025 Hz. Two seconds are 22050 samples, about 69
  // blocks, so about 4485 bytes.
  const double seconds = (sound.size() - 48) / 65.0 * 320.0 / 11025.0;
  EXPECT_NEAR(seconds, 2.0, 0.1);
  const QString duration =
      ToolOutput("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate", "-of",
                             "csv=p=0", rig.file("ovAudio.dat")});
  // ffprobe reads the file as GSM in the WAV packing at 11025 Hz.
  EXPECT_EQ(duration, "gsm_ms,11025");
  VdoDestroy(h);
}

TEST_F(OvVideoTest, RecordsEveryPictureSizeTheClassesUse) {
  struct Case {
    QSize device;
    std::optional<QSize> exported;
    bool stretch;
  };
  // 360x240 exported as 352x234 and stretched; 160x120 and 800x600 at device size; 384x288
  // exported as 640x480.
  const Case cases[] = {
      {{360, 240}, QSize(352, 234), true},  // coded two rows taller, decoded picture starts with it
      {{160, 120}, std::nullopt, false},    // not a baseline size: H.263+
      {{800, 600}, std::nullopt, false},
      {{384, 288}, QSize(640, 480), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.width());
    HCAPWND h = Create(c.device);
    ASSERT_NE(h, nullptr);
    if (c.exported) {
      VdoSetExportSize(h, c.exported->width(), c.exported->height());
      VdoEnableExport(h, true);
    }
    VdoEnableStretch(h, c.stretch);
    VdoEnableAudioStream(h, false);
    // The recorded picture is the export size when one is set, else the device size.
    const QSize picture = c.exported.value_or(c.device);
    ASSERT_TRUE(VdoRecord(h, 15, 50));
    rig.run(500);
    ASSERT_TRUE(VdoStop(h));
    platform::ProcessPostedMessages();
    const std::vector<Record> records = ReadRecords(rig.file("ovAviFile.dat"));
    // A 500 ms run leaves at least 7 records.
    ASSERT_GE(records.size(), 7u);
    H263Handle decoder = H263DecompressBegin(0);
    for (const Record& record : records) {
      H263DecodeRecord r;
      r.input = reinterpret_cast<const uint8_t*>(record.picture.constData());
      r.inputLength = static_cast<uint32_t>(record.picture.size());
      ASSERT_NE(H263Decompress(decoder, &r), 0);
      int w = 0, hgt = 0, row = 0;
      H263DecompressPictureSize(decoder, &w, &hgt, &row);
      EXPECT_EQ(w, picture.width());
      // A decoded picture may be two rows taller than the recorded one.
      EXPECT_TRUE(hgt == picture.height() || hgt == picture.height() + 2) << hgt;
    }
    H263DecompressEnd(decoder);
    // The window shows the picture: stretched over the whole window, or at its own size.
    h->show();
    // When stretched, the window is twice the picture's size in each direction.
    if (c.stretch) h->resize(picture.width() * 2, picture.height() * 2);
    const QImage shown = h->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage current = h->currentPicture().convertToFormat(QImage::Format_RGB32);
    const int scale = c.stretch ? 2 : 1;
    for (QPoint p : {QPoint(5, 5), QPoint(picture.width() / 2, picture.height() / 3)}) {
      // Window pixels are sampled at the middle of each scaled block. With scale 2, point (5,5) is
      // read at (11,11); with scale 1, nothing is added.
      EXPECT_EQ(shown.pixel(p * scale + QPoint(scale / 2, scale / 2)), current.pixel(p))
          << p.x() << "," << p.y();
    }
    VdoDestroy(h);
  }
}

TEST_F(OvVideoTest, RecordingWithoutSoundWritesNoSoundFile) {
  HCAPWND h = Create(QSize(176, 144));
  ASSERT_NE(h, nullptr);
  VdoEnableAudioStream(h, false);
  ASSERT_TRUE(VdoRecord(h, 15, 50));
  // A window records once at a time, and its size is fixed while it records.
  EXPECT_FALSE(VdoRecord(h, 15, 50));          // one recording at a time
  EXPECT_FALSE(VdoSetVideoSize(h, 160, 120));  // no size change while recording
  rig.run(500);
  ASSERT_TRUE(VdoStop(h));
  platform::ProcessPostedMessages();
  // Without sound, no sound file is written at all.
  EXPECT_FALSE(QFile::exists(rig.file("ovAudio.dat")));
  EXPECT_GE(ReadRecords(rig.file("ovAviFile.dat")).size(), 7u);
  VdoDestroy(h);
}

TEST_F(OvVideoTest, FullDiskEndsTheRecordingWithCompleteRecords) {
  // What two seconds take without a limit; the disk then holds about half of that.
  HCAPWND h = Create(QSize(176, 144));
  ASSERT_NE(h, nullptr);
  VdoEnableAudioStream(h, false);
  ASSERT_TRUE(VdoRecord(h, 15, 60));
  rig.run(2000);
  ASSERT_TRUE(VdoStop(h));
  VdoDestroy(h);
  platform::ProcessPostedMessages();
  // The size of a two-second recording with no limit; half of it is the budget for the first two
  // cases.
  const int64_t twoSeconds = QFileInfo(rig.file("ovAviFile.dat")).size();
  ASSERT_GT(twoSeconds, 0);

  struct Case {
    bool audio;
    int64_t space;
  };
  // Cases: half the space without sound, the same with sound, and 40 bytes with sound.
  for (const Case c : {Case{false, twoSeconds / 2}, Case{true, twoSeconds / 2}, Case{true, 40}}) {
    SCOPED_TRACE(testing::Message() << "audio " << c.audio << " space " << c.space);
    log.entries.clear();
    h = Create(QSize(176, 144));
    ASSERT_NE(h, nullptr);
    VdoEnableAudioStream(h, c.audio);
    VdoSetDiskSpace(h, c.space);
    // The sound file's header takes 48 bytes, so a budget of 40 leaves no room for it and the
    // recording must refuse to start.
    if (c.space < 48) {
      // Not even the sound file's header fits: the recording does not start.
      EXPECT_FALSE(VdoRecord(h, 15, 60));
      VdoDestroy(h);
      continue;
    }
    ASSERT_TRUE(VdoRecord(h, 15, 60));
    // The run is twice the length the budget holds, so the disk fills before it ends.
    rig.run(4000);
    const auto ends = log.of(ovvideo::VM_COMPRESSEND);
    ASSERT_EQ(ends.size(), 1u);
    // wParam 0 marks a recording that ended on its own, unlike the 1 of a stopped one. Since it
    // has ended already, the stop below fails.
    EXPECT_EQ(ends[0].wParam, 0u);
    EXPECT_FALSE(VdoStop(h));
    const std::vector<Record> records = ReadRecords(rig.file("ovAviFile.dat"));
    EXPECT_FALSE(records.empty());
    // The message count matches the records, so every picture announced reached the file as a
    // whole record.
    EXPECT_EQ(records.size(), log.of(ovvideo::VM_COMPRESS).size());
    int64_t used = QFileInfo(rig.file("ovAviFile.dat")).size();
    if (c.audio) {
      QFile wav(rig.file("ovAudio.dat"));
      ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
      const QByteArray sound = wav.readAll();
      used += sound.size();
      // The sound file still states its true data length and holds only whole 65-byte blocks.
      EXPECT_EQ(u32(sound, 44), static_cast<uint32_t>(sound.size() - 48));
      EXPECT_EQ((sound.size() - 48) % 65, 0);
    }
    // The video and sound files together stay within the budget.
    EXPECT_LE(used, c.space);
    VdoDestroy(h);
  }
}

TEST_F(OvVideoTest, AviRecordingHasPicturesAndSound) {
  HCAPWND h = Create(QSize(320, 240));
  ASSERT_NE(h, nullptr);
  VdoEnableAudioStream(h, true);
  ASSERT_TRUE(VdoRecordAVI(h, 10));
  rig.run(2000);
  ASSERT_TRUE(VdoStop(h));
  platform::ProcessPostedMessages();
  ASSERT_EQ(log.count(ovvideo::VM_COMPRESSEND), 1);
  EXPECT_EQ(log.of(ovvideo::VM_COMPRESSEND)[0].wParam, 1u);
  // Every VM_COMPRESS message must be a picture in the AVI, so the frame count ffprobe reads must
  // equal it.
  const int pictures = log.count(ovvideo::VM_COMPRESS);
  EXPECT_GE(pictures, 20);
  const QString avi = rig.file("ovAVIFile.avi");
  EXPECT_EQ(ToolOutput("ffprobe",
                       {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                        "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avi}),
            QString("mjpeg,320,240,%1").arg(pictures));
  // The sound is stored as 16-bit little-endian PCM, mono, at 11025 Hz.
  EXPECT_EQ(
      ToolOutput("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", avi}),
      "pcm_s16le,11025,1");
  // ffmpeg decodes two seconds of sound from it.
  const QString raw = rig.file("sound.raw");
  ToolOutput("ffmpeg", {"-v", "error", "-y", "-i", avi, "-map", "0:a", "-f", "s16le", raw});
  // Bytes / 2 bytes per sample / 11025 gives seconds; 44100 bytes make 2.0.
  EXPECT_NEAR(QFileInfo(raw).size() / 2.0 / 11025.0, 2.0, 0.15);
  VdoDestroy(h);
}

TEST_F(OvVideoTest, FormatDialogReportsTheChosenSize) {
  struct Case {
    QSize chosen;
    uint32_t expected;
    QSize device;  // afterwards
  };
  // 640x480 is refused by the device, for the third case.
  rig.devices.testPattern().refused = {QSize(640, 480)};
  // A new size is reported as changed, the same size as not changed, and a refused size as not
  // supported, with the device keeping 320x240.
  const Case cases[] = {
      {QSize(160, 120), ovvideo::VM_VIDEOFORMATCHANGED, QSize(160, 120)},
      {QSize(320, 240), ovvideo::VM_FORMATNOTCHANGE, QSize(320, 240)},
      {QSize(640, 480), ovvideo::VM_VIDEOFORMATNOTSUPPORT, QSize(320, 240)},
  };
  for (const Case& c : cases) {
    HCAPWND h = Create(QSize(320, 240));
    ASSERT_NE(h, nullptr);
    log.entries.clear();
    // The callback picks the size in the dialog VdoShowFormat opens; that dialog is then answered
    // Accepted.
    rig.user.answerModal(QDialog::Accepted, [&](QDialog& dialog) {
      auto* format = dynamic_cast<ovvideo::FormatDialog*>(&dialog);
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->chosenSize(), QSize(320, 240));  // the current size is selected
      EXPECT_TRUE(format->selectSize(c.chosen));
    });
    EXPECT_TRUE(VdoShowFormat(h));
    platform::ProcessPostedMessages();
    EXPECT_EQ(log.count(c.expected), 1) << c.chosen.width();
    EXPECT_EQ(h->deviceSize(), c.device);
    // Only the changed and not-changed reports are checked for the device's size.
    if (c.expected != ovvideo::VM_VIDEOFORMATNOTSUPPORT) {
      EXPECT_EQ(log.of(c.expected)[0].width, c.device.width());
      EXPECT_EQ(log.of(c.expected)[0].height, c.device.height());
    }
    VdoDestroy(h);
  }
  // Cancelled: nothing changes, nothing is reported.
  HCAPWND h = Create(QSize(320, 240));
  log.entries.clear();
  rig.user.answerModal(QDialog::Rejected);
  // A cancelled dialog makes VdoShowFormat return false and sends neither report.
  EXPECT_FALSE(VdoShowFormat(h));
  platform::ProcessPostedMessages();
  EXPECT_EQ(log.count(ovvideo::VM_VIDEOFORMATCHANGED) + log.count(ovvideo::VM_FORMATNOTCHANGE), 0);
  VdoDestroy(h);
}

TEST_F(OvVideoTest, SourceAndDisplayDialogsApplyTheirValues) {
  HCAPWND h = Create(QSize(176, 144));
  ASSERT_NE(h, nullptr);
  rig.user.answerModal(QDialog::Accepted, [](QDialog& dialog) {
    auto* source = dynamic_cast<ovvideo::SourceDialog*>(&dialog);
    ASSERT_NE(source, nullptr);
    // The source dialog's value must reach the device's controls, where brightness is read back
    // below.
    EXPECT_TRUE(source->setValue(ovvideo::TestPatternCamera::kBrightness, 200));
  });
  EXPECT_TRUE(VdoShowSource(h));
  int brightness = -1;
  for (const auto& control : h->device().controls()) {
    if (control.id == ovvideo::TestPatternCamera::kBrightness) brightness = control.value;
  }
  EXPECT_EQ(brightness, 200);
  rig.user.answerModal(QDialog::Accepted, [](QDialog& dialog) {
    auto* display = dynamic_cast<ovvideo::DisplayDialog*>(&dialog);
    ASSERT_NE(display, nullptr);
    display->setDisplayRate(5);
  });
  EXPECT_TRUE(VdoShowDisplay(h));
  EXPECT_EQ(h->displayRate(), 5);
  // Only the two answered dialogs opened.
  EXPECT_EQ(rig.user.unexpectedCount(), 0);
  VdoDestroy(h);
}

TEST(TestPatternCameraTest, PatternIsRepeatableMovesAndFollowsControls) {
  const QImage a = ovvideo::TestPatternCamera::pattern(QSize(352, 288), 500);
  EXPECT_EQ(a, ovvideo::TestPatternCamera::pattern(QSize(352, 288), 500));
  EXPECT_NE(a, ovvideo::TestPatternCamera::pattern(QSize(352, 288), 1500));
  const QImage bright = ovvideo::TestPatternCamera::pattern(QSize(352, 288), 500, 220);
  // The third argument sets the brightness. At 220, the right-hand point may be no darker and the
  // left-hand point must be brighter.
  EXPECT_GT(qGray(bright.pixel(340, 250)), qGray(a.pixel(340, 250)) - 1);
  EXPECT_GT(qGray(bright.pixel(20, 250)), qGray(a.pixel(20, 250)));
  // The pattern has exactly the asked size for every size the recording test uses.
  for (QSize size : {QSize(160, 120), QSize(360, 240), QSize(800, 600), QSize(384, 288)}) {
    EXPECT_EQ(ovvideo::TestPatternCamera::pattern(size, 0).size(), size);
  }
  ovvideo::TestPatternCamera::Options options;
  options.refused = {QSize(160, 120)};
  ovvideo::TestPatternCamera camera(options);
  // A refused size fails, and an accepted one becomes the camera's size.
  EXPECT_FALSE(camera.setSize(QSize(160, 120)));
  EXPECT_TRUE(camera.setSize(QSize(800, 600)));
  EXPECT_EQ(camera.size(), QSize(800, 600));
  QImage picture;
  // A camera that has not been started gives no picture.
  EXPECT_FALSE(camera.grab(0, picture));  // not started
  ASSERT_TRUE(camera.start());
  ASSERT_TRUE(camera.grab(0, picture));
  EXPECT_EQ(picture.size(), QSize(800, 600));
}

}  // namespace
