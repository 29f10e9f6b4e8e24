/*
 * Wraps a capture window from the Vdo library. StartUp creates the window, classifies the camera's
 * picture size into a size class (turning on export to another size where needed) and keeps a heap
 * copy of the current picture format. Connect, SetEnableRecord, RecordAvi and ShutDown then drive
 * the window. The library reports back through messages to window_, whose map sends each kind to a
 * handler here that mostly raises the matching notification. VM_Compress also draws each recorded
 * picture onto DrawPanel. CreateBlock carries the requested and resulting size class and the
 * suggested format; ExportOn and pBitmapInfo_ decide which format the drawing uses.
 */
#include "capture/capvideo/TCapVideo.h"

#include <QPainter>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/DrawDibCanvas.h"
#include "platform/SizeClass.h"

namespace capture {

namespace {

constexpr const char* kCallerName = "TCapVideo::StartUp";

// Width and height of a picture format given by address (width at byte 4, height at byte 8).
void ReadSize(const void* format, int& width, int& height) {
  int32_t w = 0, h = 0;
  // memcpy reads the two 32-bit values without assuming the format's address is aligned.
  std::memcpy(&w, static_cast<const uint8_t*>(format) + 4, 4);
  std::memcpy(&h, static_cast<const uint8_t*>(format) + 8, 4);
  width = w;
  height = h;
}

// Owner for memory that must be freed the C way.
struct HeapFree {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// window_ is handed to VdoCreate in StartCapture as the window the capture reports to, so its
// routes are all set up here, before any start.
TCapVideo::TCapVideo(QWidget* owner) : QWidget(owner) {
  window_.map().on(platform::WM_PAINT, [this](platform::Message& m) { WM_Paint(m); });
  window_.map().on(ovvideo::VM_VIDEOFRAME, [this](platform::Message& m) { VMVideoFrame(m); });
  window_.map().on(ovvideo::VM_VIDEOFORMATCHANGED,
                   [this](platform::Message& m) { VM_VideoFormatChanged(m); });
  window_.map().on(ovvideo::VM_VIDEOFORMATNOTSUPPORT,
                   [this](platform::Message& m) { VM_VideoFormatNotSupport(m); });
  window_.map().on(ovvideo::VM_FORMATNOTCHANGE,
                   [this](platform::Message& m) { VM_FormatNotChange(m); });
  window_.map().on(ovvideo::VM_TIMER, [this](platform::Message& m) { VMTimer(m); });
  window_.map().on(ovvideo::VM_COMPRESSBEGIN,
                   [this](platform::Message& m) { VM_CompressBegin(m); });
  window_.map().on(ovvideo::VM_COMPRESS, [this](platform::Message& m) { VM_Compress(m); });
  window_.map().on(ovvideo::VM_COMPRESSEND, [this](platform::Message& m) { VM_CompressEnd(m); });
  window_.map().on(ovvideo::VM_SNAPSHOT, [this](platform::Message& m) { VM_Snapshot(m); });
  window_.map().on(ovvideo::VM_DISKFULL, [this](platform::Message& m) { VM_DiskFullFunc(m); });
  window_.map().on(ovvideo::VM_DEVICEFAULT, [this](platform::Message& m) { VM_DeviceFault(m); });
  // Anything else: the panel's own handling, which answers 0.
  window_.setFallback([](platform::Message& m) { m.result = 0; });
}

TCapVideo::~TCapVideo() {
  CloseDrawDib();
  FreeBitmapInfo();
  // The capture window is our child and goes with us; it goes first, while the window it
  // reports to still exists.
  if (CaptureWindow) VdoDestroy(CaptureWindow);
  CaptureWindow = nullptr;
}

// Feeds a message through window_'s routes as if the capture window had sent it; its result starts
// at 0 for the handler to change.
intptr_t TCapVideo::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  platform::Message message{msg, wParam, lParam, 0};
  return window_.dispatch(message);
}

void TCapVideo::FreeBitmapInfo() {
  std::free(pBitmapInfo_);
  pBitmapInfo_ = nullptr;
}

// Closes the drawing handle; what it drew goes with it, so the panel shows through again.
void TCapVideo::CloseDrawDib() {
  DrawDibHandle.reset();
  if (drawnOn_) {
    if (auto* canvas = platform::DrawDibCanvas::of(drawnOn_)) canvas->clear();
  }
  drawnOn_ = nullptr;
}

void TCapVideo::PlaceDrawPanel(QWidget* drawPanel) {
  // A null draw panel is allowed and only clears DrawPanel; otherwise the panel is moved to this
  // component's x and y.
  DrawPanel = drawPanel;
  if (DrawPanel) DrawPanel->move(x(), y());
}

void TCapVideo::ExportAt(int width, int height) {
  // ExportOn is set whatever the library calls answer, and because of it CopyFormat later reads
  // the export format.
  VdoSetExportSize(CaptureWindow, width, height);
  VdoEnableExport(CaptureWindow, true);
  ExportOn = true;
}

// The export format when export is on, else the device format, as a new heap copy; a failed
// copy, or a library call that throws on the way, leaves PBitmapInfo null.
void TCapVideo::CopyFormat() {
  try {
    const uint32_t size =
        ExportOn ? VdoGetExportFormatSize(CaptureWindow) : VdoGetVideoFormatSize(CaptureWindow);
    // A size below a bare header cannot hold a format, so nothing is allocated.
    if (size < sizeof(ovvideo::BitmapInfoHeader)) return;
    std::unique_ptr<ovvideo::BitmapInfoHeader, HeapFree> copy(
        static_cast<ovvideo::BitmapInfoHeader*>(std::calloc(1, size)));
    if (copy == nullptr) return;
    void* got = ExportOn ? VdoGetExportFormat(CaptureWindow, copy.get(), size)
                         : VdoGetVideoFormat(CaptureWindow, copy.get(), size);
    if (got == nullptr) return;
    pBitmapInfo_ = copy.release();
  } catch (...) {
    // The copy is gone with the unique_ptr; PBitmapInfo was never set.
  }
}

// Works from the camera's picture size and the class requested in CreateBlock.SizeClass, and
// leaves the suggested format and the resulting class there. The branches are tried in order, so a
// size smaller than Small in both directions is exported at Small before any class match is
// checked.
void TCapVideo::ClassifyDeviceFormat(int width, int height) {
  using platform::SizeClass;
  int& suggest = CreateBlock.SuggestFormat;
  int& sizeClass = CreateBlock.SizeClass;
  const platform::PictureSize small = platform::DisplaySizeOf(SizeClass::Small);
  const platform::PictureSize big = platform::DisplaySizeOf(SizeClass::Big);
  const platform::PictureSize vga = platform::DisplaySizeOf(SizeClass::Vga);
  const std::optional<SizeClass> displayClass = platform::ClassOfDisplaySize(width, height);
  if (width < small.width && height < small.height) {
    suggest = 1;
    ExportAt(small.width, small.height);
    sizeClass = 1;
  } else if (displayClass == SizeClass::Small) {
    suggest = 2;
    sizeClass = 2;
  } else if (width < big.width && height < big.height) {
    suggest = 4;
    ExportAt(big.width, big.height);
    sizeClass = 4;
  } else if (displayClass == SizeClass::Big) {
    suggest = 5;
    sizeClass = 5;
  } else if (width == 360 && height == 240) {
    // A wide camera: its pictures are squeezed to the Big width, in a band of the Big picture.
    suggest = 8;
    ExportAt(big.width, 234);
    VdoEnableStretch(CaptureWindow, true);
    CaptureWindow->setGeometry(0, 27, big.width, 234);
    sizeClass = 8;
  } else if (displayClass == SizeClass::Vga) {
    suggest = 6;
    sizeClass = 6;
  } else if (width > vga.width) {
    suggest = 6;
    VdoEnableStretch(CaptureWindow, false);
    CaptureWindow->resize(vga.width, vga.height);
    sizeClass = 6;
  } else {
    // Any other size is brought to the requested class: the camera is set to the class's inset
    // size (VGA: its display size) and the pictures are handed on at the display size.
    struct Rule {
      int requested;
      SizeClass target;
      int suggest, sizeClass;
    };
    // Example: requested class 4 on a camera that matched nothing above. The camera is set to
    // Big's inset size (Big's display size when there is none), export runs at Big's display size,
    // and the block ends with suggest 8 and class 5. A requested class other than 1, 4 or 6
    // matches no rule, which leaves SuggestFormat at the -1 StartCapture set and the class
    // unchanged.
    static constexpr Rule rules[] = {
        {1, SizeClass::Small, 7, 2},
        {4, SizeClass::Big, 8, 5},
        {6, SizeClass::Vga, 9, 6},
    };
    for (const Rule& rule : rules) {
      if (rule.requested != sizeClass) continue;
      const platform::PictureSize display = platform::DisplaySizeOf(rule.target);
      const platform::PictureSize device = platform::InsetSizeOf(rule.target).value_or(display);
      // A camera that refuses the size loses its capture window, so StartCapture skips the rest
      // and StartUp returns null.
      if (!VdoSetVideoSize(CaptureWindow, device.width, device.height)) {
        VdoDestroy(CaptureWindow);
        CaptureWindow = nullptr;
        return;
      }
      suggest = rule.suggest;
      ExportAt(display.width, display.height);
      sizeClass = rule.sizeClass;
      return;
    }
  }
}

HCAPWND TCapVideo::StartUp(unsigned long mode, int sizeClass, const char* driverName,
                           unsigned int deviceIndex, QWidget* drawPanel) {
  // Stored before the early return, so even a repeated call records the requested class.
  // ClassifyDeviceFormat reads it and usually overwrites it with the class it settles on.
  CreateBlock.SizeClass = sizeClass;
  // An existing capture window is handed back as it is, without a second start.
  if (CaptureWindow) return CaptureWindow;
  try {
    return StartCapture(mode, driverName, deviceIndex, drawPanel);
  } catch (...) {
    // A library call that throws fails the start (null), as the library refusing would: no
    // capture window, no format copy and nothing connected stays behind.
    AbandonStart();
    return nullptr;
  }
}

// Resets the format copy, capture window, export and connection state after a start that threw
// part way.
void TCapVideo::AbandonStart() {
  FreeBitmapInfo();
  if (CaptureWindow) {
    try {
      VdoDestroy(CaptureWindow);
    } catch (...) {
      // The window is our child: it goes with the component at the latest.
    }
  }
  CaptureWindow = nullptr;
  ExportOn = false;
  connected_ = false;
}

HCAPWND TCapVideo::StartCapture(unsigned long mode, const char* driverName,
                                unsigned int deviceIndex, QWidget* drawPanel) {
  // Every start begins with no suggested format, no video stream, no export and no format copy;
  // ClassifyDeviceFormat and CopyFormat fill these in again.
  CreateBlock.SuggestFormat = -1;
  enableVideoStream_ = false;
  ExportOn = false;
  FreeBitmapInfo();
  connected_ = false;

  switch (mode) {
    case VDO_MODE_CALLER:
      CreateBlock.CallerName = kCallerName;
      break;
    case VDO_MODE_INDEX:
      CreateBlock.DeviceIndex = deviceIndex;
      break;
    case VDO_MODE_NAME:
      // The name is kept in driverNameText_ so the pointer in CreateBlock stays valid after this
      // call returns; a null name becomes an empty one.
      driverNameText_ = QByteArray(driverName ? driverName : "");
      CreateBlock.DriverName = driverNameText_.constData();
      break;
    case VDO_MODE_NO_FOURCC:
      CreateBlock.FourCC = 0;
      break;
    case VDO_MODE_YUY2:
      CreateBlock.DriverName = VDO_YUY2_DRIVER;
      CreateBlock.FourCC = VDO_FOURCC_YUY2;
      break;
    // An unknown mode is replaced by VDO_MODE_DEFAULT before it goes into the create flags.
    default:
      mode = VDO_MODE_DEFAULT;
      break;
  }
  CreateBlock.Flags = static_cast<uint32_t>(mode) | kCreateFlags;

  CaptureWindow = VdoCreate("", kCaptureStyle, 0, 0, 0, 0, this, &window_, 0, &CreateBlock);
  if (!CaptureWindow) return nullptr;

  // Without a format block the size is not classified, so SuggestFormat stays -1 and no export is
  // set up.
  const outside::CaptureBlock block(VdoGetVideoFormat(CaptureWindow, nullptr, 0));
  if (block) {
    int width = 0, height = 0;
    ReadSize(block.get(), width, height);
    ClassifyDeviceFormat(width, height);
  }

  // Checked again because ClassifyDeviceFormat destroys the window when the camera refuses a size.
  if (CaptureWindow) {
    CaptureWindow->show();
    PlaceDrawPanel(drawPanel);
    VdoSetDisplayRate(CaptureWindow, frameRate_);
    VdoSetFrameRate(CaptureWindow, frameRate_);
    queryDrawCaps_ = VdoIsDriverSequenceFine(CaptureWindow) != 0;
    if (ExportOn) VdoEnableExport(CaptureWindow, true);
    // CopyFormat runs after ExportOn is settled, so whenever export was set up the copy holds the
    // export format.
    CopyFormat();
    connected_ = true;
    isDeviceDV_ = (VdoGetDeviceType(CaptureWindow) & VDO_DT_DV) != 0;
    supportCIF_ = VdoIsSupportCIF(CaptureWindow) != 0;
    supportQCIF_ = VdoIsSupportQCIF(CaptureWindow) != 0;
    VdoEnableAudioStream(CaptureWindow, enableAudio_);
  }
  return CaptureWindow;
}

bool TCapVideo::Connect(bool connect, QWidget* drawPanel) {
  // Asking for the state already held does nothing and answers false, with no library call.
  if (connect == connected_) return false;
  try {
    return connect ? ConnectCapture(drawPanel) : DisconnectCapture();
  } catch (...) {
    // A library call that throws fails the call; Connected keeps its value.
    return false;
  }
}

bool TCapVideo::DisconnectCapture() {
  queryDrawCaps_ = false;
  DrawPanel = nullptr;
  FreeBitmapInfo();
  const bool r = VdoConnect(CaptureWindow, false) != 0;
  // Connected drops when the library accepts the disconnect, or when there is no capture window to
  // disconnect.
  if (!CaptureWindow || r) connected_ = false;
  return r;
}

bool TCapVideo::ConnectCapture(QWidget* drawPanel) {
  PlaceDrawPanel(drawPanel);
  const bool r = VdoConnect(CaptureWindow, true) != 0;
  const platform::PictureSize small = platform::DisplaySizeOf(platform::SizeClass::Small);
  const platform::PictureSize big = platform::DisplaySizeOf(platform::SizeClass::Big);
  // Uses the class CreateBlock holds. After a successful connect, classes 1 and 4 always export
  // again, at Small and Big size. Classes 2 and 5 do so only when export was already on. Classes 0
  // and 3 never do. Any other class re-exports at Small size when export was on.
  switch (CreateBlock.SizeClass) {
    case 0:
    case 3:
      break;
    case 1:
      if (r) ExportAt(small.width, small.height);
      break;
    case 2:
      if (r && ExportOn) ExportAt(small.width, small.height);
      break;
    case 4:
      if (r) ExportAt(big.width, big.height);
      break;
    case 5:
      if (r && ExportOn) ExportAt(big.width, big.height);
      break;
    default:
      if (r && ExportOn) ExportAt(small.width, small.height);
      break;
  }
  VdoSetDisplayRate(CaptureWindow, frameRate_);
  VdoSetFrameRate(CaptureWindow, frameRate_);
  queryDrawCaps_ = VdoIsDriverSequenceFine(CaptureWindow) != 0;
  // DisconnectCapture frees the format copy, so a reconnect copies it again; an existing copy is
  // kept.
  if (pBitmapInfo_ == nullptr) CopyFormat();
  connected_ = CaptureWindow != nullptr && r;
  return r;
}

bool TCapVideo::ShutDown() {
  FreeBitmapInfo();
  const bool r = VdoDestroy(CaptureWindow) != 0;
  // The window pointer and the connection state are cleared whatever VdoDestroy answers.
  CaptureWindow = nullptr;
  connected_ = false;
  return r;
}

bool TCapVideo::SupportSourceDlg() { return VdoIsSupportShowSource(CaptureWindow) != 0; }
bool TCapVideo::SupportFormatDlg() { return VdoIsSupportShowFormat(CaptureWindow) != 0; }
bool TCapVideo::SupportDisplayDlg() { return VdoIsSupportShowDisplay(CaptureWindow) != 0; }
bool TCapVideo::ShowSourceDialog() { return VdoShowSource(CaptureWindow) != 0; }
bool TCapVideo::ShowFormatDialog() { return VdoShowFormat(CaptureWindow) != 0; }
bool TCapVideo::ShowDisplayDialog() { return VdoShowDisplay(CaptureWindow) != 0; }
bool TCapVideo::FileSaveDIB(const char* path) { return VdoFileSaveDIB(CaptureWindow, path) != 0; }
bool TCapVideo::SetOverlay(bool on) { return VdoOverlay(CaptureWindow, on) != 0; }

void TCapVideo::SetFrameRate(unsigned long rate) {
  // A rate of 0 only freezes the picture and keeps the stored rate. Any other rate unfreezes
  // first; the library rates are set only when the value changes and a capture window exists.
  if (rate == 0) {
    VdoFreeze(CaptureWindow, true);
    return;
  }
  VdoFreeze(CaptureWindow, false);
  if (rate == frameRate_) return;
  frameRate_ = static_cast<uint32_t>(rate);
  if (CaptureWindow) {
    VdoSetDisplayRate(CaptureWindow, frameRate_);
    VdoSetFrameRate(CaptureWindow, frameRate_);
  }
}

void TCapVideo::SetEnableVideoStream(bool on) {
  // OnVideoFrameStop is raised only on an actual change to off.
  if (on == enableVideoStream_) return;
  VdoEnableVideoStream(CaptureWindow, on);
  enableVideoStream_ = on;
  if (!on) platform::RaiseNotify(OnVideoFrameStop, this);
}

// Stored only; it reaches the library at the next start, recording or AVI recording, while
// SetAdoStream sets the stream right away.
void TCapVideo::SetEnableAudio(bool on) { enableAudio_ = on; }
void TCapVideo::SetAdoStream(bool on) { VdoEnableAudioStream(CaptureWindow, on); }

bool TCapVideo::SetEnableRecord(bool on) {
  // Asking for the state already held answers true with no library call.
  if (on == enableRecord_) return true;
  if (on) {
    // Any earlier drawing handle is dropped first. If the new one fails to open, DrawDibHandle
    // stays empty and VM_Compress draws nothing.
    CloseDrawDib();
    auto handle = std::make_unique<platform::DrawDib>();
    if (handle->open()) DrawDibHandle = std::move(handle);
    // Without a format nothing is prepared for drawing; the recording itself still starts.
    if (DrawDibHandle && pBitmapInfo_ && DrawPanel) {
      const int w = pBitmapInfo_->biWidth;
      const int h = pBitmapInfo_->biHeight;
      // Source and destination are both the format's own size, so pictures are drawn unscaled.
      DrawDibHandle->begin(*pBitmapInfo_, w, h, w, h, platform::DDF_BACKGROUNDPAL);
    }
    if (CaptureWindow) {
      VdoEnableAudioStream(CaptureWindow, enableAudio_);
      enableRecord_ = VdoRecord(CaptureWindow, frameRate_, quality_) != 0;
      return enableRecord_;
    }
    // Without a capture window, recording is marked on without any library call.
    enableRecord_ = true;
    return true;
  }
  // Turning off answers true whatever VdoStop does.
  VdoStop(CaptureWindow);
  enableRecord_ = false;
  return true;
}

// Unlike SetEnableRecord, this keeps no state and prepares no drawing; the result is the
// library's.
bool TCapVideo::RecordAvi(bool on) {
  if (on) {
    VdoEnableAudioStream(CaptureWindow, enableAudio_);
    return VdoRecordAVI(CaptureWindow, frameRate_) != 0;
  }
  return VdoStop(CaptureWindow) != 0;
}

bool TCapVideo::SetVdoSize(int width, int height, bool stretch, bool exportOn, int x, int y) {
  // The export size is set only when exporting, and the window is resized or placed only when
  // stretching; an x and y of 0 keep its position. The result is always true.
  VdoEnableStretch(CaptureWindow, stretch);
  if (exportOn) VdoSetExportSize(CaptureWindow, width, height);
  VdoEnableExport(CaptureWindow, exportOn);
  if (stretch && CaptureWindow) {
    if (x == 0 && y == 0) {
      CaptureWindow->resize(width, height);
    } else {
      CaptureWindow->setGeometry(x, y, width, height);
    }
  }
  return true;
}

void TCapVideo::SetDisableRedraw(bool on) { disableRedraw_ = on; }
void TCapVideo::SetEnableSelfDraw(bool on) { enableSelfDraw_ = on; }
void TCapVideo::SetEnableDebugMsg(bool on) { enableDebugMsg_ = on; }
int TCapVideo::GetConnectIndex() { return VdoGetConnectIndex(CaptureWindow); }

void TCapVideo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The component's own area is always painted plain black.
  painter.fillRect(rect(), Qt::black);
}

// A paint message from the library only schedules a Qt repaint.
void TCapVideo::WM_Paint(platform::Message&) { update(); }

void TCapVideo::VMVideoFrame(platform::Message& message) {
  // Frames reach OnVideoFrame only while the video stream or a recording is enabled.
  if ((enableVideoStream_ || enableRecord_) && OnVideoFrame) {
    OnVideoFrame(this, message.wParam, static_cast<uintptr_t>(message.lParam));
  }
}

void TCapVideo::VM_VideoFormatChanged(platform::Message& message) {
  // lParam carries the new format's address; a message without one is ignored.
  if (message.lParam == 0) return;
  int width = 0, height = 0;
  ReadSize(reinterpret_cast<const void*>(message.lParam), width, height);
  struct Accepted {
    int width, height, suggest, exportWidth, exportHeight;
  };
  // Only these five camera sizes are accepted, and the smaller size of each pair is exported at
  // the larger. For example, 320 x 240 gives suggested format 4 with export at 352 x 288, while
  // 352 x 288 gives 5 with no export.
  static constexpr Accepted accepted[] = {
      {160, 120, 1, 176, 144}, {176, 144, 2, 0, 0}, {320, 240, 4, 352, 288},
      {352, 288, 5, 0, 0},     {640, 480, 6, 0, 0},
  };
  const Accepted* match = nullptr;
  for (const Accepted& a : accepted) {
    if (a.width == width && a.height == height) match = &a;
  }
  // An unlisted size, or 640 x 480 while AllowVGA is off, raises OnVideoFormatError and opens the
  // library's format dialog again. The format copy and export are left as they were.
  if (match == nullptr || (match->width == 640 && !AllowVGA)) {
    platform::RaiseNotify(OnVideoFormatError, this);
    VdoShowFormat(CaptureWindow);
    return;
  }
  // The old copy is freed and ExportOn settled before CopyFormat, so the new copy is of the
  // matching format, export or device.
  FreeBitmapInfo();
  CreateBlock.SuggestFormat = match->suggest;
  ExportOn = match->exportWidth != 0;
  if (ExportOn) {
    VdoSetExportSize(CaptureWindow, match->exportWidth, match->exportHeight);
    VdoEnableExport(CaptureWindow, true);
  }
  CopyFormat();
  platform::RaiseNotify(OnVideoFormatChanged, this);
}

void TCapVideo::VM_VideoFormatNotSupport(platform::Message&) {
  platform::RaiseNotify(OnVideoFormatError, this);
  VdoShowFormat(CaptureWindow);
}

void TCapVideo::VM_FormatNotChange(platform::Message& message) {
  if (message.lParam != 0) {
    int width = 0, height = 0;
    ReadSize(reinterpret_cast<const void*>(message.lParam), width, height);
    // A 640 x 480 format is refused here too while AllowVGA is off; otherwise the unchanged format
    // is reported.
    if (width == 640 && height == 480 && !AllowVGA) {
      platform::RaiseNotify(OnVideoFormatError, this);
      VdoShowFormat(CaptureWindow);
      return;
    }
  }
  platform::RaiseNotify(OnFormatNotChange, this);
}

// The library gets 1 in the message result while redraw is disabled, and 0 otherwise.
void TCapVideo::VMTimer(platform::Message& message) { message.result = disableRedraw_ ? 1 : 0; }

void TCapVideo::VM_CompressBegin(platform::Message& message) {
  if (OnCompressBegin)
    OnCompressBegin(this, message.wParam, static_cast<uintptr_t>(message.lParam));
}

void TCapVideo::VM_Compress(platform::Message& message) {
  // The bits are drawn in the PBitmapInfo format; when a format change left that format
  // different from the recording's pictures, they are not drawn. The bits hold one picture of
  // the recording's size (wParam is the compressed size), and the drawing checks them against
  // that too.
  const QSize recorded = CaptureWindow ? CaptureWindow->recordingSize() : QSize();
  const bool formatMatches =
      pBitmapInfo_ && recorded == QSize(pBitmapInfo_->biWidth, pBitmapInfo_->biHeight);
  if (enableSelfDraw_ && DrawDibHandle && formatMatches && DrawPanel && message.lParam != 0) {
    const int w = pBitmapInfo_->biWidth;
    const int h = pBitmapInfo_->biHeight;
    const size_t bytes =
        platform::BitmapInfoHeader::rgb24(recorded.width(), recorded.height()).imageSize();
    if (DrawDibHandle->draw(DrawPanel, 0, 0, w, h, *pBitmapInfo_,
                            reinterpret_cast<const void*>(message.lParam), bytes, 0, 0, w, h,
                            platform::DDF_BACKGROUNDPAL)) {
      // Noted only after a successful draw, so CloseDrawDib clears just the panel that was drawn
      // on.
      drawnOn_ = DrawPanel;
    }
  }
  // OnCompress is called for every picture, drawn or not.
  if (OnCompress) OnCompress(this, message.wParam, static_cast<uintptr_t>(message.lParam));
}

void TCapVideo::VM_CompressEnd(platform::Message& message) {
  // A nonzero wParam ends the compression normally. A 0 is treated as a full disk: it is posted to
  // window_ so that it reaches VM_DiskFullFunc and OnRecordFail, and the drawing handle is left
  // open.
  if (message.wParam != 0) {
    CloseDrawDib();
    platform::RaiseNotify(OnCompressEnd, this);
  } else {
    platform::PostMessage(&window_, ovvideo::VM_DISKFULL, 0, 0);
  }
}

void TCapVideo::VM_Snapshot(platform::Message&) { platform::RaiseNotify(OnSnapshot, this); }

void TCapVideo::VM_DiskFullFunc(platform::Message&) { platform::RaiseNotify(OnRecordFail, this); }

void TCapVideo::VM_DeviceFault(platform::Message& message) {
  // The fault code is stored before OnDeviceFault is raised, so the handler can read it.
  lastDeviceFault_ = static_cast<int>(message.wParam);
  platform::RaiseNotify(OnDeviceFault, this);
}

}  // namespace capture
