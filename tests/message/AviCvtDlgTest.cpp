// The AVI conversion dialog driven by the converter's six messages, with and without sound,
// rendered offscreen; and a conversion through the panel, whose converter runs off the
// user-interface thread so the dialog's bar moves while the panel keeps handling events.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "PanelFiles.h"
#include "controls/TGProgress.h"
#include "message/AviCvtDlg.h"
#include "outside/ConverterLibrary.h"
#include "platform/StringTable.h"

namespace {

using platform::LoadStr;
using AviConversion = paneltest::PanelFiles;

void Send(TAviDlg& dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  platform::SendMessage(dialog.messageWindow(), msg, wParam, lParam);
}

// Where the rendered dialogs go, to be looked at.
QString PictureFile(const char* name) {
  const QString folder = QString(CORVANA_BINARY_DIR) + "/test-pictures";
  QDir().mkpath(folder);
  return folder + "/" + name;
}

bool WaitCursor(const QWidget& widget) {
  return widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::WaitCursor;
}

TEST(AviCvtDlg, ShowingSetsTheTexts) {
  TAviDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Avi To Exe"));  // until shown
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), LoadStr(92));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Convert AVI To EXE"));
  EXPECT_EQ(dialog.Label1->text(), LoadStr(91));
  EXPECT_EQ(dialog.Label1->font().family(), QStringLiteral("Arial"));
  EXPECT_TRUE(dialog.Label1->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(dialog.Label1->wordWrap());
  EXPECT_EQ(dialog.OkButton->text(), LoadStr(56));
  EXPECT_TRUE(WaitCursor(dialog));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  dialog.OkButtonClick(&dialog);
  EXPECT_FALSE(dialog.isVisible());
}

// The six messages in the order a conversion sends them, with what the dialog shows after each.
TEST(AviCvtDlg, DrivenByTheConverterMessages) {
  struct Step {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    bool okEnabled;
    int max, position;
    bool waitCursor;
    int label;  // string id of Label1
    bool visibleWithSound, visibleWithoutSound;
  };
  const Step steps[] = {
      {0x4032, 0, 20, false, 1900, 0, true, 91, true, true},
      {0x4033, 7, 0, false, 1900, 700, true, 91, true, true},
      {0x4033, 19, 0, false, 1900, 1900, true, 91, true, true},
      {0x4034, 0, 0, true, 1900, 1900, false, 91, true, false},
      {0x4035, 0, 5, false, 400, 0, true, 90, true, false},
      {0x4036, 2, 0, false, 400, 200, true, 90, true, false},
      {0x4037, 0, 0, true, 400, 200, false, 90, false, false},
  };
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    TAviDlg dialog;
    dialog.SetHasSound(sound);
    dialog.show();
    int n = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE(QStringLiteral("message 0x%1").arg(step.msg, 0, 16).toStdString());
      Send(dialog, step.msg, step.wParam, step.lParam);
      EXPECT_EQ(dialog.OkButton->isEnabled(), step.okEnabled);
      EXPECT_EQ(dialog.m_progressBar->Min(), 0);
      EXPECT_EQ(dialog.m_progressBar->Max(), step.max);
      EXPECT_EQ(dialog.m_progressBar->Position(), step.position);
      EXPECT_EQ(WaitCursor(dialog), step.waitCursor);
      EXPECT_EQ(dialog.Label1->text(), LoadStr(step.label));
      EXPECT_EQ(dialog.isVisible(), sound ? step.visibleWithSound : step.visibleWithoutSound);
      if (step.msg == 0x4033 || step.msg == 0x4036) {
        const QString name =
            QStringLiteral("avidlg-%1-%2.png").arg(sound ? "sound" : "silent").arg(n++);
        EXPECT_TRUE(dialog.grab().save(PictureFile(name.toLatin1().constData())));
      }
    }
  }
}

// Cancel (or Escape) answers the converter's next message with a stop; a new showing is a new
// conversion.
TEST(AviCvtDlg, CancelAnswersTheNextMessageWithAStop) {
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "the Cancel button");
    TAviDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.CancelButton->text(), LoadStr(57));
    EXPECT_TRUE(dialog.CancelButton->isEnabled());
    EXPECT_EQ(platform::SendMessage(dialog.messageWindow(), 0x4032, 0, 20), 0);
    EXPECT_EQ(platform::SendMessage(dialog.messageWindow(), 0x4033, 3, 0), 0);
    if (byKey) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &escape);
    } else {
      dialog.CancelButton->click();
    }
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_FALSE(dialog.CancelButton->isEnabled());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog waits for the converter to stop";
    EXPECT_EQ(platform::SendMessage(dialog.messageWindow(), 0x4033, 4, 0),
              outside::kStopConverting);
    dialog.hide();
    dialog.show();
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_TRUE(dialog.CancelButton->isEnabled());
    EXPECT_EQ(platform::SendMessage(dialog.messageWindow(), 0x4032, 0, 20), 0);
  }
}

