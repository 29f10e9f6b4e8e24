// State of the mail routes: the chosen route, the attachments handed over, and the open
// exchange with the mail go-between.
#pragma once

#include <QString>
#include <memory>

#include "platform/Clock.h"
#include "platform/WindowRegistry.h"

namespace app {

struct MailState {
  int MailClient = 0;        // 1 the desktop's client through the go-between, 2 AOL, else OvMail
  bool ShowSetup = false;    // ask for the mail route before sending
  QString VideoAttachment;   // removed at close when set
  QString SoundAttachment;   // removed at close when set
  QString ClientAttachment;  // attachment of the go-between and AOL routes
  // ClientAttachment was made by the dispatch for the go-between (not a still sent as itself,
  // not an AOL attachment), so the go-between's reply 260 removes it.
  bool ClientAttachmentMade = false;
  QString AolProgram;  // the AOL program from its desktop entry; empty when none was found

  // The go-between that holds a request of the panel's, and the look each second whether it
  // is still there while the panel waits for its reply.
  platform::RemoteWindow GoBetween;
  std::unique_ptr<platform::Timer> GoBetweenWatch;
};

}  // namespace app
