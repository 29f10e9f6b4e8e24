// The capture component against the test-pattern camera: the size-class rules of StartUp, the
// creation block per start mode, Connect, frame rate and freezing, the format messages, the
// frame and recording events with a full disk, self-drawing, and a whole recording assembled
// into a message and read back with the message reader.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "support/CaptureRig.h"
#include "support/ToolRun.h"
#include "capture/capvideo/TCapVideo.h"
#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"
#include "ov263d/Ov263D.h"
#include "ovvideo/DeviceSource.h"
#include "ovvideo/DriverDialogs.h"
#include "platform/DrawDib.h"
#include "platform/DrawDibCanvas.h"

using capturetest::CaptureRig;

namespace capture {
namespace {

// Counts of every event the component raised.
struct EventLog {
  // Each count is raised by exactly one handler that attach installs; a test resets them all at
  // once by assigning a fresh EventLog and then calling attach again.
  int frames = 0, frameStops = 0, formatChanged = 0, compress = 0, compressBegin = 0,
      compressEnd = 0, formatError = 0, snapshot = 0, formatNotChange = 0, recordFail = 0;
  // The raw value of the last OnCompress bits argument, kept as an integer; nothing here reads
  // memory through it.
  uintptr_t lastCompressBits = 0;

  // Replaces ten of the component's handlers with lambdas that capture this, so the log has to
  // stay at the same address for as long as the component can raise events.
  void attach(TCapVideo& cap) {
    // The two uintptr_t arguments are ignored; only the number of frames matters here.
    cap.OnVideoFrame = [this](QObject*, uintptr_t, uintptr_t) { ++frames; };
    cap.OnVideoFrameStop = [this](QObject*) { ++frameStops; };
    cap.OnVideoFormatChanged = [this](QObject*) { ++formatChanged; };
    // Besides counting, keeps the bits argument so a later check can compare it.
    cap.OnCompress = [this](QObject*, uintptr_t, uintptr_t bits) {
      ++compress;
      lastCompressBits = bits;
    };
    cap.OnCompressBegin = [this](QObject*, uintptr_t, uintptr_t) { ++compressBegin; };
    cap.OnCompressEnd = [this](QObject*) { ++compressEnd; };
    cap.OnVideoFormatError = [this](QObject*) { ++formatError; };
    cap.OnSnapshot = [this](QObject*) { ++snapshot; };
    cap.OnFormatNotChange = [this](QObject*) { ++formatNotChange; };
    cap.OnRecordFail = [this](QObject*) { ++recordFail; };
  }
};

// Which calls of the camera throw, as a driver failing in a way nobody planned for would.
struct Faults {
  // Every flag starts false, so a default Faults passes each call straight to the inner camera;
  // the tests switch the camera back to normal by assigning Faults{}.
  bool open = false;          // opening the device (inside VdoCreate)
  bool setSize = false;       // a new picture size (VdoSetVideoSize)
  bool size = false;          // the current size (the library's format copies)
  bool deviceType = false;    // VdoGetDeviceType
  bool supportsSize = false;  // VdoIsSupportCIF / VdoIsSupportQCIF
};

// [[noreturn]] lets each override call Fail without writing a return after it; the message names
// the call so a stray exception can be traced.
[[noreturn]] void Fail(const char* call) {
  throw std::runtime_error(std::string("camera fault in ") + call);
}

// The test-pattern camera with the faults switched on in a Faults record it watches.
class FaultyCamera : public ovvideo::VideoDevice {
 public:
  // Takes ownership of the opened device but only borrows the Faults record, which must outlive
  // the camera; flags flipped after opening take effect on the very next call.
  FaultyCamera(std::unique_ptr<ovvideo::VideoDevice> inner, const Faults& faults)
      : inner_(std::move(inner)), faults_(faults) {}
  QString name() const override { return inner_->name(); }
  std::vector<QSize> sizes() const override { return inner_->sizes(); }
  // Throws before asking the inner device, so a faulted size read never reaches the test pattern.
  QSize size() const override {
    if (faults_.size) Fail("size");
    return inner_->size();
  }
  bool setSize(QSize size) override {
    if (faults_.setSize) Fail("setSize");
    return inner_->setSize(size);
  }
  bool supportsSize(QSize size) const override {
    if (faults_.supportsSize) Fail("supportsSize");
    return inner_->supportsSize(size);
  }
  // start, stop, grab and the controls are never faulted; they pass straight through.
  bool start() override { return inner_->start(); }
  void stop() override { inner_->stop(); }
  bool grab(uint32_t timeMs, QImage& picture) override { return inner_->grab(timeMs, picture); }
  std::vector<ovvideo::VideoControl> controls() const override { return inner_->controls(); }
  bool setControl(uint32_t id, int value) override { return inner_->setControl(id, value); }
  uint32_t deviceType() const override {
    if (faults_.deviceType) Fail("deviceType");
    return inner_->deviceType();
  }

 private:
  std::unique_ptr<ovvideo::VideoDevice> inner_;
  // A reference rather than a copy, so one Faults object steers the source and every camera it has
  // opened.
  const Faults& faults_;
};

// The rig's devices, each opened as a FaultyCamera.
class FaultyDevices : public ovvideo::DeviceSource {
 public:
  // Wraps the rig's built-in devices by reference; names and the clock come unchanged from them.
  FaultyDevices(ovvideo::BuiltinDevices& inner, const Faults& faults)
      : inner_(inner), faults_(faults) {}
  platform::Clock& clock() override { return inner_.clock(); }
  std::vector<QString> deviceNames() override { return inner_.deviceNames(); }
  // The open fault fires before the inner device is touched; a null from the inner source is
  // returned as null, and any device that does open is wrapped so it watches the same Faults
  // record.
  std::unique_ptr<ovvideo::VideoDevice> open(std::size_t index) override {
    if (faults_.open) Fail("open");
    std::unique_ptr<ovvideo::VideoDevice> device = inner_.open(index);
    if (!device) return nullptr;
    return std::make_unique<FaultyCamera>(std::move(device), faults_);
  }

 private:
  ovvideo::BuiltinDevices& inner_;
  const Faults& faults_;
};

// The form owns the component and the drawing panel as Qt children, so neither pointer is deleted
// by hand; the component sits at (10, 20) so StartUp's move of the panel can be seen.
class TCapVideoTest : public ::testing::Test {
 protected:
  TCapVideoTest() {
    form.resize(800, 700);
    cap = new TCapVideo(&form);
    cap->move(10, 20);
    drawPanel = new QWidget(&form);
    events.attach(*cap);
  }
  // Shutting down first and then delivering posted messages lets events raised by the shutdown
  // reach the handlers while the log and rig still exist.
  ~TCapVideoTest() override {
    cap->ShutDown();
    platform::ProcessPostedMessages();
  }

