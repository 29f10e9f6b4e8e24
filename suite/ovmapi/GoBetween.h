// The mail go-between ovMAPI.exe: a window without a face, class __OVMAPI__Class, through
// which the panel asks for mails. It keeps the panel's window from the first request, accepts
// each send at once (a mail without a file only when the desktop has a mail client; a file
// without one is left to the user) and answers with a copy-data to the panel when the mail client
// has the mail (or failed to get it), and ends when the panel's window is gone.
#pragma once

#include <QObject>
#include <QTimer>

#include "platform/MessageWindow.h"
#include "platform/Status.h"

namespace ovmapi {

class GoBetween : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPanelCheckMs = 1000;  // how often it looks whether the panel is there

  explicit GoBetween(QObject* parent = nullptr);

  platform::Status Register();

  // The panel's window, as its handle value; 0 until it introduced itself.
  uintptr_t panel() const { return panel_; }

  // Notes to the user (for the program to show); the last one given.
  QString lastNote() const { return lastNote_; }

 signals:
  void note(const QString& text);  // something to tell the user
  void panelGone();                // the panel's window went away

 private:
  void init(platform::Message& message);
  void sendMail(platform::Message& message);
  intptr_t document(const platform::CopyData& data);
  void handOver(const QString& file, uint32_t replyCode);
  void reply(uint32_t code, bool ok);
  void checkPanel();

  platform::MessageWindow messages_;
  uintptr_t panel_ = 0;
  QTimer panelCheck_;
  QString lastNote_;
};

}  // namespace ovmapi
