// The capture component: a panel that hosts the capture library's window, turns the device's
// picture size into one of the panel's size classes, keeps a copy of the current picture format,
// starts and stops recordings, and turns the library's messages (0x4000..0x4063, named in
// ovvideo/CaptureMessages.h through outside/CaptureLibrary.h) into events.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "outside/CaptureLibrary.h"
#include "platform/DrawDib.h"
#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/NotifyEvent.h"

namespace capture {

class TCapVideo : public QWidget {
  Q_OBJECT
 public:
  // Frame events carry the size and the address of the picture bits.
  using TVideoFrameEvent =
      std::function<void(QObject* Sender, uintptr_t lSize, uintptr_t lpBuffer)>;

  static constexpr uint32_t kCreateFlags = 0xC0010;      // ORed into the start mode
  static constexpr uint32_t kCaptureStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS

  explicit TCapVideo(QWidget* owner = nullptr);
  ~TCapVideo() override;

  // Operations. StartUp gives null and Connect false when a library call throws.
  HCAPWND StartUp(unsigned long mode, int sizeClass, const char* driverName,
                  unsigned int deviceIndex, QWidget* drawPanel);
  bool Connect(bool connect, QWidget* drawPanel);
  bool ShutDown();
  bool SupportSourceDlg();
  bool SupportFormatDlg();
  bool SupportDisplayDlg();
  bool ShowSourceDialog();
  bool ShowFormatDialog();
  bool ShowDisplayDialog();
  bool FileSaveDIB(const char* path);
  bool SetOverlay(bool on);
  void SetFrameRate(unsigned long rate);
  void SetEnableVideoStream(bool on);
  void SetEnableAudio(bool on);
  void SetAdoStream(bool on);
  bool SetEnableRecord(bool on);
  bool RecordAvi(bool on);
  bool SetVdoSize(int width, int height, bool stretch, bool exportOn, int x, int y);
  void SetDisableRedraw(bool on);
  void SetEnableSelfDraw(bool on);
  void SetEnableDebugMsg(bool on);
  int GetConnectIndex();

  // Published properties.
  uint32_t Quality() const { return quality_; }
  void Quality(uint32_t value) {
    quality_ = value;
  }  // 1..100, handed to the library at record start
  const ovvideo::BitmapInfoHeader* PBitmapInfo() const { return pBitmapInfo_; }
  bool QueryDrawCaps() const { return queryDrawCaps_; }
  bool SupportCIF() const { return supportCIF_; }
  bool SupportQCIF() const { return supportQCIF_; }
  bool Connected() const { return connected_; }
  bool IsDeviceDV() const { return isDeviceDV_; }
  bool EnableAudio() const { return enableAudio_; }
  uint32_t FrameRate() const { return frameRate_; }
  bool EnableDebugMsg() const { return enableDebugMsg_; }
  bool EnableVideoStream() const { return enableVideoStream_; }
  bool EnableRecord() const { return enableRecord_; }
  bool DisableRedraw() const { return disableRedraw_; }
  int SizeClass() const { return CreateBlock.SizeClass; }
  int SuggestFormat() const { return CreateBlock.SuggestFormat; }

  // The capture window (null while not started) and the creation block as last passed.
  HCAPWND CaptureHandle() const { return CaptureWindow; }
  const VdoCreateBlock& CreationBlock() const { return CreateBlock; }
  bool IsExportOn() const { return ExportOn; }
  QWidget* DrawingPanel() const { return DrawPanel; }
  const platform::DrawDib* DrawDibOpened() const { return DrawDibHandle.get(); }

  // The window the library reports to; Perform delivers a message to it at once.
  platform::WindowHandle window() { return &window_; }
  intptr_t Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  bool AllowVGA = false;  // 640x480 is accepted by the format messages

  // Events, raised only when assigned.
  TVideoFrameEvent OnVideoFrame;
  platform::TNotifyEvent OnVideoFrameStop;
  platform::TNotifyEvent OnVideoFormatChanged;
  TVideoFrameEvent OnCompress;
  TVideoFrameEvent OnCompressBegin;
  platform::TNotifyEvent OnCompressEnd;
  platform::TNotifyEvent OnVideoFormatError;
  platform::TNotifyEvent OnSnapshot;
  platform::TNotifyEvent OnFormatNotChange;
  platform::TNotifyEvent OnRecordFail;
  // The camera stopped by itself (unplugged, or no picture comes); LastDeviceFault() says why.
  platform::TNotifyEvent OnDeviceFault;
  int LastDeviceFault() const { return lastDeviceFault_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Message handlers.
  void WM_Paint(platform::Message& message);
  void VMVideoFrame(platform::Message& message);
  void VM_VideoFormatChanged(platform::Message& message);
  void VM_VideoFormatNotSupport(platform::Message& message);
  void VM_FormatNotChange(platform::Message& message);
  void VMTimer(platform::Message& message);
  void VM_CompressBegin(platform::Message& message);
  void VM_Compress(platform::Message& message);
  void VM_CompressEnd(platform::Message& message);
  void VM_Snapshot(platform::Message& message);
  void VM_DiskFullFunc(platform::Message& message);
  void VM_DeviceFault(platform::Message& message);

  // The steps of StartUp and Connect; library calls in them may throw, which their callers catch.
  HCAPWND StartCapture(unsigned long mode, const char* driverName, unsigned int deviceIndex,
                       QWidget* drawPanel);
  void AbandonStart();
  bool ConnectCapture(QWidget* drawPanel);
  bool DisconnectCapture();
  void ClassifyDeviceFormat(int width, int height);
  void ExportAt(int width, int height);
  void CopyFormat();
  void FreeBitmapInfo();
  void CloseDrawDib();
  void PlaceDrawPanel(QWidget* drawPanel);

  platform::MessageWindow window_;

  HCAPWND CaptureWindow = nullptr;
  bool ExportOn = false;
  VdoCreateBlock CreateBlock;
  QByteArray driverNameText_;  // keeps the text CreateBlock.DriverName points to
  QWidget* DrawPanel = nullptr;
  std::unique_ptr<platform::DrawDib> DrawDibHandle;  // open while a recording may be drawn
  QPointer<QWidget> drawnOn_;  // the panel the recording's pictures were drawn on, if any
  uint32_t quality_ = 0;
  bool enableSelfDraw_ = false;
  ovvideo::BitmapInfoHeader* pBitmapInfo_ = nullptr;  // heap copy, owned
  bool queryDrawCaps_ = true;
  bool supportCIF_ = false;
  bool supportQCIF_ = false;
  bool connected_ = false;
  bool isDeviceDV_ = false;
  bool enableAudio_ = true;
  uint32_t frameRate_ = 15;  // pictures per second
  bool enableDebugMsg_ = false;
  bool enableVideoStream_ = false;
  bool enableRecord_ = false;
  bool disableRedraw_ = false;
  int lastDeviceFault_ = 0;  // VDO_FAULT_ code of the last VM_DEVICEFAULT
};

}  // namespace capture
