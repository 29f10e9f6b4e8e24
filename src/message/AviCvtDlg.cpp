/*
 * The AVI conversion dialog's code: the constructor builds the controls and maps six converter
 * messages on the dialog's own message window to stage handlers. After each handler, Answer tells
 * the converter to stop once Cancel or Escape has set cancelled_. StageStart scales the bar to the
 * stage's step count and Progress moves it. VideoStageDone closes the dialog unless the AVI has
 * sound, in which case the sound stage resets the bar and the label and closes it at its end. Each
 * showing resets the texts, the cursor and the cancel state.
 */
#include "message/AviCvtDlg.h"

#include <QFont>
#include <QKeyEvent>
#include <algorithm>
#include <cstdint>
#include <QLabel>
#include <QPushButton>

#include "controls/TGProgress.h"
#include "outside/ConverterLibrary.h"
#include "platform/StringTable.h"

namespace {

constexpr int kFontStringId = 50;        // "Arial"
constexpr int kOkStringId = 56;          // "OK"
constexpr int kCancelStringId = 57;      // "Cancel"
constexpr int kSoundStageStringId = 90;  // the sound stage's text
constexpr int kVideoStageStringId = 91;  // the video stage's text
constexpr int kCaptionStringId = 92;     // "Convert AVI To EXE"
constexpr int kMaxFontNameLength = 31;

}  // namespace

// The dialog stays on top and has no close button, so Cancel, Escape or the end of the last stage
// are the ways it goes.
TAviDlg::TAviDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("AviDlg"));
  setWindowTitle(QStringLiteral("Avi To Exe"));
  setFixedSize(360, 130);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(12, 10, 336, 48);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);

  m_progressBar = new controls::TGProgress(this);
  m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
  m_progressBar->setGeometry(12, 64, 336, 20);
  m_progressBar->setGradientBar(true);

  OkButton = new QPushButton(this);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  OkButton->setText(QStringLiteral("OK"));
  OkButton->setGeometry(100, 94, 76, 26);
  // The fixed button texts hold only until FormShow loads them from the string table.
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(OkButton); });

  CancelButton = new QPushButton(this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setText(QStringLiteral("Cancel"));
  CancelButton->setGeometry(184, 94, 76, 26);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(CancelButton); });

  platform::MessageMap& map = window_.map();
  // Every message is answered with whether the conversion goes on.
  const auto answered = [this](void (TAviDlg::*handler)(platform::Message&)) {
    // The answer is set after the handler, so a handler that closes the dialog still answers with
    // the current cancel state.
    return [this, handler](platform::Message& m) {
      (this->*handler)(m);
      Answer(m);
    };
  };
  map.on(outside::kVideoStageStart, answered(&TAviDlg::StageStart));
  map.on(outside::kVideoProgress, answered(&TAviDlg::Progress));
  map.on(outside::kVideoStageDone, answered(&TAviDlg::VideoStageDone));
  map.on(outside::kSoundStageStart, answered(&TAviDlg::SoundStageStart));
  // Both stages move the bar through the same Progress handler.
  map.on(outside::kSoundProgress, answered(&TAviDlg::Progress));
  map.on(outside::kSoundStageDone, answered(&TAviDlg::SoundStageDone));
}

TAviDlg::~TAviDlg() = default;

void TAviDlg::showEvent(QShowEvent* event) {
  FormShow(this);
  QDialog::showEvent(event);
}

void TAviDlg::FormShow(QObject*) {
  QFont font = Label1->font();
  // Only the label gets the table's face, cut to its first 31 characters.
  font.setFamily(platform::LoadStr(kFontStringId).left(kMaxFontNameLength));
  Label1->setFont(font);
  setWindowTitle(platform::LoadStr(kCaptionStringId));
  OkButton->setText(platform::LoadStr(kOkStringId));
  CancelButton->setText(platform::LoadStr(kCancelStringId));
  // Each showing is a new conversion.
  cancelled_ = false;
  CancelButton->setEnabled(true);
  // The label starts at the video stage; SoundStageStart replaces it.
  Label1->setText(platform::LoadStr(kVideoStageStringId));
  Label1->setAlignment(Qt::AlignCenter);
  setCursor(Qt::WaitCursor);
}

// OK is enabled only once a stage is done, so it cannot close the dialog while a stage runs.
void TAviDlg::OkButtonClick(QObject*) { close(); }

void TAviDlg::CancelButtonClick(QObject*) {
  cancelled_ = true;
  CancelButton->setEnabled(false);  // the converter stops at its next message
}

void TAviDlg::keyPressEvent(QKeyEvent* event) {
  // Escape stops the conversion instead of hiding the dialog while it runs.
  if (event->key() == Qt::Key_Escape) {
    // When Cancel is already disabled, Escape is swallowed, so it neither cancels again nor hides
    // the dialog.
    if (CancelButton->isEnabled()) CancelButtonClick(this);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAviDlg::Answer(platform::Message& message) const {
  // A result of 0 lets the converter go on.
  message.result = cancelled_ ? outside::kStopConverting : 0;
}

// Both stages: the bar counts lParam steps of 100 from 0.
void TAviDlg::StageStart(platform::Message& message) {
  OkButton->setEnabled(false);
  m_progressBar->setMin(0);
  // Example: lParam 5 gives a bar from 0 to 400, reached when Progress gets wParam 4 (4 × 100). An
  // lParam of 0 or less counts as 1 step, so the bar is 0 to 0. The maximum is capped at
  // INT32_MAX.
  const int64_t steps = std::max<int64_t>(1, message.lParam);
  m_progressBar->setMax(int(std::min<int64_t>(steps * 100 - 100, INT32_MAX)));
  m_progressBar->setStep(1);
  m_progressBar->setPosition(0);
}

void TAviDlg::Progress(platform::Message& message) {
  // The position uses the same scale of 100 per step and is capped at INT32_MAX.
  m_progressBar->setPosition(int(std::min<uint64_t>(uint64_t(message.wParam) * 100, INT32_MAX)));
}

void TAviDlg::VideoStageDone(platform::Message&) {
  OkButton->setEnabled(true);
  unsetCursor();
  // With sound, the dialog stays open with OK enabled until the sound stage starts.
  if (!hasSound_) close();
}

void TAviDlg::SoundStageStart(platform::Message& message) {
  StageStart(message);
  // StageStart sets no cursor, and VideoStageDone cleared it, so the sound stage sets the wait
  // cursor again.
  setCursor(Qt::WaitCursor);
  Label1->setText(platform::LoadStr(kSoundStageStringId));
}

void TAviDlg::SoundStageDone(platform::Message&) {
  OkButton->setEnabled(true);
  unsetCursor();
  // The sound stage is always the last one, so the dialog closes whatever hasSound_ says.
  close();
}
