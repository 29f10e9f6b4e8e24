// State of the mail routes: the chosen client and the attachments handed to it.
#pragma once

#include <QString>

namespace app {

struct MailState {
  int MailClient = 0;
  bool ShowSetup = false;    // ask for the mail route before sending
  QString VideoAttachment;   // removed at close when set
  QString SoundAttachment;   // removed at close when set
  QString ClientAttachment;  // attachment handed to the mail go-between, removed on reply 260
};

}  // namespace app
