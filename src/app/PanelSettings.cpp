// The panel's program settings: read when the panel is created, written when it closes, and
// the clean-up of the working files that recording, playing and mailing leave behind.
#include <QApplication>
#include <QFile>

#include "app/vmailmain.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {
namespace {

const QString kVpanel = QStringLiteral("Vpanel");
const QString kVideoFormat = QStringLiteral("VideoFormat");
const QString kVideoSetup = QStringLiteral("VideoSetup");

}  // namespace

QString FolderForSettings(const QString& programFolder) {
  QString folder = programFolder;
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

void TSKYVANE::ShowWriteFailure(const QString& error) {
  if (shell.ClosingOnSignal) return;
  platform::userInteraction().messageBox(BoxOwner(), error,
                                         platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | platform::MB_ICONWARNING);
}

void TSKYVANE::MakeUserFolders() {
  // From the build folder the folders lie beside the program and are there already.
  if (!shell.Installed) return;
  // Each failure is told once, with what it means; the panel goes on with what it has (a
  // recording is still made in the working folder and can be saved wherever the user chooses).
  const auto make = [this](const QString& folder, const char* consequence) {
    const platform::Status made = platform::MakeUserFolder(folder);
    if (!made)
      ShowWriteFailure(made.error() + QStringLiteral(".\n") + QString::fromLatin1(consequence));
    return bool(made);
  };
  make(platform::FolderOfFile(shell.SettingsFile), "The settings of this session cannot be kept.");
  make(shell.StateFolder, "Recording is not possible.");
  if (!make(shell.DataFolder,
            "Messages and pictures can be saved only in a folder of your choice."))
    return;
  for (const char* data : {"Data/Video", "Data/Audio", "Data/Snapshot", "Data/Mail"})
    make(shell.DataFolder + QString::fromLatin1(data),
         "Messages and pictures can be saved only in a folder of your choice.");
}

void TSKYVANE::LoadSettings() {
  QApplication::setApplicationName(platform::LoadStr(platform::IDS_CAPTION));
  MakeUserFolders();
  shell.IniFileName = shell.SettingsFile;
  platform::IniFile ini(shell.IniFileName);

  // The program folder is written at every start; a file that cannot be written is reported
  // and the panel goes on with what it can read.
  const platform::Status written =
      ini.writeString(kVpanel, QStringLiteral("Path"), FolderForSettings(shell.ProgramFolder));
  if (!written) ShowWriteFailure(written.error());

  shell.Panel_352x288 = ini.readBool(kVideoFormat, QStringLiteral("Panel_352x288"), false);
  shell.VdoSize = ini.readInteger(kVideoSetup, QStringLiteral("VdoSize"), 0);
  // A size class the layouts do not know would leave the window without a shape.
  if (shell.VdoSize < 0 || shell.VdoSize > 2) shell.VdoSize = 0;
  Slider_Quality->setValue(ini.readInteger(kVideoSetup, QStringLiteral("CompressQuality"), 68));
  Slider_FrameRate->setValue(ini.readInteger(kVideoSetup, QStringLiteral("FrameRate"), 15));
  transport.RecordTimeLimit =
      static_cast<float>(ini.readInteger(kVpanel, QStringLiteral("RecordTimeLimit"), 0));
  shell.DeviceName = ini.readString(kVideoSetup, QStringLiteral("DeviceName"), QString());
  shell.DeviceId = ini.readString(kVideoSetup, QStringLiteral("DeviceId"), QString());
  mail.MailClient = ini.readInteger(kVideoSetup, QStringLiteral("MailClient"), 0);
  mail.ShowSetup = ini.readBool(kVideoSetup, QStringLiteral("ShowSetup"), true);
  transport.RecordAsExe = ini.readBool(kVideoSetup, QStringLiteral("RecordExe"), true);

  // The slider's setter tells only of a change: a stored value equal to the design value would
  // leave the quality in use and the frame-rate label behind the sliders.
  Slider_QualityValueChange(Slider_Quality);
  Slider_FrameRateValueChange(Slider_FrameRate);
}

void TSKYVANE::SaveSettings() {
  // The camera is the one kept when live video started (by its identity, not by a place in
  // the device list, which changes when cameras come and go).
  shell.IniFileName = shell.SettingsFile;
  platform::IniFile ini(shell.IniFileName);
  const std::function<platform::Status()> writes[] = {
      [&] {
        return ini.writeBool(kVideoFormat, QStringLiteral("Panel_352x288"), shell.Panel_352x288);
      },
      [&] {
        return ini.writeInteger(kVideoSetup, QStringLiteral("CompressQuality"),
                                Slider_Quality->Value());
      },
      [&] { return ini.writeInteger(kVideoSetup, QStringLiteral("VdoSize"), shell.VdoSize); },
      [&] {
        return ini.writeInteger(kVideoSetup, QStringLiteral("FrameRate"),
                                Slider_FrameRate->Value());
      },
      [&] {
        return ini.writeInteger(kVpanel, QStringLiteral("RecordTimeLimit"),
                                static_cast<int>(transport.RecordTimeLimit));
      },
      [&] { return ini.writeString(kVideoSetup, QStringLiteral("DeviceName"), shell.DeviceName); },
      [&] { return ini.writeString(kVideoSetup, QStringLiteral("DeviceId"), shell.DeviceId); },
      [&] { return ini.writeInteger(kVideoSetup, QStringLiteral("MailClient"), mail.MailClient); },
      [&] { return ini.writeBool(kVideoSetup, QStringLiteral("ShowSetup"), mail.ShowSetup); },
      [&] {
        return ini.writeBool(kVideoSetup, QStringLiteral("RecordExe"), transport.RecordAsExe);
      },
  };
  for (const auto& write : writes) {
    const platform::Status status = write();
    if (!status) {
      // One report; the close goes on (mixer, clean-up, exit).
      ShowWriteFailure(status.error());
      return;
    }
  }
}

void TSKYVANE::DeleteWorkingFiles() {
  // Working files live in the working folder (the user's own); the folder the panel was started
  // from, the program folder and the data folders are left alone.
  const QString& folder = shell.StateFolder;
  for (const char* pattern : {"*.tmp", "ovAviFile.dat", "ovAudio.*", "_*.wav"})
    platform::DeleteMatchingFiles(folder + QString::fromLatin1(pattern));
  for (const QString* file :
       {&snapshot.AlbumThumbnail, &mail.VideoAttachment, &mail.SoundAttachment})
    if (!file->isEmpty()) QFile::remove(*file);
  QFile::remove(folder + QStringLiteral("ovAVIFile.avi"));
}

}  // namespace app
