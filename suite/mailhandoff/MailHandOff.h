// Hands a file to the desktop's mail client, as the suite's mail programs do for the panel:
// the client named by the mailto handler at this moment gets a compose window with the
// companion's own copy of the file attached. A client that cannot take a file from the
// command line gets a compose window without it; the file is then shown in the file manager,
// its path put on the clipboard and the user told what to do; so is a file when the desktop
// has no mail client at all. No path ever passes a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace mailhandoff {

// Subjects of the mails, by what is sent.
inline const QString kVideoSubject = QStringLiteral("Video message");
inline const QString kSoundSubject = QStringLiteral("Sound message");
inline const QString kSnapshotSubject = QStringLiteral("Snapshot");

// The subject for a file by its extension (.exe video, .wav sound, pictures snapshot); empty
// for anything else.
QString SubjectForFile(const QString& path);

// The mail's one line on how to play an attached video message (a program that plays itself,
// run with sh, which needs no execute bit) named `name`; empty for any other file. A name the
// shell takes as it stands is given in the command.
QString PlayLineForFile(const QString& name);

struct HandOffResult {
  bool ok = false;        // the client was started (with the file, or as the note says), or,
                          // without a client, the file was left to the user as the note says
  bool noClient = false;  // no mailto handler, or its entry is unusable
  QString clientName;     // the client's name, when there is one
  QString copy;           // the copy handed over
  QString how;            // what was done, for a list of sent mails
  QString note;           // a text to show the user (without a client and file: the mail
                          // setup error)
  QStringList command;    // the command started
};

// Starts a compose window with `subject` and, when `file` is not empty, `file` attached
// through a copy in `copyFolder` (sent as a video message, with the line on how to play it). Shows
// nothing itself; the caller shows `note`.
HandOffResult HandOff(const QString& file, const QString& subject, const QString& copyFolder);

}  // namespace mailhandoff
