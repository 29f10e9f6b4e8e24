// The main panel TSKYVANE: the program's main window. Its handlers and helpers are its methods,
// grouped by subsystem into the Panel*.cpp files of each source folder; its state is grouped
// into small structs named for the subsystem that owns it.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/Message.h"
#include "platform/MessageWindow.h"

namespace app {

// Window class and title under which the panel can be found by other processes.
inline constexpr const char* kPanelClassName = "TSKYVANE";
inline constexpr const char* kPanelTitle = "Corvana";

// Copy-data codes of the mail go-between's replies; every other code is a file hand-over.
inline constexpr uint32_t kMapiReply = 259;
inline constexpr uint32_t kMapiReplyDeleteAttachment = 260;

// State of the application shell.
struct ShellState {
  QString ProgramFolder;  // folder of the program file, with a trailing '/'
  QString SkinFolder;     // ProgramFolder + "Bmp/"
  QString CommandLineFile;
  bool UseOpenDialog = true;
  bool CloseAccepted = false;
};

// State of recording and playback that other subsystems consult.
struct TransportState {
  bool Recording = false;
  bool Playing = false;
  bool VideoOn = false;
  bool AudioOn = false;
};

// State of the current message file.
struct MessageState {
  int HeaderOffset = 0;  // offset of the header area in the player stub; 0 until located
};

// State of the mail routes.
struct MailState {
  QString ClientAttachment;  // attachment handed to the mail go-between, removed on reply 260
};

class TSKYVANE : public QWidget {
  Q_OBJECT
 public:
  explicit TSKYVANE(const QString& programFolder, QWidget* parent = nullptr);
  ~TSKYVANE() override;

  ShellState shell;
  TransportState transport;
  MessageState message;
  MailState mail;

  // The receiving end of window messages addressed to the panel (copy-data, system commands).
  platform::MessageWindow& messageWindow() { return window_; }

  // Opens `file` without asking the user.
  void OpenCommandLineFile(const QString& file);
  void TransparentButton_OpenClick(QObject* sender);

  // Hand-over receiver: a file name from a second start, or a reply of the mail go-between.
  intptr_t WMCopyData(const platform::CopyData& data);
  // System-command filter: the close command is swallowed, the rest goes to default handling.
  void WMSysCommand(platform::Message& message);

  void _SMAPI_Done();

  // Finds the header area in a player stub or message and keeps its offset in HeaderOffset
  // (unchanged when none is found); returns HeaderOffset.
  int LocateHeader(const QString& path);
  // Assembles a self-playing message from the stub and the two recorded data files; a failure
  // is shown to the user and gives 0.
  int Make(const QString& stub, const QString& videoDataFile, const QString& soundFile,
           const QString& target, uint16_t width, uint16_t height);

  // Closes the panel as its own close button does.
  void CloseFromPanel();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  platform::MessageWindow window_;
};

}  // namespace app
