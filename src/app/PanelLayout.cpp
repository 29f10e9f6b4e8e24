// The panel's layouts and skins: glyphs, window shapes, the capture and options pages.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

#include "app/TImage.h"
#include "app/vmailmain.h"
#include "audio/dbm/Tdbmeter.h"
#include "controls/TBmpAnimator.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "player/vmPlayer.h"

namespace app {

void TSKYVANE::LoadSkinGlyphs() {}  // not built yet

void TSKYVANE::ApplyLayout() {}  // not built yet

void TSKYVANE::TransparentButton_SetupClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_VidoeFormatClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_VideoSourceClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButtonDisplayClick(QObject*) {}  // not built yet

void TSKYVANE::ComboBoxSourceChange(QObject*) {}  // not built yet

void TSKYVANE::ToAviPanelClick(QObject*) {}  // not built yet

void TSKYVANE::ArrangeUnskinned() {
  // Without skins the controls stand in plain rows: the picture on the left, the clock, the
  // transport and file buttons, the sliders and the meter on the right.
  const QRect picture(8, 8, 352, 288);
  for (QWidget* w : std::initializer_list<QWidget*>{CapVideo1, myPlayer, Panel_Record, ImageAudio})
    w->setGeometry(picture);
  // The recording surface lies under the live picture; its outline marks the picture's place.
  Panel_Record->setGeometry(picture.adjusted(-1, -1, 1, 1));
  Panel_Record->setFrameShape(QFrame::Box);
  QPalette outline = Panel_Record->palette();
  outline.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
  Panel_Record->setPalette(outline);
  Panel_Record->stackUnder(CapVideo1);
  Image_Main176->setGeometry(rect());
  Image_MainSetup176->setGeometry(rect());
  Image_Main176->lower();
  Image_MainSetup176->lower();

  const int left = 372;
  Label_Time->setGeometry(left, 8, 150, 28);
  TransparentButton_Min->setGeometry(582, 8, 20, 20);
  TransparentButton_Close->setGeometry(606, 8, 20, 20);
  TransparentButton_Help->setGeometry(558, 8, 20, 20);
  TransparentButton_PinTitle->setGeometry(528, 8, 24, 20);

  struct Cell {
    controls::TTransparentButton* button;
    const char* caption;
  };
  const Cell rows[][4] = {
      {{TransparentButton_Record, "Rec"}, {TransparentButton_Stop, "Stop"}, {TransparentButton_Pause, "Pause"},
       {TransparentButton_Play, "Play"}},
      {{TransparentButton_Video, "Video"}, {TransparentButton_Audio, "Audio"}, {TransparentButton_Open, "Open"},
       {TransparentButton_Save, "Save"}},
      {{TransparentButton_Snap, "Snap"}, {TransparentButton_SendMail, "Mail"}, {TransparentButton_Setup, "Setup"},
       {TransparentButton_CardMaker, "Card"}},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const Cell& cell = rows[r][c];
      cell.button->setGeometry(left + c * 54, 44 + r * 30, 50, 26);
      cell.button->setCaption(QString::fromLatin1(cell.caption));
    }
  for (controls::TTransparentButton* b : findChildren<controls::TTransparentButton*>()) {
    QPalette light = b->palette();
    light.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(light);
    b->setFrameStyle(controls::fsLight);
  }
  TransparentButton_Min->setCaption(QStringLiteral("_"));
  TransparentButton_Close->setCaption(QStringLiteral("x"));
  TransparentButton_Help->setCaption(QStringLiteral("?"));
  TransparentButton_PinTitle->setCaption(QStringLiteral("www"));
  // Twins share the place of the button they stand for.
  TransparentButton_Snap_d->setGeometry(TransparentButton_Snap->geometry());
  TransparentButton_Snap_d->setCaption(QStringLiteral("Snap"));
  TransparentButton_Video_d->setGeometry(TransparentButton_Video->geometry());
  TransparentButton_Audio_d->setGeometry(TransparentButton_Audio->geometry());
  TransparentButton_Video_d->hide();
  TransparentButton_Audio_d->hide();
  TransparentButton_Olvenna->hide();
  TransparentButton_VidoeFormat->hide();
  TransparentButton_VideoSource->hide();
  TransparentButtonDisplay->hide();
  Image_FrameRate->hide();
  Image_FrameRateNum->hide();
  Image_Compression_1->hide();
  Image_Compression_2->hide();

  const int sliders = 140;
  auto row = [&](controls::TSlider* slider, int y) { slider->setGeometry(left, y, 200, 16); };
  row(Slider_Mic, sliders);
  row(Slider_Speaker, sliders + 20);
  row(Slider_Quality, sliders + 40);
  row(Slider_FrameRate, sliders + 60);
  Label_FrameRate->setGeometry(left + 204, sliders + 58, 28, 18);
  row(TrackBar1, sliders + 80);
  RecordExe->setGeometry(left, sliders + 102, 110, 20);
  RecordAvi->setGeometry(left + 112, sliders + 102, 110, 20);
  ComboBoxSource->setGeometry(left, sliders + 126, 224, 22);
  Label_FileName->setGeometry(left, 276, 170, 18);
  Label_FileSize->setGeometry(left + 172, 276, 60, 18);
  Label_Overlay->setGeometry(16, 12, 80, 18);
  Label_CaptureFrameRate->setGeometry(16, 272, 120, 18);
  SoundAnimator->setGeometry(picture.center().x() - 30, picture.center().y() - 30, 60, 60);
  dbmeter1->setGeometry(610, 140, 15, 140);
  for (QLabel* label : {Label_FrameRate, Label_FileName, Label_FileSize, Label_CaptureFrameRate})
    label->setStyleSheet(QStringLiteral("color: white;"));
  for (QRadioButton* radio : {RecordExe, RecordAvi}) radio->setStyleSheet(QStringLiteral("color: white;"));
}

}  // namespace app