  // Sets the test pattern's size before StartUp reads it; on success the working folder is pointed
  // at the rig's folder so the recording files land where the checks look, and a null handle is
  // returned untouched.
  HCAPWND Start(QSize device, int sizeClass, unsigned long mode = 1, const char* name = nullptr) {
    rig.devices.testPattern().size = device;
    HCAPWND h = cap->StartUp(mode, sizeClass, name, 0, drawPanel);
    if (h) VdoSetWorkingFolder(h, rig.folder().constData());
    return h;
  }

  // The working files of an ended recording: the sound file's length field covers its samples,
  // and the video data file holds pictures.
  void ExpectFinishedRecordingFiles() {
    QFile wav(rig.file("ovAudio.dat"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray sound = wav.readAll();
    // 48 bytes is the least that holds the 4-byte field read at byte 44.
    ASSERT_GE(sound.size(), 48);
    uint32_t length = 0;
    // memcpy reads the field without an unaligned access, in the machine's own byte order.
    std::memcpy(&length, sound.constData() + 44, 4);
    // The field must count every byte after the first 48; for a 10048-byte file it must hold
    // 10000.
    EXPECT_EQ(length, static_cast<uint32_t>(sound.size() - 48));
    EXPECT_GT(QFileInfo(rig.file("ovAviFile.dat")).size(), 0);
  }

  // PBitmapInfo is null when the component is not started, is disconnected or could not copy the
  // format; an invalid QSize then compares unequal to any real size instead of crashing.
  static QSize BitmapSize(const TCapVideo& c) {
    const ovvideo::BitmapInfoHeader* info = c.PBitmapInfo();
    return info ? QSize(info->biWidth, info->biHeight) : QSize();
  }

  CaptureRig rig;
  QWidget form;
  TCapVideo* cap;
  QWidget* drawPanel;
  EventLog events;
};

// One start of the test pattern: its size and the requested class, the sizes it refuses to switch
// to, whether StartUp returns a handle, and what the component and capture window show afterwards.
struct SizeCase {
  QSize device;
  int requested;
  std::vector<QSize> refused;
  bool starts;
  int suggest;
  int sizeClass;
  std::optional<QSize> exported;  // export size when export is on
  bool stretch;
  QRect window;
  QSize deviceAfter;
};

TEST_F(TCapVideoTest, StartUpAppliesTheSizeClassRules) {
  // Example: a 384x288 camera asked for class 1 gets suggestion 7 and class 2, is switched to
  // 160x120 and exported at 176x144; refusing 160x120 makes the start fail. A 360x240 camera is
  // exported stretched at 352x234 and placed 27 pixels down, which is (288 - 234) / 2.
  const SizeCase cases[] = {
      {{160, 120}, 1, {}, true, 1, 1, QSize(176, 144), false, {0, 0, 176, 144}, {160, 120}},
      {{120, 96}, 4, {}, true, 1, 1, QSize(176, 144), false, {0, 0, 176, 144}, {120, 96}},
      {{176, 144}, 4, {}, true, 2, 2, std::nullopt, false, {0, 0, 176, 144}, {176, 144}},
      {{320, 240}, 1, {}, true, 4, 4, QSize(352, 288), false, {0, 0, 352, 288}, {320, 240}},
      {{352, 288}, 1, {}, true, 5, 5, std::nullopt, false, {0, 0, 352, 288}, {352, 288}},
      {{360, 240}, 4, {}, true, 8, 8, QSize(352, 234), true, {0, 27, 352, 234}, {360, 240}},
      {{640, 480}, 1, {}, true, 6, 6, std::nullopt, false, {0, 0, 640, 480}, {640, 480}},
      {{800, 600}, 4, {}, true, 6, 6, std::nullopt, false, {0, 0, 640, 480}, {800, 600}},
      {{384, 288}, 1, {}, true, 7, 2, QSize(176, 144), false, {0, 0, 176, 144}, {160, 120}},
      {{384, 288}, 1, {{160, 120}}, false, 0, 0, std::nullopt, false, {}, {}},
      {{384, 288}, 4, {}, true, 8, 5, QSize(352, 288), false, {0, 0, 352, 288}, {320, 240}},
      {{384, 288}, 6, {}, true, 9, 6, QSize(640, 480), false, {0, 0, 640, 480}, {640, 480}},
      {{384, 288}, 6, {{640, 480}}, false, 0, 0, std::nullopt, false, {}, {}},
      {{384, 288}, 0, {}, true, -1, 0, std::nullopt, false, {0, 0, 384, 288}, {384, 288}},
      {{400, 300}, 2, {}, true, -1, 2, std::nullopt, false, {0, 0, 400, 300}, {400, 300}},
  };
  // Each successful case ends with ShutDown, so every case goes through a first start rather than
  // the second-start path, which only changes the class.
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.device.width() << "x" << c.device.height() << " class " << c.requested);
    // The refused sizes are set before Start, so they apply to this case's start only.
    rig.devices.testPattern().refused = c.refused;
    HCAPWND h = Start(c.device, c.requested);
    // An ASSERT here stops the loop, since every later check depends on whether a handle came
    // back.
    ASSERT_EQ(h != nullptr, c.starts);
    EXPECT_EQ(cap->CaptureHandle(), h);
    // A failed start must leave neither a connection nor a copied format behind.
    if (!h) {
      EXPECT_FALSE(cap->Connected());
      EXPECT_EQ(cap->PBitmapInfo(), nullptr);
      continue;
    }
    EXPECT_EQ(cap->SuggestFormat(), c.suggest);
    EXPECT_EQ(cap->SizeClass(), c.sizeClass);
    // The component's export flag and the library's export must agree after a first start.
    EXPECT_EQ(cap->IsExportOn(), c.exported.has_value());
    EXPECT_EQ(h->exportEnabled(), c.exported.has_value());
    if (c.exported) {
      EXPECT_EQ(h->exportSize(), *c.exported);
    }
    EXPECT_EQ(h->stretchEnabled(), c.stretch);
    EXPECT_EQ(h->geometry(), c.window);
    EXPECT_TRUE(h->isVisibleTo(cap));
    EXPECT_EQ(h->deviceSize(), c.deviceAfter);
    // The copied format follows the export size while export is on, otherwise the device's size
    // after the start.
    EXPECT_EQ(BitmapSize(*cap), c.exported ? *c.exported : c.deviceAfter);
    EXPECT_TRUE(cap->Connected());
    EXPECT_TRUE(cap->QueryDrawCaps());
    EXPECT_FALSE(cap->IsDeviceDV());
    EXPECT_TRUE(cap->SupportQCIF());
    EXPECT_EQ(cap->DrawingPanel(), drawPanel);
    // StartUp moves the drawing panel onto the component's own position.
    EXPECT_EQ(drawPanel->pos(), cap->pos());
    EXPECT_EQ(h->frameRate(), 15);
    EXPECT_TRUE(h->audioStream());
    // ShutDown reports true while a capture window exists, and drops the format copy.
    EXPECT_TRUE(cap->ShutDown());
    EXPECT_EQ(cap->PBitmapInfo(), nullptr);
  }
}

// A second StartUp on a running component returns the same handle, keeps the format copy and the
// drawing panel even though it is passed null, and keeps the suggestion 4 from the 320x240 start;
// only SizeClass becomes 6.
TEST_F(TCapVideoTest, SecondStartUpOnlyChangesTheSizeClass) {
  HCAPWND h = Start(QSize(320, 240), 1);
  ASSERT_NE(h, nullptr);
  const ovvideo::BitmapInfoHeader* info = cap->PBitmapInfo();
  EXPECT_EQ(cap->StartUp(1, 6, nullptr, 0, nullptr), h);
  EXPECT_EQ(cap->SizeClass(), 6);
  EXPECT_EQ(cap->SuggestFormat(), 4);
  EXPECT_EQ(cap->PBitmapInfo(), info);
  EXPECT_EQ(cap->DrawingPanel(), drawPanel);
  EXPECT_TRUE(cap->IsExportOn());
}

TEST_F(TCapVideoTest, CreationBlockFollowsTheStartMode) {
  struct Case {
    unsigned long mode;
    const char* name;
    uint32_t flags;
    uint32_t fourcc;
    const char* driver;  // expected text at DriverName (nullptr: null pointer)
    bool caller;
  };
  // Mode 8 picks a device by name, so the test pattern's own name must let it start.
  const char* camera = ovvideo::TestPatternCamera::kName;
  // Run in this order: fields a mode does not write keep what the previous start left.
  const Case cases[] = {
      {1, nullptr, 0xC0011, 0, nullptr, false},
      {2, nullptr, 0xC0012, 0, nullptr, true},
      {8, camera, 0xC0018, 0, camera, true},
      {0x10018, nullptr, 0xD0018, 0x32595559, "Generic YUY2 Video Capture Driver", true},
      {0x10001, nullptr, 0xD0011, 0, "Generic YUY2 Video Capture Driver", true},
      {4, nullptr, 0xC0014, 0, "Generic YUY2 Video Capture Driver", true},
      {77, nullptr, 0xC0011, 0, "Generic YUY2 Video Capture Driver", true},
  };
  // Mode 77 is expected to give the same Flags as mode 1, and modes that write no driver name keep
  // the text left by the previous start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_NE(Start(QSize(176, 144), 2, c.mode, c.name), nullptr);
    const VdoCreateBlock& block = cap->CreationBlock();
    EXPECT_EQ(block.Flags, c.flags);
    EXPECT_EQ(block.FourCC, c.fourcc);
    if (c.driver) {
      ASSERT_NE(block.DriverName, nullptr);
      EXPECT_STREQ(block.DriverName, c.driver);
    } else {
      EXPECT_EQ(block.DriverName, nullptr);
    }
    if (c.caller) {
      ASSERT_NE(block.CallerName, nullptr);
      EXPECT_STREQ(block.CallerName, "TCapVideo::StartUp");
    }
    // All cases start a 176x144 camera in class 2, so the block's suggestion is 2 whatever the
    // mode.
    EXPECT_EQ(block.SuggestFormat, 2);
    // Shutting down between cases makes each StartUp a first start that rewrites the block.
    cap->ShutDown();
  }
  // A name no device has: no start.
  EXPECT_EQ(Start(QSize(176, 144), 2, 8, "Missing Camera"), nullptr);
  // With no capture window left, ShutDown reports false.
  EXPECT_FALSE(cap->ShutDown());
  EXPECT_FALSE(cap->Connected());
}

// A rate of 0 freezes the window but leaves the stored rate at 15; the picture then stays the same
// over 700 ms, and setting 15 again unfreezes it.
TEST_F(TCapVideoTest, FrameRateZeroFreezesAndKeepsTheRate) {
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  cap->SetFrameRate(0);
  EXPECT_TRUE(h->frozen());
  EXPECT_EQ(cap->FrameRate(), 15u);
  const QImage held = h->currentPicture();
  rig.run(700);
  EXPECT_EQ(h->currentPicture(), held);
  cap->SetFrameRate(15);
  EXPECT_FALSE(h->frozen());
  EXPECT_EQ(h->frameRate(), 15);
  // A new rate sets both the capture and the display rate of the window, and the pictures move
  // again.
  cap->SetFrameRate(25);
  EXPECT_EQ(cap->FrameRate(), 25u);
  EXPECT_EQ(h->frameRate(), 25);
  EXPECT_EQ(h->displayRate(), 25);
  rig.run(700);
  EXPECT_NE(h->currentPicture(), held);
}

TEST_F(TCapVideoTest, ConnectChangesOnlyWhatDiffers) {
  HCAPWND h = Start(QSize(320, 240), 4);
  ASSERT_NE(h, nullptr);
  const ovvideo::BitmapInfoHeader* info = cap->PBitmapInfo();
  // Connect(true) on a connected component returns false and changes neither the format copy nor
  // the panel.
  EXPECT_FALSE(cap->Connect(true, nullptr));  // already connected: nothing happens
  EXPECT_EQ(cap->PBitmapInfo(), info);
  EXPECT_EQ(cap->DrawingPanel(), drawPanel);

  // Disconnecting drops the draw capability, the format copy and the drawing panel, and
  // disconnects the window; a second disconnect returns false.
  EXPECT_TRUE(cap->Connect(false, nullptr));
  EXPECT_FALSE(cap->Connected());
  EXPECT_FALSE(cap->QueryDrawCaps());
  EXPECT_EQ(cap->PBitmapInfo(), nullptr);
  EXPECT_EQ(cap->DrawingPanel(), nullptr);
  EXPECT_FALSE(h->isConnected());
  EXPECT_FALSE(cap->Connect(false, nullptr));

  // Reconnecting a 320x240 camera in class 4 exports at 352x288 again and copies the format at
  // that export size.
  EXPECT_TRUE(cap->Connect(true, drawPanel));
  EXPECT_TRUE(cap->Connected());
  EXPECT_TRUE(cap->QueryDrawCaps());
  EXPECT_EQ(h->exportSize(), QSize(352, 288));
  EXPECT_EQ(BitmapSize(*cap), QSize(352, 288));

  // Without a capture window: disconnecting fails but clears the flag.
  cap->ShutDown();
  // After ShutDown there is no window to connect, so Connect fails and the flag stays off.
  EXPECT_FALSE(cap->Connect(true, nullptr));
  EXPECT_FALSE(cap->Connected());
}

TEST_F(TCapVideoTest, ConnectExportsBySizeClass) {
  struct Case {
    QSize device;  // 320x240 starts with export on, 176x144 and 352x288 with it off
    int sizeClass;
    std::optional<QSize> exported;  // what Connect turns the export on at
  };
  const Case cases[] = {
      {{320, 240}, 0, std::nullopt},    {{320, 240}, 3, std::nullopt},
      {{176, 144}, 1, QSize(176, 144)}, {{320, 240}, 1, QSize(176, 144)},
      {{320, 240}, 2, QSize(176, 144)}, {{176, 144}, 2, std::nullopt},
      {{176, 144}, 4, QSize(352, 288)}, {{320, 240}, 5, QSize(352, 288)},
      {{352, 288}, 5, std::nullopt},    {{320, 240}, 7, QSize(176, 144)},
      {{176, 144}, 7, std::nullopt},    {{352, 288}, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.device.width() << "x" << c.device.height() << " class " << c.sizeClass);
    // Only the 320x240 camera starts in class 4 with export on; the others start in class 2.
    const bool exportBefore = c.device == QSize(320, 240);
    HCAPWND h = Start(c.device, exportBefore ? 4 : 2);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(cap->IsExportOn(), exportBefore);
    // The second StartUp only changes the class, so Connect below applies the new class to an
    // already open device.
    ASSERT_EQ(cap->StartUp(1, c.sizeClass, nullptr, 0, drawPanel), h);
    ASSERT_TRUE(cap->Connect(false, nullptr));
    // The library's export off, at a size no rule uses, so only Connect's own export shows.
    cap->SetVdoSize(100, 100, false, true, 0, 0);
    cap->SetVdoSize(100, 100, false, false, 0, 0);
    ASSERT_FALSE(h->exportEnabled());
    ASSERT_EQ(h->exportSize(), QSize(100, 100));

    ASSERT_TRUE(cap->Connect(true, drawPanel));
    EXPECT_EQ(h->exportEnabled(), c.exported.has_value());
    // An unexported case must still show the 100x100 left above, proving Connect set no size.
    EXPECT_EQ(h->exportSize(), c.exported.value_or(QSize(100, 100)));
    // The component's flag stays on once it was on, even where Connect exports nothing: for
    // 320x240 in class 0 the flag is on while the window's export is off.
    EXPECT_EQ(cap->IsExportOn(), exportBefore || c.exported.has_value());
    // The copied format is the export format while export is on, else the device's.
    EXPECT_EQ(BitmapSize(*cap), cap->IsExportOn() ? h->exportSize() : c.device);
    EXPECT_TRUE(cap->Connected());
    cap->ShutDown();
  }
}

TEST_F(TCapVideoTest, StartUpGivesNullWhenTheLibraryThrows) {
  struct Case {
    const char* what;
    Faults faults;
    QSize device;
    int sizeClass;
  };
  const Case cases[] = {
      {"opening the device", {.open = true}, {176, 144}, 2},
      {"setting the device size", {.setSize = true}, {384, 288}, 1},  // after the window exists
      {"the device type", {.deviceType = true}, {320, 240}, 4},       // after the format copy
      {"the CIF query", {.supportsSize = true}, {320, 240}, 4},
  };
  // One Faults record shared by reference: assigning it below switches the faults for cameras
  // opened later and for the one already open.
  Faults faults;
  FaultyDevices devices(rig.devices, faults);
  // The library opens cameras through this global source until it is set back to the rig's devices
  // at the end.
  ovvideo::setDeviceSource(&devices);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.devices.testPattern().size = c.device;
    faults = c.faults;
    HCAPWND h = nullptr;
    // The exception thrown by the camera must not leave StartUp; it must turn into a null handle.
    EXPECT_NO_THROW(h = cap->StartUp(1, c.sizeClass, nullptr, 0, drawPanel));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(cap->CaptureHandle(), nullptr);
    EXPECT_FALSE(cap->Connected());
    EXPECT_EQ(cap->PBitmapInfo(), nullptr);
    // Checks the component's children, so a capture window made before the throw and left behind
    // shows here.
    EXPECT_TRUE(cap->findChildren<ovvideo::CaptureWindow*>().isEmpty())
        << "no capture window stays behind";
    // Once the camera behaves, the next start works.
    faults = Faults{};
    h = cap->StartUp(1, c.sizeClass, nullptr, 0, drawPanel);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(cap->Connected());
    EXPECT_NE(cap->PBitmapInfo(), nullptr);
    cap->ShutDown();
  }
  ovvideo::setDeviceSource(&rig.devices);
}