// A long conversion cancelled as soon as its bar moves: by itself, through Save, and through the
// close prompt's save. It fails without a box, writes nothing beside the target, keeps the
// recording's working file, and the save counts as cancelled (the panel stays open).
TEST_F(AviConversion, CancelStopsALongConversionAndLeavesNothingBehind) {
  const QString source = out("long.avi");
  ASSERT_TRUE(paneltest::MakeAvi(source, 176, 144, true));
  // Four seconds: the 1 s fixture four times over, made by ffmpeg's concat.
  const QString list = out("list.txt");
  ASSERT_TRUE(paneltest::WriteAll(
      list, QStringLiteral("file '%1'\nfile '%1'\nfile '%1'\nfile '%1'\n").arg(source).toUtf8()));
  const QString avi = programFolder() + "ovAVIFile.avi";
  ASSERT_TRUE(paneltest::Tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "concat",
                                         "-safe", "0", "-i", list, "-c", "copy", avi}));
  ASSERT_TRUE(QFile::remove(list));
  ASSERT_TRUE(QFile::remove(source));
  enum Route { Direct, SaveButton, ClosePrompt };
  for (Route route : {Direct, SaveButton, ClosePrompt}) {
    SCOPED_TRACE(route == Direct ? "converting" : route == SaveButton ? "Save" : "close prompt");
    app::TSKYVANE& p = Create(0);
    session::MessageSessionProbe(p.session).RecordedAvi(avi);
    session::MessageSessionProbe(p.session).CurrentFile(avi);
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
    p.transport.RecordingSaved = false;
    p.transport.OpenedFromFile = false;
    const QStringList before = messagetest::FilesIn(root.path() + "/out");
    const QByteArray recording = paneltest::ReadAll(avi);
    bool pressed = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!pressed && p.AviDlg && p.AviDlg->isVisible() &&
          p.AviDlg->m_progressBar->Position() > 0) {
        p.AviDlg->CancelButton->click();
        pressed = true;
      }
    });
    watch.start();
    if (route == Direct) {
      EXPECT_FALSE(p.ConvertAviFile(avi, out("long.exe")));
    } else {
      if (route == ClosePrompt) {
        user.answerBox(platform::IDYES);
        user.chooseFile(out("long"), 2);
        p.TransparentButton_CloseClick(&p);
        EXPECT_FALSE(p.shell.CloseAccepted);
      } else {
        user.chooseFile(out("long"), 2);
        p.TransparentButton_SaveClick(&p);
      }
      EXPECT_TRUE(p.message.SaveCancelled);
      EXPECT_TRUE(p.message.SavedFile.isEmpty());
      EXPECT_FALSE(p.transport.RecordingSaved);
      EXPECT_TRUE(user.boxes().size() == (route == ClosePrompt ? 1u : 0u))
          << BoxTexts().join(u'|').toStdString();
    }
    watch.stop();
    EXPECT_TRUE(pressed) << "the conversion ended before its bar moved";
    ASSERT_NE(p.AviDlg, nullptr);
    EXPECT_TRUE(p.AviDlg->Cancelled());
    EXPECT_FALSE(p.AviDlg->isVisible());
    EXPECT_EQ(messagetest::FilesIn(root.path() + "/out"), before);
    EXPECT_EQ(paneltest::ReadAll(avi), recording);
    user.clearRecords();
  }
}

// A conversion through the panel: the converter runs on its own thread, so the user-interface
// thread handles events (a zero timer ticks) and sees the bar move while it runs; the result
// passes the message check and the dialog is gone.
TEST_F(AviConversion, ConversionRunsOffTheInterfaceThread) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    app::TSKYVANE& p = Create(0);
    const QString avi = out(sound ? "s.avi" : "v.avi");
    ASSERT_TRUE(paneltest::MakeAvi(avi, 176, 144, sound));
    int ticks = 0;
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;  // reported, not checked: the machine's load decides it
    std::vector<int> positions;
    std::vector<bool> dialogShown;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (ticks++ > 0) longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
      sinceTick.start();
      if (!p.AviDlg) return;
      dialogShown.push_back(p.AviDlg->isVisible());
      if (positions.empty() || positions.back() != p.AviDlg->m_progressBar->Position())
        positions.push_back(p.AviDlg->m_progressBar->Position());
    });
    timer.start();
    const QString target = out(sound ? "s.exe" : "v.exe");
    ASSERT_TRUE(p.ConvertAviFile(avi, target));
    timer.stop();
    RecordProperty(sound ? "longest_interface_gap_ms_sound" : "longest_interface_gap_ms_silent",
                   int(longestGapMs));
    std::printf("interface thread: %d turns, longest gap %lld ms\n", ticks,
                static_cast<long long>(longestGapMs));
    ASSERT_NE(p.AviDlg, nullptr);
    EXPECT_EQ(p.AviDlg->HasSound(), sound);
    EXPECT_FALSE(p.AviDlg->isVisible());
    EXPECT_EQ(p.AviDlg->parent(), &p);
    EXPECT_GT(ticks, 0);
    EXPECT_GE(positions.size(), 2u) << "the bar never moved while the interface thread ran";
    EXPECT_TRUE(std::find(dialogShown.begin(), dialogShown.end(), true) != dialogShown.end());
    const messagetest::ProgramRun check =
        messagetest::Run(messagetest::PanelFile("vmsg"), {"check", target});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    QString info;
    ASSERT_TRUE(paneltest::Tool(messagetest::PanelFile("vmsg"), {"info", target}, &info));
    EXPECT_EQ(info.contains("audio length: 0"), !sound) << info.toStdString();
  }
}

// A source the converter cannot read fails and hides the dialog; nothing is written.
TEST_F(AviConversion, ConversionFailureHidesTheDialog) {
  app::TSKYVANE& p = Create(0);
  ASSERT_TRUE(paneltest::WriteAll(out("bad.avi"), QByteArray(3000, 'b')));
  EXPECT_FALSE(p.ConvertAviFile(out("bad.avi"), out("bad.exe")));
  ASSERT_NE(p.AviDlg, nullptr);
  EXPECT_FALSE(p.AviDlg->isVisible());
  EXPECT_FALSE(QFile::exists(out("bad.exe")));
}

}  // namespace
