// A file handed over by a second start while the panel asks the user something or saves: it is
// not opened inside that wait (which would drop the recording being saved and its working
// files), the save goes on with the recording, and the file opens once the wait is over.
#include <QFile>
#include <QTimer>

#include <functional>

#include "PanelFiles.h"
#include "app/HandOverGate.h"
#include "message/AviCvtDlg.h"
#include "platform/Message.h"
#include "player/media/TMediaPlayer.h"

namespace {

using paneltest::PanelFiles;

class PanelHandOver : public PanelFiles {
 protected:
  void SetUp() override {
    PanelFiles::SetUp();
    handed = out("handed.wav");
    ASSERT_TRUE(paneltest::MakeWav(handed, true));
  }

  // A finished sound recording: its working file and kind 2.
  void HoldSoundRecording() {
    app::TSKYVANE& p = *panel;
    ASSERT_TRUE(paneltest::MakeWav(programFolder() + "ovAudio.wav", false));
    session::MessageSessionProbe(p.session).SoundFile(programFolder() + "ovAudio.wav");
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
  }
  // A finished AVI recording: kind 0.
  void HoldAviRecording() {
    app::TSKYVANE& p = *panel;
    ASSERT_TRUE(paneltest::MakeAvi(programFolder() + "ovAVIFile.avi", 176, 144, true));
    session::MessageSessionProbe(p.session).RecordedAvi(programFolder() + "ovAVIFile.avi");
    session::MessageSessionProbe(p.session).CurrentFile(p.session.RecordedAvi());
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
  }

  // What a second start sends: the name with its zero byte.
  intptr_t HandOver(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    platform::CopyData data;
    data.dwData = 0;
    data.bytes.assign(name.constData(), name.constData() + name.size() + 1);
    return panel->WMCopyData(data);
  }

  // The panel while the hand-over arrives.
  struct Meanwhile {
    bool arrived = false;
    intptr_t result = -1;
    QString opened;  // the file the open routine took, if it ran
    bool workingFileThere = false;
    int kind = -2;
  };
  std::function<void()> HandOverNow(Meanwhile& seen, const QString& workingFile) {
    return [this, &seen, workingFile] {
      seen.arrived = true;
      seen.result = HandOver(handed);
      seen.opened = panel->shell.CommandLineFile;
      seen.workingFileThere = QFile::exists(workingFile);
      seen.kind = paneltest::KindCode(panel->session.Kind());
    };
  }

  QString handed;
};

TEST_F(PanelHandOver, WaitsForTheSaveThenOpens) {
  struct Case {
    const char* name;
    bool avi;                // an AVI recording saved as a message (the conversion runs)
    bool duringClosePrompt;  // arrives while the close prompt asks (else during the save)
    const char* saved;       // the file the save writes; null: nothing saved
  } cases[] = {
      {"during the save dialog", false, false, "voice.wav"},
      {"during the conversion's progress dialog", true, false, "converted.exe"},
      {"during the close prompt, then Cancel", false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(0);
    if (c.avi)
      HoldAviRecording();
    else
      HoldSoundRecording();
    const QString workingFile = c.avi ? p.session.RecordedAvi() : p.session.SoundFile();
    Meanwhile seen;
    QTimer duringConversion;
    if (c.avi) {
      // The converter works on its thread while the panel's loop shows its progress.
      duringConversion.setSingleShot(true);
      QObject::connect(&duringConversion, &QTimer::timeout, [&] {
        if (p.AviDlg && p.AviDlg->isVisible()) HandOverNow(seen, workingFile)();
      });
      duringConversion.start(0);
      user.chooseFile(out("converted"), 2);
      p.TransparentButton_SaveClick(&p);
    } else if (c.duringClosePrompt) {
      user.whileAsking(HandOverNow(seen, workingFile));
      user.answerBox(platform::IDCANCEL);
      p.TransparentButton_CloseClick(&p);
      EXPECT_FALSE(p.shell.CloseAccepted);
    } else {
      user.whileAsking(HandOverNow(seen, workingFile));
      user.chooseFile(out("voice"));
      p.TransparentButton_SaveClick(&p);
    }
    ASSERT_TRUE(seen.arrived);
    EXPECT_EQ(seen.result, 1);  // taken, to be opened
    EXPECT_TRUE(seen.opened.isEmpty()) << "opened inside the wait";
    EXPECT_TRUE(seen.workingFileThere);
    EXPECT_EQ(seen.kind, c.avi ? 0 : 2);

    // The save went on with the recording held.
    EXPECT_TRUE(user.boxes().size() <= (c.duringClosePrompt ? 1u : 0u))
        << BoxTexts().join(u'|').toStdString();
    if (c.saved) {
      EXPECT_EQ(p.message.SavedFile, out(QString::fromLatin1(c.saved)));
      EXPECT_TRUE(p.transport.RecordingSaved);
      if (!c.avi) {
        EXPECT_EQ(paneltest::ReadAll(out("voice.wav")), paneltest::ReadAll(workingFile));
      }
    } else {
      EXPECT_FALSE(p.transport.RecordingSaved);
    }
    EXPECT_EQ(p.handOver.Waiting(), handed);
    EXPECT_EQ(user.beeps(), 0);

    // Once the wait is over the file opens, with the beep of a hand-over.
    clock.advance(app::HandOverGate::kRetryMs);
    EXPECT_TRUE(p.handOver.Waiting().isEmpty());
    EXPECT_EQ(p.shell.CommandLineFile, handed);
    EXPECT_EQ(p.session.CurrentFile(), handed);
    EXPECT_EQ(p.session.Kind(), session::MessageKind::Sound);
    EXPECT_TRUE(p.transport.OpenedFromFile);
    EXPECT_EQ(user.beeps(), 1);
    user.clearRecords();
  }
}

TEST_F(PanelHandOver, AWaitingFileFindsThePanelAsItIsWhenItsTurnComes) {
  struct Case {
    const char* name;
    std::function<void(app::TSKYVANE&)> meanwhile;
    bool opened;
  } cases[] = {
      {"nothing changed", [](app::TSKYVANE&) {}, true},
      {"a recording started", [](app::TSKYVANE& p) { p.transport.Recording = true; }, false},
      {"a playback started", [](app::TSKYVANE& p) { p.transport.Playing = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(0);
    HoldSoundRecording();
    {
      const app::HandOverGate::Hold saving(p.handOver);
      EXPECT_EQ(HandOver(out("first.wav")), 1);
      EXPECT_EQ(HandOver(handed), 1);                  // the later file replaces the waiting one
      clock.advance(app::HandOverGate::kRetryMs * 3);  // still held: nothing happens
      EXPECT_EQ(p.handOver.Waiting(), handed);
      c.meanwhile(p);
    }
    clock.advance(app::HandOverGate::kRetryMs);
    EXPECT_TRUE(p.handOver.Waiting().isEmpty());
    EXPECT_EQ(p.shell.CommandLineFile, c.opened ? handed : QString());
    EXPECT_EQ(p.session.CurrentFile(), c.opened ? handed : QString());
    EXPECT_EQ(QFile::exists(programFolder() + "ovAudio.wav"), !c.opened);
    EXPECT_EQ(user.beeps(), c.opened ? 1 : 0);
    p.transport.Recording = p.transport.Playing = false;
    user.clearRecords();
  }
}

}  // namespace