TEST_F(TCapVideoTest, ConnectWithAThrowingFormatCopyLeavesNoFormat) {
  Faults faults;
  FaultyDevices devices(rig.devices, faults);
  ovvideo::setDeviceSource(&devices);
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(cap->Connect(false, nullptr));
  // Only the size read throws, so the device still connects but its format cannot be copied.
  faults.size = true;
  bool r = false;
  EXPECT_NO_THROW(r = cap->Connect(true, drawPanel));
  EXPECT_TRUE(r) << "the device connected; only its format could not be read";
  EXPECT_TRUE(cap->Connected());
  // Connect reports success and the component is connected, yet no format is kept.
  EXPECT_EQ(cap->PBitmapInfo(), nullptr);
  faults.size = false;
  ASSERT_TRUE(cap->Connect(false, nullptr));
  ASSERT_TRUE(cap->Connect(true, drawPanel));
  // Once the size read works, a disconnect and reconnect copies the 176x144 format again.
  EXPECT_EQ(BitmapSize(*cap), QSize(176, 144));
  cap->ShutDown();
  ovvideo::setDeviceSource(&rig.devices);
}

// Without a capture window SetEnableRecord only stores the flag and returns true; no recording
// events follow, even after posted messages are delivered.
TEST_F(TCapVideoTest, SetEnableRecordWithoutAWindowAndWhenTheLibraryRefuses) {
  // No capture window: the flag is taken as on, and nothing is recorded.
  EXPECT_TRUE(cap->SetEnableRecord(true));
  EXPECT_TRUE(cap->EnableRecord());
  EXPECT_TRUE(cap->SetEnableRecord(false));
  EXPECT_FALSE(cap->EnableRecord());
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressBegin, 0);
  EXPECT_EQ(events.compressEnd, 0);

  // The library refuses: its working folder cannot take the files.
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  // A subfolder that does not exist under the rig's folder, so the library cannot create its files
  // there.
  const QByteArray missing = rig.folder() + "/missing/folder";
  VdoSetWorkingFolder(h, missing.constData());
  // The refusal leaves the flag off and the library not recording, and 200 ms later there has been
  // neither a begin nor a picture.
  EXPECT_FALSE(cap->SetEnableRecord(true));
  EXPECT_FALSE(cap->EnableRecord());
  EXPECT_FALSE(h->recording());
  rig.run(200);
  EXPECT_EQ(events.compressBegin, 0);
  EXPECT_EQ(events.compress, 0);

  // A later start with a usable folder records: the refusal left nothing half on.
  VdoSetWorkingFolder(h, rig.folder().constData());
  ASSERT_TRUE(cap->SetEnableRecord(true));
  rig.run(300);
  ASSERT_TRUE(cap->SetEnableRecord(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressBegin, 1);
  EXPECT_GT(events.compress, 0);
  EXPECT_EQ(events.compressEnd, 1);
}

