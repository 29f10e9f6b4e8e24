/*
 * The route dialog's code: the constructor builds its seven controls at fixed design places, and
 * FormCreate gives each of them the table's font face once. FormShow reloads every text each time
 * the program shows the dialog. Execute centres the dialog over the panel and runs it modally, and
 * ChosenClient turns the checked radio button into the route number the Send Mail button uses.
 * Texts come from the string source passed in, or from platform::LoadStr when none is given.
 */
#include "mail/SetupMailDlg.h"

#include <QShowEvent>

#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {
namespace {

constexpr int kIdsFontFace = 50;    // "Arial"
constexpr int kIdsOk = 56;          // "OK"
constexpr int kIdsCancel = 57;      // "Cancel"
constexpr int kIdsSetupTitle = 84;  // "Setup Your Mail Client"
constexpr int kIdsUseDefault = 85;  // "Use the current mail client"
constexpr int kIdsUseOvMail = 86;   // "Use Olvenna's Send Mail"
constexpr int kIdsNotShow = 87;     // "Do not show this message again."
constexpr int kIdsUseAol = 98;      // not held by the table: the fallback shows
constexpr int kMaxFontFaceLength = 31;

// Design places of the controls: left, top, width, height.
constexpr QRect kLabelRect(8, 10, 281, 20);
constexpr QRect kOvMailRect(32, 40, 241, 20);
constexpr QRect kDefaultRect(32, 64, 241, 20);
constexpr QRect kAolRect(32, 88, 241, 20);
constexpr QRect kNotShowRect(32, 118, 241, 20);
constexpr QRect kOkRect(64, 152, 75, 25);
constexpr QRect kCancelRect(158, 152, 75, 25);

}  // namespace

// strings_ is declared last and so is set last, but still before the body runs FormCreate, which
// reads it.
TSetupMailForm::TSetupMailForm(QWidget* parent, StringSource strings)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(this)),
      UseOvMail(new QRadioButton(this)),
      UseDefaultMail(new QRadioButton(this)),
      UseAOL(new QRadioButton(this)),
      NotShowCheck(new QCheckBox(this)),
      Button1(new QPushButton(this)),
      Button2(new QPushButton(this)),
      strings_(strings ? strings : &platform::LoadStr) {
  setObjectName(QStringLiteral("SetupMailForm"));
  Label1->setObjectName(QStringLiteral("Label1"));
  UseOvMail->setObjectName(QStringLiteral("UseOvMail"));
  UseDefaultMail->setObjectName(QStringLiteral("UseDefaultMail"));
  UseAOL->setObjectName(QStringLiteral("UseAOL"));
  NotShowCheck->setObjectName(QStringLiteral("NotShowCheck"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2->setObjectName(QStringLiteral("Button2"));

  // The flags keep only a title bar, so the dialog has no close button: OK, Cancel or Escape end
  // it.
  setFixedSize(kDesignWidth, kDesignHeight);
  Label1->setGeometry(kLabelRect);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  UseOvMail->setGeometry(kOvMailRect);
  UseDefaultMail->setGeometry(kDefaultRect);
  UseAOL->setGeometry(kAolRect);
  NotShowCheck->setGeometry(kNotShowRect);
  Button1->setGeometry(kOkRect);
  Button2->setGeometry(kCancelRect);
  // The three radio buttons share this parent and so are exclusive. The suite's mail is checked
  // until the user picks another route.
  UseOvMail->setChecked(true);
  Button1->setDefault(true);
  // Execute counts only accept as a choice, so Cancel leaves the route and ShowSetup as they were.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TSetupMailForm::FormCreate() {
  // Only the family is changed on each control's own font, so size and weight stay; the face is
  // cut to its first 31 characters.
  const QString face = strings_(kIdsFontFace).left(kMaxFontFaceLength);
  for (QWidget* control : std::initializer_list<QWidget*>{Label1, UseOvMail, UseDefaultMail, UseAOL,
                                                          NotShowCheck, Button1, Button2}) {
    QFont font = control->font();
    font.setFamily(face);
    control->setFont(font);
  }
}

// An empty text from the source means "not held", so the fallback shows instead.
QString TSetupMailForm::text(int id, const char* fallback) const {
  const QString held = strings_(id);
  return held.isEmpty() ? QString::fromUtf8(fallback) : held;
}

void TSetupMailForm::FormShow() {
  // The title and the label share string 84 but have different fallbacks: without it the title
  // reads "Setup Mail Client" and the label "Setup your Mail Client".
  setWindowTitle(text(kIdsSetupTitle, "Setup Mail Client"));
  Label1->setText(text(kIdsSetupTitle, "Setup your Mail Client"));
  UseOvMail->setText(text(kIdsUseOvMail, "Use Olvenna OvMail"));
  UseDefaultMail->setText(text(kIdsUseDefault, "Use default mail client"));
  UseAOL->setText(text(kIdsUseAol, "Use AOL mail client"));
  NotShowCheck->setText(text(kIdsNotShow, "Do not show this message again"));
  // The buttons take the table text as it is, with no fallback.
  Button1->setText(strings_(kIdsOk));
  Button2->setText(strings_(kIdsCancel));
}

// Example: a panel at x 100 and 400 wide with the dialog 297 wide gives x 100 + 103/2 = 151. A
// panel 200 wide gives 100 + (-97)/2 = 52.
void TSetupMailForm::CentreOver(const QWidget& panel) {
  // Integer division rounds towards zero, also when the dialog is the larger one.
  move(panel.x() + (panel.width() - width()) / 2, panel.y() + (panel.height() - height()) / 2);
}

bool TSetupMailForm::Execute(const QWidget& panel) {
  CentreOver(panel);
  return platform::userInteraction().runModal(*this) == QDialog::Accepted;
}

// The numbers are the routes the Send Mail button dispatches on: 1 goes through the go-between, 2
// to AOL, and anything else to the suite's mail.
int TSetupMailForm::ChosenClient(int current) const {
  if (UseOvMail->isChecked()) return 0;
  if (UseDefaultMail->isChecked()) return 1;
  if (UseAOL->isChecked()) return 2;
  return current;
}

void TSetupMailForm::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, for example restoring from minimised, so texts
  // reload only when the program shows the dialog; they are set before the base class shows it.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace app
