/*
 * Builds the snapshot dialog from code: a captioned radio group to pick the clipboard or a file,
 * with OK, Cancel and Help buttons in a column to its right. Every widget sits at a fixed pixel
 * position worked out from a few size constants. TRadioGroup wraps a QButtonGroup whose button ids
 * equal the item indices, so ItemIndex() and setItemIndex() use the same numbers as the
 * Destination enum. OK and Cancel close the dialog through accept() and reject(). Help only calls
 * the function given at construction.
 */
#include "snapshot/snapdlg.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "platform/StringTable.h"

namespace snapshot {

namespace {

// Sizes of the dialog's parts; the places follow from them.
constexpr int kMargin = 6;
constexpr int kGroupWidth = 121;
constexpr int kGroupHeight = 112;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 17;
constexpr int kFontSize = 10;

// Keeps the widget's font but takes its family from string table entry 50. A point size of 0 or
// less keeps the inherited size.
QFont FaceOf(const QWidget* widget, int pointSize = 0) {
  QFont font = widget->font();
  font.setFamily(platform::LoadStr(50));
  if (pointSize > 0) font.setPointSize(pointSize);
  return font;
}

}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  const int firstTop = 26;
  const int spacing = 30;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(QStringLiteral("RadioGroup_To_%1").arg(i));
    // Positions are relative to the group. Each button starts 10 px in and is 20 px narrower than
    // the group. With a top of 26 and steps of 30, the two items sit at y 26 and 56, inside the
    // 112-px group.
    button->setGeometry(10, firstTop + i * spacing, kGroupWidth - 20, 22);
    // Ids equal indices, so checkedId() returns the item's index, or -1 while nothing is checked.
    buttons_->addButton(button, i);
  }
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
  // An index with no button, such as -1 or count(), is ignored and the current selection stays.
  if (QAbstractButton* button = buttons_->button(index)) button->setChecked(true);
}

QRadioButton* TRadioGroup::item(int index) const {
  return qobject_cast<QRadioButton*>(buttons_->button(index));
}

int TRadioGroup::count() const { return static_cast<int>(buttons_->buttons().size()); }

TForm_Snapdlg::TForm_Snapdlg(QWidget* parent, std::function<void()> help)
    : QDialog(parent), help_(std::move(help)) {
  setObjectName(QStringLiteral("Form_Snapdlg"));
  setWindowTitle(platform::LoadStr(62));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(FaceOf(this));
  // It holds the panel only: the help it opens, and the controller, stay usable meanwhile.
  setWindowModality(Qt::WindowModal);

  RadioGroup_To =
      new TRadioGroup(platform::LoadStr(61), {platform::LoadStr(53), platform::LoadStr(54)}, this);
  RadioGroup_To->setObjectName(QStringLiteral("RadioGroup_To"));
  RadioGroup_To->setFont(FaceOf(this, kFontSize));
  // QButtonGroup is exclusive by default, so checking one item clears the other.
  RadioGroup_To->setItemIndex(ToClipboard);

  auto makeButton = [this](const char* name, int text, QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(style()->standardIcon(icon), platform::LoadStr(text), this);
    button->setObjectName(QLatin1String(name));
    button->setFont(FaceOf(this, kFontSize));
    // With autoDefault off, a button that takes focus does not become the default, so Enter stays
    // with OK.
    button->setAutoDefault(false);
    return button;
  };
  BitBtn_OK = makeButton("BitBtn_OK", 56, QStyle::SP_DialogOkButton);
  BitBtn_Cancel = makeButton("BitBtn_Cancel", 57, QStyle::SP_DialogCancelButton);
  BitBtn_Help = makeButton("BitBtn_Help", 58, QStyle::SP_DialogHelpButton);
  BitBtn_OK->setDefault(true);  // Enter; Escape cancels as in every dialog

  // The group at the top left, the buttons in a column to its right, each the same gap below
  // the one before.
  RadioGroup_To->setGeometry(kMargin, kMargin, kGroupWidth, kGroupHeight);
  // Worked numbers: left = 6 + 121 + 6 = 133. OK is at y 9, Cancel at 9 + 25 + 17 = 51, Help at 51
  // + 42 = 93.
  const int left = RadioGroup_To->x() + RadioGroup_To->width() + kMargin;
  BitBtn_OK->setGeometry(left, RadioGroup_To->y() + 3, kButtonWidth, kButtonHeight);
  BitBtn_Cancel->setGeometry(left, BitBtn_OK->y() + BitBtn_OK->height() + kButtonGap, kButtonWidth,
                             kButtonHeight);
  BitBtn_Help->setGeometry(left, BitBtn_Cancel->y() + BitBtn_Cancel->height() + kButtonGap,
                           kButtonWidth, kButtonHeight);
  // Gives 214 by 124. The button column ends at 208 and the group at 118, leaving the same 6-px
  // margin on the right and at the bottom.
  setFixedSize(RadioGroup_To->width() + BitBtn_OK->width() + 18, RadioGroup_To->height() + 12);

  connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn_Help, &QPushButton::clicked, this, [this] { BitBtn_HelpClick(); });
}

void TForm_Snapdlg::BitBtn_HelpClick() {
  // An empty function makes Help do nothing.
  if (help_) help_();
}

}  // namespace snapshot
