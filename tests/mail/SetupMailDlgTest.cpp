// The route dialog: its seven controls, their texts from the string table with the fallbacks
// where the table gives nothing, the font of string 50, the route read from the radio
// buttons, the choice kept between showings, and its place centred over the panel.
#include "mail/SetupMailDlg.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ScriptedInteraction.h"
#include "platform/StringTable.h"

namespace app {
namespace {

// Stands in for the string table in the second case, giving nothing for every id, so each control
// shows its fallback text; the buttons have no fallback and end up empty.
QString NothingHeld(int) { return QString(); }

// Each case hands its string source to the constructor and compares the eight texts in a fixed
// order; on failure the texts are joined with '|' to show which one differs.
TEST(SetupMailDlgTest, TextsFromTheTableOrTheirFallbacks) {
  struct Case {
    const char* what;
    TSetupMailForm::StringSource strings;
    QStringList expected;  // title, Label1, UseOvMail, UseDefaultMail, UseAOL, NotShowCheck,
                           // Button1, Button2
  };
  // A null source makes the form read the shipped table.
  const Case cases[] = {
      {"the shipped table",
       nullptr,
       {"Setup Your Mail Client", "Setup Your Mail Client", "Use Olvenna's Send Mail",
        "Use the current mail client", "Use AOL mail client", "Do not show this message again.",
        "OK", "Cancel"}},
      {"an empty table",
       &NothingHeld,
       {"Setup Mail Client", "Setup your Mail Client", "Use Olvenna OvMail",
        "Use default mail client", "Use AOL mail client", "Do not show this message again", "",
        ""}},
  };
  for (const Case& c : cases) {
    TSetupMailForm form(nullptr, c.strings);
    form.show();  // the texts are set at showing
    const QStringList got{form.windowTitle(),     form.Label1->text(),
                          form.UseOvMail->text(), form.UseDefaultMail->text(),
                          form.UseAOL->text(),    form.NotShowCheck->text(),
                          form.Button1->text(),   form.Button2->text()};
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.join(u'|').toStdString();
    form.hide();
  }
}

TEST(SetupMailDlgTest, ControlsAndFont) {
  TSetupMailForm form;
  // The font checks below compare against this face, so the assertion pins what string 50 holds in
  // the shipped table.
  const QString face = platform::LoadStr(50);
  ASSERT_EQ(face, "Arial");
  const QWidget* controls[] = {form.Label1,       form.UseOvMail, form.UseDefaultMail, form.UseAOL,
                               form.NotShowCheck, form.Button1,   form.Button2};
  const char* names[] = {"Label1",       "UseOvMail", "UseDefaultMail", "UseAOL",
                         "NotShowCheck", "Button1",   "Button2"};
  // The two arrays run in parallel: index i pairs a widget with its expected object name, and each
  // widget must be a direct child of the form.
  for (size_t i = 0; i < std::size(controls); ++i) {
    EXPECT_EQ(controls[i]->objectName(), names[i]);
    EXPECT_EQ(controls[i]->font().family(), face) << names[i];
    EXPECT_EQ(controls[i]->parentWidget(), &form);
  }
  EXPECT_TRUE(form.Label1->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(form.UseOvMail->isChecked()) << "the suite's mail program at first";
  EXPECT_FALSE(form.NotShowCheck->isChecked());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint) << "no border icons";
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
  // Buttons in reading order, inside the form.
  EXPECT_LT(form.UseOvMail->y(), form.UseDefaultMail->y());
  EXPECT_LT(form.UseDefaultMail->y(), form.UseAOL->y());
  EXPECT_LT(form.UseAOL->y(), form.NotShowCheck->y());
  for (const QWidget* control : controls)
    EXPECT_TRUE(form.rect().contains(control->geometry())) << control->objectName().toStdString();
}

// The expected position is the panel's top-left plus half of (panel size minus form size), using
// integer division that truncates toward zero. For example, a panel 101 narrower gives -101/2 =
// -50, so x = 100 - 50 = 50; a panel 3 shorter at y -20 gives -3/2 = -1, so y = -21.
TEST(SetupMailDlgTest, CentredOverThePanelRoundingTowardsZero) {
  TSetupMailForm form;
  const int w = form.width();
  const int h = form.height();
  struct Case {
    QRect panel;
    QPoint expected;
  };
  const Case cases[] = {
      {QRect(0, 0, w, h), QPoint(0, 0)},
      {QRect(100, 50, w + 100, h + 40), QPoint(150, 70)},
      {QRect(100, 50, w + 101, h + 41), QPoint(150, 70)},   // odd halves drop their half
      {QRect(100, 50, w - 101, h - 41), QPoint(50, 30)},    // smaller panel: -50.5 becomes -50
      {QRect(-300, -20, w + 3, h - 3), QPoint(-299, -21)},  // 1.5 -> 1, -1.5 -> -1
  };
  for (const Case& c : cases) {
    QWidget panel;
    panel.setGeometry(c.panel);
    panel.move(c.panel.topLeft());
    form.CentreOver(panel);
    EXPECT_EQ(form.pos(), c.expected)
        << c.panel.x() << "," << c.panel.y() << " " << c.panel.width() << "x" << c.panel.height();
  }
}

// All cases share one form, so each showing starts from the previous choice; the third case
// expects 1 only because the second case clicked UseDefaultMail.
TEST(SetupMailDlgTest, ExecuteRunsModallyAndReadsTheChoice) {
  platform::ScriptedInteraction user;
  user.install();
  TSetupMailForm form;
  QWidget panel;
  panel.setGeometry(200, 100, 640, 480);
  panel.move(200, 100);
  struct Case {
    const char* what;
    int result;
    // A pointer to member picks which radio button the scripted modal clicks on the form.
    QRadioButton* TSetupMailForm::*click;  // nullptr: leave as it is
    bool tick;
    bool accepted;
    // Across the cases, 0 goes with UseOvMail, 1 with UseDefaultMail and 2 with UseAOL.
    int client;  // ChosenClient(7)
  };
  const Case cases[] = {
      {"OK as it stands", QDialog::Accepted, nullptr, false, true, 0},
      {"the desktop client", QDialog::Accepted, &TSetupMailForm::UseDefaultMail, true, true, 1},
      {"kept from the last showing", QDialog::Accepted, nullptr, false, true, 1},
      {"AOL, then cancelled", QDialog::Rejected, &TSetupMailForm::UseAOL, false, false, 2},
  };
  for (const Case& c : cases) {
    // The callback runs while the modal is up, before it ends with the given result; it clicks
    // through the form's members rather than the QDialog argument.
    user.answerModal(c.result, [&](QDialog&) {
      if (c.click) (form.*c.click)->click();
      if (c.tick) form.NotShowCheck->click();
    });
    EXPECT_EQ(form.Execute(panel), c.accepted) << c.what;
    EXPECT_EQ(form.ChosenClient(7), c.client) << c.what;
    // Execute centres the form over the panel by the same truncating formula as above.
    EXPECT_EQ(form.pos(), QPoint(200 + (640 - form.width()) / 2, 100 + (480 - form.height()) / 2))
        << c.what;
  }
  // Only the second case ticks the box, and the tick survives the later showings, including the
  // cancelled one.
  EXPECT_TRUE(form.NotShowCheck->isChecked());
  // One modal is recorded per Execute call; the first title comes from the shipped table.
  ASSERT_EQ(user.modals().size(), 4u);
  EXPECT_EQ(user.modals()[0].title, "Setup Your Mail Client");
  EXPECT_EQ(user.unexpectedCount(), 0);

  // A picture of it for a person to look at.
  form.show();
  // The grabbed image is in device pixels, so its size is the form's size scaled by the ratio.
  const QImage picture = form.grab().toImage();
  EXPECT_EQ(picture.size(), form.size() * picture.devicePixelRatio());
  picture.save(QStringLiteral(CORVANA_BINARY_DIR "/setup_mail_dialog.png"));
  form.hide();
}

}  // namespace
}  // namespace app
