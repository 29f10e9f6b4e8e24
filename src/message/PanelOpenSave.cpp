// The panel's opening and saving of message files: opening a message, a sound or an AVI as the
// current recording, saving the current recording under a name the user chooses (by copy, by
// assembling a message, or by converting an AVI), and the AVI conversion with its progress dialog.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>

#include <thread>

#include "app/vmailmain.h"
#include "controls/TNestedSaveDialog.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "message/AviCvtDlg.h"
#include "message/MakeReport.h"
#include "message/SaveFile.h"
#include "outside/AviInspectLibrary.h"
#include "outside/Companions.h"
#include "outside/ConverterLibrary.h"
#include "outside/MediaInfoLibrary.h"
#include "platform/Files.h"
#include "platform/SizeClass.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "platform/WholeFile.h"
#include "player/media/TMediaPlayer.h"
#include "player/vmPlayer.h"
#include "resources/PanelTemplates.h"

namespace app {

namespace {

using platform::LoadStr;

// String table ids used here.
constexpr int kCannotOpen = 35;
constexpr int kCannotSaveWave = 45;
constexpr int kCannotSave = 46;
constexpr int kHalfSize = 76;
constexpr int kQuarterSize = 77;
constexpr int kNotSupported = 78;
constexpr int kDiskFull = 93;
constexpr int kVga = 94;

// Told when an opened file is saved under its own name.
constexpr const char* kSavedAlready =
    "This is the file that is open: it is saved already, and nothing was changed.";

// The open dialog and the three save dialog filters.
constexpr const char* kOpenFilter =
    "Self-Executable Files ( *.exe )|*.exe|Audio Wave Files  ( *.wav)|*.wav|Avi Files "
    "(*.avi)|*.avi";
struct SaveFilter {
  const char* filter;
  const char* defaultExt;
};
constexpr SaveFilter kExeFilter{"Self-ExecutableFiles (*.exe)|*.exe", "exe"};
constexpr SaveFilter kAviFilter{"Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe||",
                                "avi"};
constexpr SaveFilter kWavFilter{"Audio Wave Files (*.wav)|*.wav", "wav"};

// Save dialog template controls the panel does not use: the album list, the album check box and
// its label.
constexpr int kAlbumControls[] = {1007, 1005, 1008};

// Names of a label longer than this many characters are left-aligned, shorter ones centred.
constexpr int kCentredNameLength = 15;

// The extension of a file name as the panel compares it: from the last '.' of the name part,
// the dot included; empty without one.
QString ExtensionOf(const QString& file) {
  const QString name = QFileInfo(file).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

// `file` with its extension replaced by `extension` (".exe"); one that already is that
// extension in another case stays as the user typed it.
QString WithExtension(const QString& file, const QString& extension) {
  const QString ext = ExtensionOf(file);
  if (ext.compare(extension, Qt::CaseInsensitive) == 0) return file;
  return file.left(file.size() - ext.size()) + extension;
}

uint32_t Word(const std::array<uint8_t, 96>& block, size_t at) {
  return uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
         uint32_t(block[at + 3]) << 24;
}

// The filter text without the "||" that ends some of them (an empty pair for the dialog).
QString DialogFilter(const char* filter) {
  QString text = QString::fromLatin1(filter);
  while (text.endsWith(QStringLiteral("||"))) text.chop(2);
  return text;
}

// The string id of the refusal of an AVI of this size in the panel's size class; 0 when the
// size class accepts it, `inset` then telling whether it plays as an inset.
int AviSizeRefusal(int vdoSize, uint32_t width, uint32_t height, bool& inset) {
  inset = false;
  const platform::SizeClass panel = vdoSize == 2   ? platform::SizeClass::Vga
                                    : vdoSize == 1 ? platform::SizeClass::Big
                                                   : platform::SizeClass::Small;
  // A side beyond int's range wraps to a negative one, which is of no class either.
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const std::optional<platform::SizeClass> picture = platform::ClassOfPicture(w, h);
  if (!picture) return kNotSupported;
  if (*picture == panel) {
    inset = platform::IsInsetSize(w, h);
    return 0;
  }
  switch (*picture) {
    case platform::SizeClass::Small:
      return kQuarterSize;
    case platform::SizeClass::Big:
      return kHalfSize;
    case platform::SizeClass::Vga:
      break;
  }
  return kVga;
}

qint64 FileSize(const QString& file) { return QFileInfo(file).size(); }

}  // namespace

// ---- Opening ----

void TSKYVANE::TransparentButton_OpenClick(QObject*) {
  snapshot.SnapshotPending = false;
  SetTransportButtons(false, false);
  OpenMessageFile();
  shell.UseOpenDialog = true;
  Label_FileSize->show();
}

void TSKYVANE::OpenMessageFile() {
  QString file;
  if (shell.UseOpenDialog) {
    OpenDialog1.filter = QString::fromLatin1(kOpenFilter);
    OpenDialog1.defaultExt = QStringLiteral("exe");
    if (OpenDialog1.initialDir.isEmpty())
      OpenDialog1.initialDir = shell.DataFolder + QStringLiteral("Data/Video");
    const std::optional<platform::FileDialogResult> chosen =
        platform::userInteraction().openFile(BoxOwner(), OpenDialog1);
    if (!chosen) {
      UpdatePlayAvailability();
      SetEnabledWithTwin(TransparentButton_Record, RecordPossible());
      return;
    }
    file = chosen->fileName;
    OpenDialog1.fileName = file;
    OpenDialog1.filterIndex = chosen->filterIndex;
    OpenDialog1.initialDir = QFileInfo(file).absolutePath();
  } else {
    file = shell.CommandLineFile;
  }
  playback.PlayerReady = false;

  // The previous recording goes, whatever the file turns out to be.
  session.LetGo();
  playback.MediaContent = false;
  playback.AviInset = false;
  transport.OpenedFromFile = false;
  transport.RecordingSaved = true;  // nothing unsaved is held any more

  // A refused file leaves nothing open, and the labels say so.
  const auto refuse = [&](int stringId, unsigned icon) {
    platform::userInteraction().messageBox(BoxOwner(), LoadStr(stringId),
                                           LoadStr(platform::IDS_CAPTION), platform::MB_OK | icon);
    Label_FileName->clear();
    Label_FileName->setToolTip(QString());
    ShowFileSize(0);
    SetTransportButtons(RecordPossible(), false);
    UpdatePlayAvailability();
  };

  if (!QFileInfo(file).isFile()) return refuse(kCannotOpen, 0);
  const QString ext = ExtensionOf(file);
  // Without an extension the kind of the file is unknown.
  if (ext.isEmpty()) return refuse(kNotSupported, platform::MB_ICONWARNING);
  session.SetOpenedFile(file);
  Label_Time->setText(QStringLiteral("00:00:00"));

  const QString lower = ext.toLower();
  bool ok = true;
  if (lower == QLatin1String(".exe")) {
    if (session.OpenMessage(file) != session::OpenFailure::None) return refuse(kCannotOpen, 0);
    ok = LoadSelfExecutable(session.HeaderOffset());
    if (ok) session.HoldOpenedMessage();
  } else if (lower == QLatin1String(".wav")) {
    if (session.OpenSound(file) != session::OpenFailure::None) return refuse(kDiskFull, 0);
    MediaPlayer1->SetFileName(session.SoundFile());
    playback.MediaOpen = MediaPlayer1->Open();
    if (!playback.MediaOpen) {
      session.DropOpenedSound();
      return refuse(kCannotOpen, 0);
    }
    playback.TrackLength = MediaPlayer1->Length();
    TrackBar1->setMaximum(playback.TrackLength);
    session.HoldOpenedSound();
    if (!TransparentButton_Audio->Down()) TransparentButton_AudioClick(TransparentButton_Audio);
    ShowFileSize(double(FileSize(file)) / 1024.0);
  } else if (lower == QLatin1String(".avi")) {
    if (!CheckMediaDetails(file, message.MediaDetails))
      return refuse(kNotSupported, platform::MB_ICONWARNING);
    uint32_t size[2] = {0, 0};
    CheckAviFormat(QFile::encodeName(file).constData(), size);
    bool inset = false;
    if (const int refusal = AviSizeRefusal(shell.VdoSize, size[0], size[1], inset))
      return refuse(refusal, platform::MB_ICONWARNING);
    MediaPlayer1->SetFileName(file);
    playback.MediaOpen = MediaPlayer1->Open();
    if (!playback.MediaOpen) return refuse(kNotSupported, platform::MB_ICONWARNING);
    playback.AviInset = inset;
    session.HoldOpenedAvi(file);
    playback.MediaContent = true;
    playback.TrackLength = MediaPlayer1->Length();
    TrackBar1->setMaximum(playback.TrackLength);
    ShowFileSize(double(FileSize(file) >> 10));
  } else {
    return refuse(kCannotOpen, 0);
  }

  if (lower != QLatin1String(".exe")) {
    Label_FileName->setText(QFileInfo(file).fileName());
    Label_FileName->setAlignment(Label_FileName->text().size() <= kCentredNameLength
                                     ? Qt::AlignCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
    Label_FileName->setToolTip(ext);
  }
  transport.OpenedFromFile = true;
  SetEnabledWithTwin(TransparentButton_Save, true);
  // Opening a sound may have turned the audio channel on.
  SetTransportButtons(RecordPossible(), ok);
}

bool TSKYVANE::LoadSelfExecutable(int headerOffset) {
  if (!session.HeldBytes()) return false;
  const QSize size = FrameSizeOfLayout();
  myPlayer->SetFormat(size.width(), size.height());
  if (!playback.PlayerReady) {
    const int result = myPlayer->AnalysisFile(session.HeldBytes(), headerOffset);
    static constexpr int kRefusals[] = {kVga, kNotSupported, kQuarterSize, kHalfSize};  // -4 .. -1
    if (result >= -4 && result <= -1) {
      platform::userInteraction().messageBox(BoxOwner(), LoadStr(kRefusals[result + 4]),
                                             LoadStr(platform::IDS_CAPTION),
                                             platform::MB_OK | platform::MB_ICONWARNING);
      Label_FileName->clear();
      Label_FileName->setToolTip(QString());
      playback.PlayerReady = false;
      UpdatePlayAvailability();
      return false;
    }
    playback.PlayerReady = true;
    playback.MediaContent = false;
  }
  ShowFileSize(double(session.HeldBytes()->size()) / 1024.0);
  const QString opened = shell.UseOpenDialog ? OpenDialog1.fileName : shell.CommandLineFile;
  const QString name = QFileInfo(opened).fileName();
  Label_FileName->setText(name);
  Label_FileName->setToolTip(opened);
  Label_FileName->setAlignment(
      name.size() <= kCentredNameLength ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  return true;
}

bool TSKYVANE::CheckMediaDetails(const QString& file, std::array<uint8_t, 96>& block) {
  block.fill(0);
  if (GetWexlo(QFile::encodeName(file).constData(), block.data()) == 0) return false;
  return Word(block, 4) != 0 || Word(block, 8) != 0;
}

// ---- Saving ----

namespace {

// Asks for the name to save under, with the nested save dialog when the album program exists,
// else the plain one; starts in `folder` and keeps the folder chosen there. Empty: cancelled.
std::optional<messagefile::SaveName> ChooseSaveName(TSKYVANE& panel, bool album,
                                                    const SaveFilter& filter, QString& folder) {
  QString typed;
  int index = 1;
  if (album) {
    controls::TNestedSaveDialog& dialog = *panel.NestedSaveDialog_SaveFile;
    dialog.Filter = QString::fromLatin1(filter.filter);
    // The extension is added below, where a typed one can also choose the filter.
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.FilterIndex = 1;
    dialog.InitialDir = folder;
    dialog.TemplateName = QString::fromLatin1(resources::kSaveExeTemplate);
    dialog.Options = controls::optionBit(controls::ofOverwritePrompt) |
                     controls::optionBit(controls::ofHideReadOnly) |
                     controls::optionBit(controls::ofPathMustExist) |
                     controls::optionBit(controls::ofShareAware);
    dialog.OnInitDone = [&dialog](QObject*, QWidget*, const controls::TOpenNotify&, QWidget*) {
      for (int id : kAlbumControls)
        if (QWidget* control = dialog.TemplateControl(id)) control->hide();
    };
    if (!dialog.Execute()) return std::nullopt;
    typed = dialog.FileName;
    index = dialog.FilterIndex;
  } else {
    platform::FileDialogRequest request;
    request.filter = DialogFilter(filter.filter);
    request.initialDir = folder;
    const std::optional<platform::FileDialogResult> chosen =
        platform::userInteraction().saveFile(panel.BoxOwner(), request);
    if (!chosen) return std::nullopt;
    typed = chosen->fileName;
    index = chosen->filterIndex;
  }
  if (typed.isEmpty()) return std::nullopt;
  messagefile::SaveName name =
      messagefile::ResolveSaveName(typed, QString::fromLatin1(filter.filter), index);
  // The dialog asked about the name it returned; a name made longer here is asked about here.
  if (name.fileName != typed &&
      !platform::ConfirmReplace(panel.BoxOwner(), name.fileName, LoadStr(platform::IDS_CAPTION)))
    return std::nullopt;
  folder = QFileInfo(name.fileName).absolutePath();
  return name;
}

void Warn(TSKYVANE& panel, int stringId, unsigned icon) {
  platform::userInteraction().messageBox(panel.BoxOwner(), LoadStr(stringId),
                                         LoadStr(platform::IDS_CAPTION), platform::MB_OK | icon);
}

}  // namespace

void TSKYVANE::TransparentButton_SaveClick(QObject*) {
  SaveRecording(QString());
  if (message.SaveCancelled || message.SavedFile.isEmpty()) return;
  Label_FileName->setText(QFileInfo(message.SavedFile).fileName());
  ShowFileSize(double(FileSize(message.SavedFile) >> 10));
}

void TSKYVANE::SaveRecording(const QString& target) {
  const bool album =
      outside::CompanionPresent(shell.ProgramFolder, QString::fromLatin1(outside::kAlbumProgram));
  const bool asked = target.isEmpty();
  const HandOverGate::Hold holdHandOvers(handOver);
  SetPanelControlsEnabled(false);
  SetEnabledWithTwin(TransparentButton_Record, false);
  SetBusyCursor(true);
  const auto restore = qScopeGuard([this] {
    SetPanelControlsEnabled(true);
    SetEnabledWithTwin(TransparentButton_Record, transport.VideoOn || transport.AudioOn);
    SetBusyCursor(false);
  });
  if (asked) {
    message.SaveCancelled = false;
    message.SavedFile.clear();  // set again only by a save that wrote its file
  }
  if (message.LastVideoFolder.isEmpty())
    message.LastVideoFolder = shell.DataFolder + QStringLiteral("Data/Video");
  if (message.LastAudioFolder.isEmpty())
    message.LastAudioFolder = shell.DataFolder + QStringLiteral("Data/Audio");
  // A conversion the user stopped is a cancelled save: nothing was written, nothing to report.
  const auto conversionFailed = [&] {
    if (AviDlg && AviDlg->Cancelled())
      message.SaveCancelled = true;
    else
      Warn(*this, kNotSupported, platform::MB_ICONWARNING);
  };
  const auto choose = [&](const SaveFilter& filter, QString& folder) {
    std::optional<messagefile::SaveName> name = ChooseSaveName(*this, album, filter, folder);
    if (!name) message.SaveCancelled = true;
    return name;
  };

  // A copy of the opened file (or, for an AVI, its conversion into a message).
  using Reason = session::SaveFailure::Reason;
  if (transport.OpenedFromFile && asked) {
    const QString ext = ExtensionOf(session.CurrentFile()).toLower();
    const bool isAvi = ext == QLatin1String(".avi");
    const SaveFilter& filter = ext == QLatin1String(".wav") ? kWavFilter
                               : isAvi                      ? kAviFilter
                                                            : kExeFilter;
    QString& folder =
        ext == QLatin1String(".wav") ? message.LastAudioFolder : message.LastVideoFolder;
    const std::optional<messagefile::SaveName> name = choose(filter, folder);
    if (!name) return;
    if (isAvi && name->filterIndex == 2) {
      const QString converted = WithExtension(name->fileName, QStringLiteral(".exe"));
      if (!ConvertAviFile(session.CurrentFile(), converted)) return conversionFailed();
      message.SavedFile = converted;
      return;
    }
    const session::SaveResult saved =
        session.SaveTo(name->fileName, session::MessageSession::Source::OpenedFile);
    if (saved) {
      message.SavedFile = *saved;
    } else if (saved.error().reason == Reason::SameFile) {
      // The opened file itself: it is saved already, and copying it onto itself would only
      // risk it.
      platform::userInteraction().messageBox(BoxOwner(), QString::fromLatin1(kSavedAlready),
                                             LoadStr(platform::IDS_CAPTION),
                                             platform::MB_OK | platform::MB_ICONINFORMATION);
      message.SavedFile = name->fileName;
    } else {
      Warn(*this, kDiskFull, platform::MB_ICONWARNING);
    }
    return;
  }

  switch (session.Kind()) {
    case session::MessageKind::Sound: {
      QString file;
      if (asked) {
        const std::optional<messagefile::SaveName> name =
            choose(kWavFilter, message.LastAudioFolder);
        if (!name) return;
        file = name->fileName;
      } else {
        file = shell.DataFolder + QStringLiteral("Data/Audio/") + target;
      }
      const session::SaveResult saved = session.SaveTo(WithExtension(file, QStringLiteral(".wav")));
      if (!saved && saved.error().reason == Reason::CannotRead) {
        message.SoundSaveTarget.clear();
        return Warn(*this, kCannotSaveWave, 0);
      }
      message.SoundSaveTarget = WithExtension(file, QStringLiteral(".wav"));
      if (!saved) return Warn(*this, kDiskFull, 0);
      message.SavedFile = *saved;
      transport.RecordingSaved = true;
      return;
    }
    case session::MessageKind::Avi:
    case session::MessageKind::Message: {  // an AVI is copied or converted, a message written
      const bool avi = session.Kind() == session::MessageKind::Avi;
      QString file;
      int filterIndex = 1;
      if (asked) {
        const std::optional<messagefile::SaveName> name =
            choose(avi ? kAviFilter : kExeFilter, message.LastVideoFolder);
        if (!name) return;
        file = name->fileName;
        filterIndex = name->filterIndex;
      } else {
        file = target;
        filterIndex = avi && ExtensionOf(target).toLower() == QLatin1String(".exe") ? 2 : 1;
      }
      message.SaveTarget = file;
      if (avi) {
        if (session.RecordedAvi().isEmpty()) return Warn(*this, kCannotSave, 0);
        if (filterIndex == 2) {
          const QString converted = WithExtension(file, QStringLiteral(".exe"));
          if (!ConvertAviFile(session.RecordedAvi(), converted)) return conversionFailed();
          message.SavedFile = converted;
        } else {
          const session::SaveResult saved =
              session.SaveTo(WithExtension(file, QStringLiteral(".avi")));
          if (!saved) return Warn(*this, kDiskFull, platform::MB_ICONWARNING);
          message.SavedFile = *saved;
        }
        if (asked) transport.RecordingSaved = true;
        return;
      }
      session.SetSizeClass(SizeClassOfLayout());
      const session::SaveResult saved = session.SaveTo(file);
      if (!saved) {
        message.SaveTarget.clear();
        messagefile::ReportMakeFailure(this, saved.error().assembly);
        // The recording's own end reports a failed assembly of its fixed target.
        if (asked && !saved.error().assembly.showBox) Warn(*this, kCannotSave, 0);
        return;
      }
      message.SavedFile = file;
      if (asked) transport.RecordingSaved = true;
      return;
    }
    case session::MessageKind::None:
      break;
  }
  message.SaveTarget.clear();
  message.SoundSaveTarget.clear();
  Warn(*this, kCannotSave, 0);
}

// ---- Converting ----

bool TSKYVANE::ConvertAviFile(const QString& source, const QString& target) {
  // The loop below waits for the converter: a file handed over meanwhile waits too.
  const HandOverGate::Hold holdHandOvers(handOver);
  if (!AviDlg) AviDlg = new TAviDlg(this);  // made once, kept for the run
  AviDlg->move(x() + (width() - AviDlg->width()) / 2, y() + (height() - AviDlg->height()) / 2);
  AviDlg->SetHasSound((CheckAviAdo(QFile::encodeName(source).constData()) & 0xFF) != 0);
  // Modal for input only: the panel keeps repainting while the converter works on its thread.
  AviDlg->setWindowModality(Qt::ApplicationModal);
  AviDlg->show();

  // The converter's progress messages are sends to the dialog's window, handled here on the
  // user-interface thread by the loop below while the conversion thread waits for each.
  const ovavicvt::AviConverter converter(shell.ProgramFolder + QStringLiteral("_VExtract.exe"));
  const int quality = transport.CompressionQuality;
  platform::WindowHandle window = AviDlg->messageWindow();
  QEventLoop loop;
  bool ok = false;
  std::thread worker([&] {
    ok = converter.convert(source, target, quality, window).ok();
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  // Messages sent before the end are handled already; the dialog is gone whatever it was told.
  AviDlg->hide();
  return ok;
}

}  // namespace app