// ffprobe's count of the streams of `kind` ("audio", "video") in a file; -1 when it fails.
int StreamCount(const QString& path, const char* kind) {
  // csv=p=0 prints one codec type per line with no key, so each line is a bare word such as video.
  const corvana::test::ToolRun probe =
      corvana::test::runTool(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"),
                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  // -1 when the tool cannot run, so an expected count of 0 does not pass by accident.
  if (!probe.ok()) return -1;
  const QList<QByteArray> lines = QByteArray::fromStdString(probe.out).split('\n');
  int n = 0;
  for (const QByteArray& line : lines) {
    // trimmed drops a trailing carriage return or spaces before comparing with kind.
    if (line.trimmed() == kind) ++n;
  }
  return n;
}

TEST_F(TCapVideoTest, RecordingWithSoundOffHasNoSound) {
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->audioStream()) << "sound is on at start";
  cap->SetEnableAudio(false);
  EXPECT_TRUE(h->audioStream()) << "SetEnableAudio only stores the choice";
  // Quality is set before recording starts.
  cap->Quality(60);

  ASSERT_TRUE(cap->SetEnableRecord(true));
  // The stored choice is applied only when recording starts, turning the window's sound off.
  EXPECT_FALSE(h->audioStream());
  rig.run(500);
  ASSERT_TRUE(cap->SetEnableRecord(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressEnd, 1);
  EXPECT_GT(QFileInfo(rig.file("ovAviFile.dat")).size(), 0);
  // With sound off, no sound working file is written at all.
  EXPECT_FALSE(QFile::exists(rig.file("ovAudio.dat")));

  // RecordAvi follows the same choice: its AVI has one video stream and no audio stream.
  ASSERT_TRUE(cap->RecordAvi(true));
  rig.run(500);
  ASSERT_TRUE(cap->RecordAvi(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressEnd, 2);
  EXPECT_EQ(StreamCount(rig.file("ovAVIFile.avi"), "video"), 1);
  EXPECT_EQ(StreamCount(rig.file("ovAVIFile.avi"), "audio"), 0);

  // Turned on again, the next recording has its sound.
  cap->SetEnableAudio(true);
  // After turning sound on again the next AVI carries one audio stream.
  ASSERT_TRUE(cap->RecordAvi(true));
  rig.run(500);
  ASSERT_TRUE(cap->RecordAvi(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(StreamCount(rig.file("ovAVIFile.avi"), "audio"), 1);
}

TEST_F(TCapVideoTest, ShutDownWhileRecordingEndsTheRecordingForThePanel) {
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  cap->SetEnableSelfDraw(true);
  cap->Quality(60);
  ASSERT_TRUE(cap->SetEnableRecord(true));
  rig.run(500);
  ASSERT_GT(events.compress, 0);
  // ShutDown during a recording closes the window and drops the connection at once.
  EXPECT_TRUE(cap->ShutDown());
  EXPECT_EQ(cap->CaptureHandle(), nullptr);
  EXPECT_FALSE(cap->Connected());
  platform::ProcessPostedMessages();
  // The panel hears of the end once, as of a recording stopped normally, and the files are whole.
  EXPECT_EQ(events.compressEnd, 1);
  EXPECT_EQ(events.recordFail, 0);
  EXPECT_EQ(cap->DrawDibOpened(), nullptr);
  const int pictures = events.compress;
  // 500 ms more brings no pictures, so nothing keeps compressing after the window is gone.
  rig.run(500);
  EXPECT_EQ(events.compress, pictures) << "nothing after the end";
  ExpectFinishedRecordingFiles();
}

TEST_F(TCapVideoTest, FormatChosenInTheDialogArrivesAsAFormatChange) {
  struct Case {
    QSize chosen;
    bool allowVga;
    int changed, errors, notChanged;
    int suggest;
    QSize bitmap;  // PBitmapInfo afterwards
  };
  // Example: 160x120 gives class suggestion 1 and a 176x144 copy; choosing the current 320x240
  // raises only not-changed; 640x480 without VGA, or 800x600 with it, raises an error and leaves
  // the 352x288 copy.
  const Case cases[] = {
      {{160, 120}, false, 1, 0, 0, 1, {176, 144}},
      {{176, 144}, false, 1, 0, 0, 2, {176, 144}},
      {{352, 288}, false, 1, 0, 0, 5, {352, 288}},
      {{320, 240}, false, 0, 0, 1, 4, {352, 288}},  // same size: no change
      {{640, 480}, false, 0, 1, 0, 4, {352, 288}},  // VGA not allowed: old format stays
      {{640, 480}, true, 1, 0, 0, 6, {640, 480}},
      {{800, 600}, true, 0, 1, 0, 4, {352, 288}},  // no class for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chosen.width() << " vga " << c.allowVga);
    // A fresh log per case, attached again so its counts start at zero.
    events = EventLog();
    events.attach(*cap);
    cap->AllowVGA = c.allowVga;
    // The sizes the format dialog lists for the test pattern.
    rig.devices.testPattern().offered = {{160, 120}, {176, 144}, {320, 240},
                                         {352, 288}, {640, 480}, {800, 600}};
    ASSERT_NE(Start(QSize(320, 240), 4), nullptr);
    const ovvideo::BitmapInfoHeader* before = cap->PBitmapInfo();
    // The first modal dialog selects the case's size and is accepted.
    rig.user.answerModal(QDialog::Accepted, [&](QDialog& dialog) {
      ASSERT_TRUE(dynamic_cast<ovvideo::FormatDialog&>(dialog).selectSize(c.chosen));
    });
    // A refused format reopens the dialog; this time the user cancels.
    if (c.errors) rig.user.answerModal(QDialog::Rejected);
    const std::size_t modalsBefore = rig.user.modals().size();
    EXPECT_TRUE(cap->ShowFormatDialog());
    platform::ProcessPostedMessages();
    EXPECT_EQ(events.formatChanged, c.changed);
    EXPECT_EQ(events.formatError, c.errors);
    EXPECT_EQ(events.formatNotChange, c.notChanged);
    EXPECT_EQ(cap->SuggestFormat(), c.suggest);
    EXPECT_EQ(BitmapSize(*cap), c.bitmap);
    if (c.errors) {
      EXPECT_EQ(cap->PBitmapInfo(), before);
      // The choice plus the reopened dialog make exactly two modals, and the old format pointer is
      // kept.
      EXPECT_EQ(rig.user.modals().size(), modalsBefore + 2);
    }
    cap->ShutDown();
  }
  // Every modal shown over all cases found a queued answer.
  EXPECT_EQ(rig.user.unexpectedCount(), 0);
}

TEST_F(TCapVideoTest, FormatMessagesWithoutTheDialog) {
  ASSERT_NE(Start(QSize(176, 144), 2), nullptr);
  // A 640x480 header passed as lParam to describe the format the messages report.
  const ovvideo::BitmapInfoHeader vga = ovvideo::MakeBitmapInfo(640, 480);
  struct Case {
    uint32_t msg;
    intptr_t lParam;
    bool allowVga;
    int errors, notChanged, dialogs;
  };
  // A format-changed message with a null lParam raises nothing; not-supported raises an error and
  // opens a dialog; not-changed with the VGA header counts as an error only while VGA is not
  // allowed.
  const Case cases[] = {
      {ovvideo::VM_VIDEOFORMATCHANGED, 0, false, 0, 0, 0},  // null: ignored
      {ovvideo::VM_VIDEOFORMATNOTSUPPORT, 0, false, 1, 0, 1},
      {ovvideo::VM_FORMATNOTCHANGE, 0, false, 0, 1, 0},
      {ovvideo::VM_FORMATNOTCHANGE, reinterpret_cast<intptr_t>(&vga), false, 1, 0, 1},
      {ovvideo::VM_FORMATNOTCHANGE, reinterpret_cast<intptr_t>(&vga), true, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    events = EventLog();
    events.attach(*cap);
    cap->AllowVGA = c.allowVga;
    const std::size_t modals = rig.user.modals().size();
    // Queues one cancel for each dialog the message is expected to open.
    for (int i = 0; i < c.dialogs; ++i) rig.user.answerModal(QDialog::Rejected);
    cap->Perform(c.msg, 0, c.lParam);
    EXPECT_EQ(events.formatError, c.errors);
    EXPECT_EQ(events.formatNotChange, c.notChanged);
    EXPECT_EQ(events.formatChanged, 0);
    EXPECT_EQ(rig.user.modals().size(), modals + static_cast<std::size_t>(c.dialogs));
  }
  // The redraw query answers DisableRedraw; the snapshot message raises OnSnapshot.
  EXPECT_EQ(cap->Perform(ovvideo::VM_TIMER, 0, 0), 0);
  cap->SetDisableRedraw(true);
  EXPECT_EQ(cap->Perform(ovvideo::VM_TIMER, 0, 0), 1);
  cap->Perform(ovvideo::VM_SNAPSHOT, 0, 0);
  EXPECT_EQ(events.snapshot, 1);
  // A message the component does not handle returns 0.
  EXPECT_EQ(cap->Perform(0x4999, 1, 2), 0);  // anything else: the panel's own handling
}

TEST_F(TCapVideoTest, VideoFramesOnlyWhileStreamingOrRecording) {
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  struct Case {
    bool stream, record;
    bool fires;
  };
  for (const Case c :
       {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    events.frames = 0;
    cap->SetEnableVideoStream(c.stream);
    if (c.record) {
      ASSERT_TRUE(cap->SetEnableRecord(true));
    }
    // Sent straight to the component with wParam 100; a frame event is raised only while streaming
    // or recording.
    cap->Perform(ovvideo::VM_VIDEOFRAME, 100, 0);
    EXPECT_EQ(events.frames > 0, c.fires);
    // Recording is stopped here, but its end messages are only delivered after the loop.
    if (c.record) cap->SetEnableRecord(false);
  }
  platform::ProcessPostedMessages();
  // From the library: about 15 frames a second while the stream is on.
  events = EventLog();
  events.attach(*cap);
  cap->SetEnableVideoStream(true);
  EXPECT_TRUE(h->videoStream());
  // 1000 ms at 15 frames a second makes 15; one frame of slack on either side allows for timing.
  rig.run(1000);
  EXPECT_GE(events.frames, 14);
  EXPECT_LE(events.frames, 16);
  cap->SetEnableVideoStream(false);
  // A second stop raises no second stop event.
  cap->SetEnableVideoStream(false);
  EXPECT_EQ(events.frameStops, 1);
  const int seen = events.frames;
  rig.run(500);
  EXPECT_EQ(events.frames, seen);
}

TEST_F(TCapVideoTest, RecordingEventsAndSelfDrawing) {
  // The panel is larger than the 176x144 picture, so pixels at x 176 or y 144 show whether
  // anything was drawn outside it.
  drawPanel->resize(200, 160);  // room around the pictures: drawing is clipped to the panel
  // A 160x120 camera in class 1 is exported at 176x144, the size the pictures are decoded at
  // below.
  ASSERT_NE(Start(QSize(160, 120), 1), nullptr);
  cap->SetEnableSelfDraw(true);
  cap->Quality(70);
  // The picture of each compressed frame, read by the library's own conversion.
  QImage lastCompressed;
  // The counting handler is captured by value before being replaced, so events.compress still
  // rises while each picture is decoded as a 176x144 DIB.
  cap->OnCompress = [&lastCompressed, counted = cap->OnCompress](QObject* sender, uintptr_t size,
                                                                 uintptr_t bits) {
    counted(sender, size, bits);
    const QImage picture = ovvideo::DibToImage(ovvideo::MakeBitmapInfo(176, 144),
                                               reinterpret_cast<const uint8_t*>(bits));
    lastCompressed = picture.convertToFormat(QImage::Format_RGB888);
  };
  ASSERT_TRUE(cap->SetEnableRecord(true));
  EXPECT_TRUE(cap->EnableRecord());
  // Enabling again while on returns true and starts no second recording; the begin count stays 1.
  EXPECT_TRUE(cap->SetEnableRecord(true));  // same state: nothing more
  rig.run(1000);
  EXPECT_EQ(events.compressBegin, 1);
  // 1000 ms at 15 frames a second gives at least 15 compressed pictures.
  EXPECT_GE(events.compress, 15);
  // The last compressed picture is shown on the drawing panel at its format's size, and
  // nothing beyond it.
  ASSERT_NE(cap->DrawDibOpened(), nullptr);
  EXPECT_TRUE(cap->DrawDibOpened()->isOpen());
  ASSERT_FALSE(lastCompressed.isNull());
  EXPECT_EQ(lastCompressed.size(), QSize(176, 144));
  const platform::DrawDibCanvas* canvas = platform::DrawDibCanvas::of(drawPanel);
  ASSERT_NE(canvas, nullptr);
  const QImage drawn =
      canvas->contents().copy(0, 0, 176, 144).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(drawn, lastCompressed);
  // Just right of and just below the picture the canvas stays transparent.
  EXPECT_EQ(qAlpha(canvas->contents().pixel(176, 60)), 0);
  EXPECT_EQ(qAlpha(canvas->contents().pixel(60, 144)), 0);
  const QImage panel =
      drawPanel->grab(QRect(0, 0, 176, 144)).toImage().convertToFormat(QImage::Format_RGB888);
  // The panel as Qt actually paints it matches the last picture at two corners and one inner
  // point.
  for (const QPoint p : {QPoint(0, 0), QPoint(40, 30), QPoint(175, 143)}) {
    EXPECT_EQ(panel.pixel(p), lastCompressed.pixel(p)) << p.x() << "," << p.y();
  }
  EXPECT_TRUE(cap->SetEnableRecord(false));
  EXPECT_FALSE(cap->EnableRecord());
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressEnd, 1);
  EXPECT_EQ(events.recordFail, 0);
  // Ending the recording closes the self-drawing.
  EXPECT_EQ(cap->DrawDibOpened(), nullptr);
  // Closing the drawing takes the picture off the panel.
  QImage cleared(176, 144, canvas->contents().format());
  cleared.fill(Qt::transparent);
  EXPECT_EQ(canvas->contents().copy(0, 0, 176, 144), cleared);

  // AVI recording leaves EnableRecord alone and ends with the same message.
  ASSERT_TRUE(cap->RecordAvi(true));
  EXPECT_FALSE(cap->EnableRecord());
  rig.run(300);
  ASSERT_TRUE(cap->RecordAvi(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressBegin, 2);
  EXPECT_EQ(events.compressEnd, 2);
  EXPECT_TRUE(QFile::exists(rig.file("ovAVIFile.avi")));
}

TEST_F(TCapVideoTest, SelfDrawingSkipsPicturesOfAnotherFormat) {
  // 320x240 exported at 352x288; then VGA chosen: the copy says 640x480 while the library
  // keeps exporting 352x288 (a format change never turns export off).
  cap->AllowVGA = true;
  ASSERT_NE(Start(QSize(320, 240), 4), nullptr);
  rig.user.answerModal(QDialog::Accepted, [](QDialog& dialog) {
    ASSERT_TRUE(dynamic_cast<ovvideo::FormatDialog&>(dialog).selectSize(QSize(640, 480)));
  });
  ASSERT_TRUE(cap->ShowFormatDialog());
  platform::ProcessPostedMessages();
  ASSERT_EQ(BitmapSize(*cap), QSize(640, 480));
  // Before recording the window has no recording size.
  ASSERT_EQ(cap->CaptureHandle()->recordingSize(), QSize());
  cap->SetEnableSelfDraw(true);
  ASSERT_TRUE(cap->SetEnableRecord(true));
  rig.run(300);
  EXPECT_GT(events.compress, 0);
  // The library records at 352x288 while the copied format says 640x480; the drawing is open but
  // no canvas ever appears on the panel.
  EXPECT_EQ(cap->CaptureHandle()->recordingSize(), QSize(352, 288));
  ASSERT_NE(cap->DrawDibOpened(), nullptr);
  EXPECT_EQ(platform::DrawDibCanvas::of(drawPanel), nullptr);
  cap->SetEnableRecord(false);
  platform::ProcessPostedMessages();
}

TEST_F(TCapVideoTest, FullDiskRaisesRecordFailInsteadOfCompressEnd) {
  HCAPWND h = Start(QSize(176, 144), 2);
  ASSERT_NE(h, nullptr);
  cap->Quality(60);
  // What one second takes; the disk then holds about that much.
  ASSERT_TRUE(cap->SetEnableRecord(true));
  rig.run(1000);
  ASSERT_TRUE(cap->SetEnableRecord(false));
  platform::ProcessPostedMessages();
  ASSERT_EQ(events.compressEnd, 1);
  events = EventLog();
  events.attach(*cap);
  // The bytes one second of recording put into both files; the disk then offers about that much,
  // and 4000 ms is enough to run out.
  const int64_t oneSecond =
      QFileInfo(rig.file("ovAviFile.dat")).size() + QFileInfo(rig.file("ovAudio.dat")).size();
  VdoSetDiskSpace(h, oneSecond);
  ASSERT_TRUE(cap->SetEnableRecord(true));
  rig.run(4000);
  // Running out raises one record failure instead of an end, after some pictures, and the library
  // stops recording itself.
  EXPECT_EQ(events.recordFail, 1);
  EXPECT_EQ(events.compressEnd, 0);
  EXPECT_GT(events.compress, 0);
  EXPECT_FALSE(h->recording());
  // The panel then stops the recording; the library has nothing left to stop.
  EXPECT_TRUE(cap->SetEnableRecord(false));
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.compressEnd, 0);
  // The message itself: 0x402A with 0 posts 0x4063.
  cap->Perform(ovvideo::VM_COMPRESSEND, 0, 0);
  // The failure is not raised during Perform; it arrives only once posted messages are delivered.
  EXPECT_EQ(events.recordFail, 1);
  platform::ProcessPostedMessages();
  EXPECT_EQ(events.recordFail, 2);
}

TEST_F(TCapVideoTest, DestroyedWhileRecordingFinishesTheFiles) {
  // A second component with no drawing panel, deleted by hand below while it records.
  auto* other = new TCapVideo(&form);
  int ends = 0;
  other->OnCompressEnd = [&](QObject*) { ++ends; };
  rig.devices.testPattern().size = QSize(176, 144);
  HCAPWND h = other->StartUp(1, 2, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  VdoSetWorkingFolder(h, rig.folder().constData());
  ASSERT_TRUE(other->SetEnableRecord(true));
  rig.run(500);
  delete other;
  platform::ProcessPostedMessages();
  // The end is not delivered to a deleted component, yet the working files are still finished.
  EXPECT_EQ(ends, 0);  // the component is gone; nothing reaches it
  ExpectFinishedRecordingFiles();
}

TEST_F(TCapVideoTest, SetVdoSizeAndPainting) {
  HCAPWND h = Start(QSize(320, 240), 4);
  ASSERT_NE(h, nullptr);
  // Stretch on and export on at 300x200 also places the window at (5, 6) with that size.
  EXPECT_TRUE(cap->SetVdoSize(300, 200, true, true, 5, 6));
  EXPECT_TRUE(h->stretchEnabled());
  EXPECT_EQ(h->exportSize(), QSize(300, 200));
  EXPECT_EQ(h->geometry(), QRect(5, 6, 300, 200));
  // Export off at 352x288 resizes the window but, with 0, 0 given, leaves it at (5, 6).
  EXPECT_TRUE(cap->SetVdoSize(352, 288, true, false, 0, 0));
  EXPECT_FALSE(h->exportEnabled());
  EXPECT_EQ(h->geometry(), QRect(5, 6, 352, 288));
  // Turning the overlay off succeeds; turning it on returns false.
  EXPECT_TRUE(cap->SetOverlay(false));
  EXPECT_FALSE(cap->SetOverlay(true));
  EXPECT_EQ(cap->GetConnectIndex(), 0);
  EXPECT_TRUE(cap->SupportFormatDlg());
  EXPECT_TRUE(cap->SupportSourceDlg());
  EXPECT_TRUE(cap->SupportDisplayDlg());
  const QString still = rig.file("still.bmp");
  // The still written must be a file QImage can read.
  EXPECT_TRUE(cap->FileSaveDIB(still.toLocal8Bit().constData()));
  EXPECT_FALSE(QImage(still).isNull());
  // The component's own area is painted black.
  cap->ShutDown();
  cap->resize(50, 40);
  const QImage painted = cap->grab().toImage();
  EXPECT_EQ(painted.pixelColor(25, 20), QColor(Qt::black));
}

// A whole recording with sound, assembled with the player stub and read back.
TEST_F(TCapVideoTest, RecordingAssemblesIntoAPlayableMessage) {
  struct Case {
    QSize device;
    int sizeClass;
    QSize message;
  };
  // 176x144 in class 1 stays 176x144, 320x240 in class 4 is exported at 352x288, and 640x480 in
  // class 6 needs VGA allowed.
  const Case cases[] = {
      {{176, 144}, 1, {176, 144}}, {{320, 240}, 4, {352, 288}}, {{640, 480}, 6, {640, 480}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.width());
    cap->AllowVGA = true;
    ASSERT_NE(Start(c.device, c.sizeClass), nullptr);
    cap->Quality(60);
    cap->SetEnableAudio(true);
    ASSERT_TRUE(cap->SetEnableRecord(true));
    // Three seconds of recording, which sets the picture counts and times checked below.
    rig.run(3000);
    ASSERT_TRUE(cap->SetEnableRecord(false));
    platform::ProcessPostedMessages();
    cap->ShutDown();

    int headerOffset = 0;
    const QString target = rig.file("message.exe");
    // Builds the message from the stub player and the two working files, with the width and height
    // narrowed to 16 bits.
    const messagefile::MakeResult made = messagefile::MakeMessage(
        QString(CORVANA_PANEL_DIR) + "/_VExtract.exe", rig.file("ovAviFile.dat"),
        rig.file("ovAudio.dat"), target, static_cast<uint16_t>(c.message.width()),
        static_cast<uint16_t>(c.message.height()), headerOffset);
    ASSERT_TRUE(made.ok()) << made.error().text.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const messagefile::MessageReader reader(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())));
    const auto header = reader.header(made->headerOffset);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.value().width, c.message.width());
    EXPECT_EQ(header.value().height, c.message.height());
    EXPECT_EQ(header.value().version, messagefile::kVersionCurrent);

    const auto video = reader.videoData(header.value());
    ASSERT_TRUE(video.ok());
    messagefile::FrameWalker walker = reader.frames(video.value(), header.value().version);
    H263Handle decoder = H263DecompressBegin(0);
    int pictures = 0;
    uint32_t lastTime = 0;
    while (auto record = walker.next()) {
      // The first picture is at time 0 and each later one strictly after the one before.
      if (pictures > 0) {
        EXPECT_GT(record->timeMs, lastTime);
      } else {
        EXPECT_EQ(record->timeMs, 0u);
      }
      lastTime = record->timeMs;
      const auto picture = record->picture();
      H263DecodeRecord r;
      r.input = picture.data();
      r.inputLength = static_cast<uint32_t>(picture.size());
      EXPECT_NE(H263Decompress(decoder, &r), 0) << "picture " << pictures;
      int w = 0, hgt = 0, row = 0;
      // Each decoded picture must have the message's size.
      H263DecompressPictureSize(decoder, &w, &hgt, &row);
      EXPECT_EQ(QSize(w, hgt), c.message);
      ++pictures;
    }
    H263DecompressEnd(decoder);
    EXPECT_EQ(walker.error(), messagefile::ReadError::None);
    // Every compressed picture reached the message; the count is zeroed for the next case, since
    // the log is not replaced.
    EXPECT_EQ(pictures, events.compress);
    events.compress = 0;
    // 3 s at 15 frames a second is 45, so 44 to 47 allows for timing.
    EXPECT_GE(pictures, 44);
    EXPECT_LE(pictures, 47);
    EXPECT_GE(lastTime, 2900u);
    EXPECT_LE(lastTime, 3000u);

    const auto audio = reader.audioData(header.value());
    ASSERT_TRUE(audio.ok());
    // The sound is whole 65-byte blocks, the blockAlign checked below.
    EXPECT_EQ(audio.value().size() % 65, 0u);
    // Blocks times 320 samples at 11025 per second give the length: about 103 blocks make 103 ×
    // 320 / 11025 ≈ 2.99 s.
    EXPECT_NEAR(audio.value().size() / 65.0 * 320.0 / 11025.0, 3.0, 0.1);
    const auto block = reader.formatBlock(header.value());
    ASSERT_TRUE(block.ok());
    ASSERT_TRUE(block.value().format.has_value());
    EXPECT_EQ(block.value().format->formatTag, 0x31);
    EXPECT_EQ(block.value().format->blockAlign, 65);
  }
}

}  // namespace
}  // namespace capture
