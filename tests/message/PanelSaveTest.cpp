// Saving on the real panel: by the kind of recording held, through the dialog the kind asks for,
// by copy, assembly or conversion; the names the dialog's answer becomes; and saves that fail
// (read-only folder, full disk, assembler failures) leaving an existing file byte-identical and
// the recording still saveable.
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include "PanelFiles.h"
#include "controls/TNestedSaveDialog.h"
#include "controls/TTransparentButton.h"
#include "message/AviCvtDlg.h"
#include "player/media/TMediaPlayer.h"
#include "platform/StringTable.h"

namespace {

using paneltest::PanelFiles;

const QString kExeFilter = QStringLiteral("Self-ExecutableFiles (*.exe)|*.exe");
const QString kAviFilter =
    QStringLiteral("Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe");
const QString kWavFilter = QStringLiteral("Audio Wave Files (*.wav)|*.wav");

// An ffmpeg AVI with sound, made once for the program.
const QString& SourceAvi() {
  static QTemporaryDir folder;
  static const QString path = folder.filePath("source.avi");
  static const bool made = paneltest::MakeAvi(path, 176, 144, true);
  EXPECT_TRUE(made);
  return path;
}

bool MessageChecks(const QString& file, QString* why = nullptr) {
  const messagetest::ProgramRun run =
      messagetest::Run(messagetest::PanelFile("vmsg"), {"check", file});
  if (why) *why = run.err + run.out;
  return run.exitCode == 0;
}

class PanelSave : public PanelFiles {
 protected:
  // The state a finished compressed recording leaves: its working files and kind 1.
  void HoldCompressedRecording() {
    app::TSKYVANE& p = *panel;
    for (const char* name : {"ovAviFile.dat", "ovAudio.wav", "ovAVIFile.avi"})
      QFile::remove(programFolder() + name);
    ASSERT_TRUE(QFile::copy(messagetest::DataFile("video.dat"), programFolder() + "ovAviFile.dat"));
    ASSERT_TRUE(QFile::copy(messagetest::DataFile("sound.wav"), programFolder() + "ovAudio.wav"));
    session::MessageSessionProbe(p.session).VideoDataFile(programFolder() + "ovAviFile.dat");
    session::MessageSessionProbe(p.session).SoundFile(programFolder() + "ovAudio.wav");
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
  }
  // The state a finished AVI recording leaves: kind 0.
  void HoldAviRecording() {
    app::TSKYVANE& p = *panel;
    QFile::remove(programFolder() + "ovAVIFile.avi");
    ASSERT_TRUE(QFile::copy(SourceAvi(), programFolder() + "ovAVIFile.avi"));
    session::MessageSessionProbe(p.session).RecordedAvi(programFolder() + "ovAVIFile.avi");
    session::MessageSessionProbe(p.session).CurrentFile(p.session.RecordedAvi());
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
  }
  // The state a finished sound recording leaves: kind 2 with the sound open in the media player.
  void HoldSoundRecording() {
    app::TSKYVANE& p = *panel;
    ASSERT_TRUE(paneltest::MakeWav(programFolder() + "ovAudio.wav", false));
    session::MessageSessionProbe(p.session).SoundFile(programFolder() + "ovAudio.wav");
    p.MediaPlayer1->SetFileName(p.session.SoundFile());
    p.playback.MediaOpen = p.MediaPlayer1->Open();
    ASSERT_TRUE(p.playback.MediaOpen);
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
  }
  void Save(const QString& name, int filterIndex = 1) {
    user.chooseFile(name, filterIndex);
    panel->TransparentButton_SaveClick(panel.get());
  }
};

// The kind held decides how a recording is saved, whatever the EXE/AVI choice says now.
TEST_F(PanelSave, ByTheKindHeld) {
  struct Row {
    const char* name;
    int kind;
    bool recordAsExe;  // the mode chosen after the recording
    int filterIndex;
    const char* typed;
    QString filter;     // the dialog's filter
    const char* saved;  // the file written
    bool isMessage;     // a message (else a copy of the AVI)
  };
  const Row rows[] = {
      {"message, EXE mode", 1, true, 1, "m1", kExeFilter, "m1.exe", true},
      {"message, AVI mode since", 1, false, 1, "m2", kExeFilter, "m2.exe", true},
      {"AVI copied, EXE mode since", 0, true, 1, "a1", kAviFilter, "a1.avi", false},
      {"AVI copied, AVI mode", 0, false, 1, "a2.avi", kAviFilter, "a2.avi", false},
      {"AVI converted", 0, false, 2, "a3", kAviFilter, "a3.exe", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app::TSKYVANE& p = Create(0);
    if (row.kind == 1)
      HoldCompressedRecording();
    else
      HoldAviRecording();
    p.transport.RecordAsExe = row.recordAsExe;
    Save(out(QString::fromLatin1(row.typed)), row.filterIndex);
    EXPECT_TRUE(user.boxes().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    EXPECT_TRUE(user.fileDialogs()[0].save);
    EXPECT_EQ(user.fileDialogs()[0].request.filter, row.filter);
    EXPECT_EQ(user.fileDialogs()[0].request.initialDir, programFolder() + "Data/Video");
    const QString saved = out(QString::fromLatin1(row.saved));
    EXPECT_EQ(p.message.SavedFile, saved);
    EXPECT_TRUE(p.transport.RecordingSaved);
    EXPECT_FALSE(p.message.SaveCancelled);
    if (row.isMessage) {
      QString why;
      EXPECT_TRUE(MessageChecks(saved, &why)) << why.toStdString();
      EXPECT_TRUE(QFileInfo(saved).isExecutable());
    } else {
      EXPECT_EQ(paneltest::ReadAll(saved), paneltest::ReadAll(p.session.RecordedAvi()));
    }
    EXPECT_EQ(p.Label_FileName->text(), QString::fromLatin1(row.saved));
    EXPECT_EQ(p.Label_FileSize->text(),
              app::TSKYVANE::SizeLabelText(double(QFileInfo(saved).size() >> 10)));
    // Save and the other panel controls are back, the hourglass gone.
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Open->isEnabled());
    EXPECT_NE(p.cursor().shape(), Qt::WaitCursor);
  }
}

// The fixed target after a compressed recording: no dialog, the message written, the recording
// still unsaved for the user.
TEST_F(PanelSave, FixedTargetAfterACompressedRecording) {
  app::TSKYVANE& p = Create(1);
  HoldCompressedRecording();
  const QString target = programFolder() + "Data/Video/AfterVideoStop.exe";
  p.SaveRecording(target);
  EXPECT_TRUE(user.fileDialogs().empty());
  EXPECT_TRUE(user.boxes().empty()) << BoxTexts().join(u'|').toStdString();
  QString why;
  EXPECT_TRUE(MessageChecks(target, &why)) << why.toStdString();
  EXPECT_EQ(p.message.SavedFile, target);
  EXPECT_FALSE(p.transport.RecordingSaved);
  QString info;
  ASSERT_TRUE(paneltest::Tool(messagetest::PanelFile("vmsg"), {"info", target}, &info));
  EXPECT_TRUE(info.contains("picture: 352x288")) << info.toStdString();
}

// Sounds: the WAV dialog in Data/Audio, the extension added, the media player closed first, the
// copy read by sox as the tone it is.
TEST_F(PanelSave, SoundIsSavedAsAWave) {
  app::TSKYVANE& p = Create(0);
  HoldSoundRecording();
  Save(out("voice"));
  EXPECT_TRUE(user.boxes().empty()) << BoxTexts().join(u'|').toStdString();
  ASSERT_EQ(user.fileDialogs().size(), 1u);
  EXPECT_EQ(user.fileDialogs()[0].request.filter, kWavFilter);
  EXPECT_EQ(user.fileDialogs()[0].request.initialDir, programFolder() + "Data/Audio");
  EXPECT_EQ(p.message.SavedFile, out("voice.wav"));
  EXPECT_EQ(p.message.SoundSaveTarget, out("voice.wav"));
  EXPECT_TRUE(p.transport.RecordingSaved);
  EXPECT_FALSE(p.playback.MediaOpen);
  EXPECT_EQ(paneltest::ReadAll(out("voice.wav")), paneltest::ReadAll(p.session.SoundFile()));
  QString duration;
  ASSERT_TRUE(paneltest::Tool("sox", {"--i", "-D", out("voice.wav")}, &duration));
  EXPECT_NEAR(duration.trimmed().toDouble(), 1.0, 0.01);
  // The next save starts where this one went.
  Save(out("voice2.wav"));
  ASSERT_EQ(user.fileDialogs().size(), 2u);
  EXPECT_EQ(user.fileDialogs()[1].request.initialDir, root.path() + "/out");
}

// Opened files are saved as copies (an AVI also by conversion); the extension of the opened file
// counts whatever its case.
TEST_F(PanelSave, OpenedFilesAreCopiedOrConverted) {
  app::TSKYVANE& p = Create(0);
  const QString message = out("in.EXE");
  ASSERT_TRUE(MakeMessage(message, 176, 144));
  ASSERT_TRUE(QFile::setPermissions(message, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const QString avi = out("in.Avi");
  ASSERT_TRUE(QFile::copy(SourceAvi(), avi));
  struct Row {
    const char* name;
    QString opened;
    int filterIndex;
    const char* typed;
    QString filter;
    const char* saved;
    bool converted;
  };
  const Row rows[] = {
      {"message copied", message, 1, "copy1", kExeFilter, "copy1.exe", false},
      {"AVI copied", avi, 1, "copy2", kAviFilter, "copy2.avi", false},
      {"AVI converted", avi, 2, "copy3", kAviFilter, "copy3.exe", true},
      {"AVI converted by the typed extension", avi, 1, "copy4.EXE", kAviFilter, "copy4.EXE", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenByDialog(row.opened);
    ASSERT_TRUE(p.transport.OpenedFromFile);
    user.clearRecords();
    Save(out(QString::fromLatin1(row.typed)), row.filterIndex);
    EXPECT_TRUE(user.boxes().empty()) << BoxTexts().join(u'|').toStdString();
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    EXPECT_EQ(user.fileDialogs()[0].request.filter, row.filter);
    const QString saved = out(QString::fromLatin1(row.saved));
    EXPECT_EQ(p.message.SavedFile, saved);
    if (row.converted) {
      QString why;
      EXPECT_TRUE(MessageChecks(saved, &why)) << why.toStdString();
    } else {
      EXPECT_EQ(paneltest::ReadAll(saved), paneltest::ReadAll(row.opened));
    }
    // Saved messages run, even when the opened one had lost its execute bits.
    if (saved.endsWith(".exe", Qt::CaseInsensitive)) {
      EXPECT_TRUE(QFileInfo(saved).isExecutable());
    }
  }
}

// Saving an opened file under its own name, however the name is spelt, leaves it as it was and
// says so; the labels show it as saved.
TEST_F(PanelSave, AnOpenedFileSavedOntoItselfIsLeftAsItWas) {
  app::TSKYVANE& p = Create(0);
  const QString message = out("self.exe");
  ASSERT_TRUE(MakeMessage(message, 176, 144));
  const QString avi = out("self.avi");
  ASSERT_TRUE(QFile::copy(SourceAvi(), avi));
  const QString wav = out("self.wav");
  ASSERT_TRUE(paneltest::MakeWav(wav, false));
  struct Row {
    const char* name;
    QString opened;
    QString typed;
  };
  const Row rows[] = {
      {"message", message, message},
      {"AVI", avi, avi},
      {"sound", wav, wav},
      {"the message by another path", message, root.path() + "/out/../out/self.exe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenByDialog(row.opened);
    ASSERT_TRUE(p.transport.OpenedFromFile);
    const QByteArray before = paneltest::ReadAll(row.opened);
    const QDateTime written = QFileInfo(row.opened).lastModified();
    user.clearRecords();
    Save(row.typed);
    ASSERT_EQ(user.boxes().size(), 1u) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(user.boxes()[0].text,
              QStringLiteral(
                  "This is the file that is open: it is saved already, and nothing was changed."));
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONINFORMATION);
    EXPECT_EQ(paneltest::ReadAll(row.opened), before);
    EXPECT_EQ(QFileInfo(row.opened).lastModified(), written) << "not written again";
    EXPECT_EQ(p.message.SavedFile, row.typed);
    EXPECT_EQ(p.Label_FileName->text(), QFileInfo(row.opened).fileName());
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
  }
}

// What the dialog's answer becomes: a typed extension naming a filter entry chooses it, any
// other name gets the chosen entry's extension; a name made longer that exists is asked about.
TEST_F(PanelSave, TypedNamesAndReplacing) {
  app::TSKYVANE& p = Create(0);
  HoldAviRecording();
  ASSERT_TRUE(paneltest::WriteAll(out("old.v1.avi"), "OLD"));
  struct Row {
    const char* name;
    const char* typed;
    int filterIndex;
    int answer;         // to the replace question, 0: none asked
    const char* saved;  // "" : nothing saved
  };
  const Row rows[] = {
      {"extension added", "plain", 1, 0, "plain.avi"},
      {"another dot kept", "clip.v1", 1, 0, "clip.v1.avi"},
      {"typed AVI under the EXE entry", "back.avi", 2, 0, "back.avi"},
      {"existing name made longer, not replaced", "old.v1", 1, platform::IDNO, ""},
      {"existing name made longer, replaced", "old.v1", 1, platform::IDYES, "old.v1.avi"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    user.clearRecords();
    if (row.answer) user.answerBox(row.answer);
    Save(out(QString::fromLatin1(row.typed)), row.filterIndex);
    EXPECT_EQ(user.boxes().size(), row.answer ? 1u : 0u) << BoxTexts().join(u'|').toStdString();
    if (row.answer && !user.boxes().empty()) {
      EXPECT_EQ(user.boxes()[0].buttons(), platform::MB_YESNO);
    }
    if (*row.saved) {
      EXPECT_EQ(p.message.SavedFile, out(QString::fromLatin1(row.saved)));
      EXPECT_EQ(paneltest::ReadAll(out(QString::fromLatin1(row.saved))),
                paneltest::ReadAll(SourceAvi()));
      EXPECT_FALSE(p.message.SaveCancelled);
    } else {
      EXPECT_TRUE(p.message.SaveCancelled);
      EXPECT_EQ(paneltest::ReadAll(out("old.v1.avi")), QByteArray("OLD"));
    }
  }
  EXPECT_TRUE(user.allAnswersUsed());
}

// Cancelling sets SaveCancelled and leaves the labels; the recording stays unsaved.
TEST_F(PanelSave, CancelChangesNothing) {
  app::TSKYVANE& p = Create(0);
  HoldCompressedRecording();
  p.Label_FileName->setText("before");
  p.Label_FileSize->setText("size before");
  user.cancelFileDialog();
  p.TransparentButton_SaveClick(&p);
  EXPECT_TRUE(p.message.SaveCancelled);
  EXPECT_FALSE(p.transport.RecordingSaved);
  EXPECT_EQ(p.Label_FileName->text(), QStringLiteral("before"));
  EXPECT_EQ(p.Label_FileSize->text(), QStringLiteral("size before"));
  EXPECT_TRUE(QDir(root.path() + "/out").isEmpty());
  EXPECT_TRUE(p.TransparentButton_Open->isEnabled());
}

// The assembler's result counts: a failure it shows (disk full) is shown once, one it does not
// show gets "Unable to save to a file."; neither is a save.
TEST_F(PanelSave, AssemblyFailuresAreNotSaves) {
  struct Row {
    const char* name;
    bool removeVideo;  // the video data file is gone: a failure without a box
    int box;
  };
  const Row rows[] = {{"video data missing", true, 46}, {"folder refuses the file", false, 93}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app::TSKYVANE& p = Create(0);
    HoldCompressedRecording();
    p.Label_FileName->setText("before");
    if (row.removeVideo) QFile::remove(p.session.VideoDataFile());
    {
      std::unique_ptr<paneltest::ReadOnlyFolder> locked;
      if (!row.removeVideo)
        locked = std::make_unique<paneltest::ReadOnlyFolder>(root.path() + "/out");
      Save(out("m.exe"));
    }
    ASSERT_EQ(user.boxes().size(), 1u) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(user.boxes()[0].text, platform::LoadStr(row.box));
    EXPECT_TRUE(p.message.SavedFile.isEmpty());
    EXPECT_TRUE(p.message.SaveTarget.isEmpty());
    EXPECT_FALSE(p.transport.RecordingSaved);
    EXPECT_FALSE(QFile::exists(out("m.exe")));
    EXPECT_EQ(p.Label_FileName->text(), QStringLiteral("before"));
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
  }
}

// A save over an existing file that cannot complete (no new file can be made in the folder, or
// the disk fills) leaves that file byte-identical and nothing else; once the obstacle is gone
// the same recording saves.
TEST_F(PanelSave, FailedSavesLeaveTheOldFile) {
  enum class Held { Message, Avi, Sound, OpenedAvi };
  struct Row {
    const char* name;
    Held held;
    int filterIndex;
    const char* target;
    bool fullDisk;  // else the folder refuses new files
    int box;
  };
  const Row rows[] = {
      {"message, read-only folder", Held::Message, 1, "t.exe", false, 93},
      {"message, full disk", Held::Message, 1, "t.exe", true, 93},
      {"AVI copy, read-only folder", Held::Avi, 1, "t.avi", false, 93},
      {"AVI copy, full disk", Held::Avi, 1, "t.avi", true, 93},
      {"AVI conversion, read-only folder", Held::Avi, 2, "t.exe", false, 78},
      {"AVI conversion, full disk", Held::Avi, 2, "t.exe", true, 78},
      {"sound, read-only folder", Held::Sound, 1, "t.wav", false, 93},
      {"sound, full disk", Held::Sound, 1, "t.wav", true, 93},
      {"opened AVI copy, full disk", Held::OpenedAvi, 1, "t.avi", true, 93},
  };
  const QByteArray old(1000, 'o');
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app::TSKYVANE& p = Create(0);
    switch (row.held) {
      case Held::Message:
        HoldCompressedRecording();
        break;
      case Held::Avi:
        HoldAviRecording();
        break;
      case Held::Sound:
        HoldSoundRecording();
        break;
      case Held::OpenedAvi:
        OpenByDialog(SourceAvi());
        break;
    }
    const QString target = out(QString::fromLatin1(row.target));
    ASSERT_TRUE(paneltest::WriteAll(target, old));
    const QStringList before = messagetest::FilesIn(root.path() + "/out");
    {
      std::unique_ptr<paneltest::ReadOnlyFolder> locked;
      std::unique_ptr<paneltest::FileSizeLimit> full;
      if (row.fullDisk)
        full = std::make_unique<paneltest::FileSizeLimit>(2048);
      else
        locked = std::make_unique<paneltest::ReadOnlyFolder>(root.path() + "/out");
      ASSERT_TRUE(row.fullDisk ? full->ok() : locked->ok());
      Save(target, row.filterIndex);
    }
    ASSERT_EQ(user.boxes().size(), 1u) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(user.boxes()[0].text, platform::LoadStr(row.box));
    EXPECT_EQ(paneltest::ReadAll(target), old);
    EXPECT_EQ(messagetest::FilesIn(root.path() + "/out"), before);
    EXPECT_TRUE(p.message.SavedFile.isEmpty());
    if (row.held != Held::OpenedAvi) {
      EXPECT_FALSE(p.transport.RecordingSaved);
    }
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());

    // Saveable still, over the same file.
    user.clearRecords();
    Save(target, row.filterIndex);
    EXPECT_TRUE(user.boxes().empty()) << BoxTexts().join(u'|').toStdString();
    EXPECT_EQ(p.message.SavedFile, target);
    EXPECT_NE(paneltest::ReadAll(target), old);
    if (target.endsWith(".exe")) {
      QString why;
      EXPECT_TRUE(MessageChecks(target, &why)) << why.toStdString();
    }
  }
}

// With the album program present the nested save dialog asks, its album controls hidden.
TEST_F(PanelSave, AlbumProgramBringsTheNestedDialog) {
  ASSERT_TRUE(paneltest::WriteAll(programFolder() + "OvAlbum.exe", "album"));
  app::TSKYVANE& p = Create(0);
  HoldAviRecording();
  std::vector<bool> hidden;
  QString filterShown;
  user.answerModal(QDialog::Accepted, [&](QDialog& dialog) {
    for (int id : {1005, 1007, 1008}) {
      QWidget* control = p.NestedSaveDialog_SaveFile->TemplateControl(id);
      hidden.push_back(control && control->isHidden());
    }
    auto& files = static_cast<QFileDialog&>(dialog);
    filterShown = files.nameFilters().join(u';');
    files.setDirectory(root.path() + "/out");
    files.selectNameFilter(files.nameFilters().value(1));
    files.selectFile(out("nested"));
    dialog.accept();
  });
  p.TransparentButton_SaveClick(&p);
  EXPECT_EQ(hidden, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(user.fileDialogs().empty());
  EXPECT_TRUE(filterShown.contains("*.avi") && filterShown.contains("*.exe"))
      << filterShown.toStdString();
  EXPECT_EQ(p.message.SavedFile, out("nested.exe"));
  QString why;
  EXPECT_TRUE(MessageChecks(out("nested.exe"), &why)) << why.toStdString();
}

// The hourglass stays on the panel while a conversion runs (seen from the interface thread,
// which keeps running), and goes when the save ends.
TEST_F(PanelSave, HourglassWhileConverting) {
  app::TSKYVANE& p = Create(0);
  HoldAviRecording();
  std::vector<Qt::CursorShape> seen;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (p.AviDlg && p.AviDlg->isVisible()) seen.push_back(p.cursor().shape());
  });
  timer.start();
  Save(out("busy"), 2);
  timer.stop();
  EXPECT_EQ(p.message.SavedFile, out("busy.exe"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Qt::WaitCursor), qsizetype(seen.size()));
  EXPECT_NE(p.cursor().shape(), Qt::WaitCursor);
  // Input is held back from the panel while the dialog shows, so nothing starts meanwhile.
  EXPECT_EQ(p.AviDlg->windowModality(), Qt::ApplicationModal);
}

// A sound whose working file is gone cannot be saved: "Unable to save to a wave file.", no
// target kept, the recording still unsaved.
TEST_F(PanelSave, SoundWithoutItsWorkingFile) {
  app::TSKYVANE& p = Create(0);
  HoldSoundRecording();
  ASSERT_TRUE(QFile::remove(p.session.SoundFile()));
  Save(out("lost"));
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(user.boxes()[0].text, QStringLiteral("Unable to save to a wave file."));
  EXPECT_TRUE(p.message.SoundSaveTarget.isEmpty());
  EXPECT_TRUE(p.message.SavedFile.isEmpty());
  EXPECT_FALSE(p.transport.RecordingSaved);
  EXPECT_FALSE(QFile::exists(out("lost.wav")));
}

}  // namespace
