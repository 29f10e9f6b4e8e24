// The suite's mail program's window: small, class TOVMAIL. Each file the panel sends is
// answered at once and then handed to the desktop's mail client; the window lists what went
// out and how, and "New mail" opens a blank compose window.
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "platform/MessageWindow.h"
#include "platform/Status.h"

namespace ovmail {

class OvMailWindow : public QWidget {
  Q_OBJECT
 public:
  explicit OvMailWindow(QWidget* parent = nullptr);

  // Registers the window for the panel to find.
  platform::Status Register();

  // A copy-data from the panel: 1 when it names a file to send (then handed over once this
  // returns), 0 when it is not one of ours.
  intptr_t OnCopyData(const platform::CopyData& data);

  // Opens a blank compose window.
  void NewMailClick();

  QListWidget* SentList;
  QPushButton* NewMail;

 private:
  // Room around a line's text inside the list (the item's margins).
  static constexpr int kLinePadding = 12;

  // Lists a line of what went out, widening the window to show it whole where the screen allows.
  void addLine(const QString& line);
  void handOver(const QString& file, const QString& subject);
  void showNote(const QString& text);

  platform::MessageWindow messages_;
};

}  // namespace ovmail
