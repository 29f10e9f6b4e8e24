/*
 * A fixed-size tool dialog that shows capture device names in a combo box over a background
 * picture and records the name picked with OK. The constructor creates the widgets and calls
 * FormCreate, which lays them out from the picture's size. The texts and the label's font are
 * loaded from the string table in FormShow, on each show the program itself issues. chosenName_
 * stays empty unless OKClick runs, which is how the caller tells OK from Escape.
 */
#include "app/SelectDevice.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "platform/Files.h"
#include "platform/StringTable.h"

namespace app {
namespace {

constexpr int kIdsFontFace = 50;     // "Arial"
constexpr int kIdsOk = 56;           // "OK"
constexpr int kIdsSelectTitle = 82;  // "Select a video device to use for recording"
constexpr int kIdsSelectText = 83;   // "You have more than one capture device installed ..."
// The face name from the string table is cut to this many characters before it becomes the label's
// font family.
constexpr int kMaxFontFaceLength = 31;

// Design places the size and the picture do not decide.
constexpr int kLabelTop = 16;
constexpr int kLabelHeight = 48;
constexpr int kComboAboveButton = 58;  // the list's top above the button's top
constexpr int kButtonGap = 35;         // between OK and the dialog's bottom edge

}  // namespace

TForm_SelectDevice::TForm_SelectDevice(const QStringList& deviceNames, const QPixmap& picture,
                                       QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Image(new QLabel(this)),
      deviceNames_(deviceNames),
      picture_(picture) {
  setObjectName(QStringLiteral("Form_SelectDevice"));
  Label_Select = new QLabel(this);
  ComboBoxDevice = new QComboBox(this);
  OK = new QPushButton(this);
  Label_Select->setObjectName(QStringLiteral("Label_Select"));
  Image->setObjectName(QStringLiteral("Image"));
  ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
  OK->setObjectName(QStringLiteral("OK"));
  Label_Select->setWordWrap(true);
  Label_Select->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image->setScaledContents(true);
  ComboBoxDevice->setEditable(false);
  OK->setDefault(true);
  OK->setAutoDefault(true);
  OK->resize(kButtonWidth, kButtonHeight);
  connect(OK, &QPushButton::clicked, this, &TForm_SelectDevice::OKClick);
  FormCreate();
}

QPixmap TForm_SelectDevice::LoadPicture(const QString& programFolder) {
  QPixmap picture;
  picture.load(
      platform::ResolveCaseInsensitive(programFolder, QStringLiteral("Bmp/SelectDevice.bmp")));
  return picture;
}

void TForm_SelectDevice::FormCreate() {
  Label_Select->raise();
  ComboBoxDevice->clear();
  ComboBoxDevice->addItems(deviceNames_);
  if (ComboBoxDevice->count() > 0) ComboBoxDevice->setCurrentIndex(0);

  // A null picture gives the design size of 389 by 278; otherwise the dialog takes the picture's
  // size exactly, and setFixedSize stops the user from resizing it.
  const QSize size = picture_.isNull() ? QSize(kDesignWidth, kDesignHeight) : picture_.size();
  Image->setPixmap(picture_);
  Image->setGeometry(0, 0, size.width(), size.height());
  // Lowered so the label, list and button stay drawn above the picture.
  Image->lower();
  setFixedSize(size);

  // Centred on the primary screen's full geometry: on a 1920 by 1080 screen at the design size the
  // top-left lands at (765, 401).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - size.width()) / 2,
         area.y() + (area.height() - size.height()) / 2);
  }
  // OK is centred across and sits 35 pixels above the bottom edge; at the design size it lands at
  // (157, 218), which puts the list's top 58 pixels higher, at 160.
  OK->move((size.width() - OK->width()) / 2, size.height() - OK->height() - kButtonGap);
  Label_Select->setGeometry(15, kLabelTop, size.width() - 25, kLabelHeight);
  ComboBoxDevice->setGeometry(5, OK->y() - kComboAboveButton, size.width() - 25,
                              ComboBoxDevice->sizeHint().height());
}

void TForm_SelectDevice::FormShow() {
  QFont font = Label_Select->font();
  font.setFamily(platform::LoadStr(kIdsFontFace).left(kMaxFontFaceLength));
  Label_Select->setFont(font);
  setWindowTitle(platform::LoadStr(kIdsSelectTitle));
  Label_Select->setText(platform::LoadStr(kIdsSelectText));
  OK->setText(platform::LoadStr(kIdsOk));
}

void TForm_SelectDevice::OKClick() {
  // With an empty list the current index is -1 and the text is empty, so OK then gives the same
  // empty name as Escape.
  chosenName_ = ComboBoxDevice->itemText(ComboBoxDevice->currentIndex());
  accept();
}

void TForm_SelectDevice::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, such as a restore from minimised; only
  // shows issued by the program reload the texts.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace app
