// The segmented LED level meter: green, yellow and red zones of segments that light up to the
// level in `Position`. Every change is composed in an off-screen image of the control's size and
// then copied to the control, so the meter never flickers.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace audio {

enum Tdbmeterstyle { dsVertical, dsHorizontal };
enum tdbmeterdirection { ddRightDown, ddLeftUp };
// The frame look of panels: none, sunk in, or standing out.
enum TBevelCut { bvNone, bvLowered, bvRaised };

class Tdbmeter : public QWidget {
  Q_OBJECT
 public:
  explicit Tdbmeter(QWidget* owner = nullptr);
  ~Tdbmeter() override;

  TBevelCut BevelStyle() const { return bevelStyle_; }
  uint8_t BevelWidth() const { return bevelWidth_; }
  QColor GreenColor() const { return greenColor_; }
  int Greens() const { return greens_; }
  int GreenMax() const { return greenMax_; }
  QColor GreenBack() const { return greenBack_; }
  QColor YellowColor() const { return yellowColor_; }
  int Yellows() const { return yellows_; }
  int YellowMax() const { return yellowMax_; }
  QColor YellowBack() const { return yellowBack_; }
  QColor RedColor() const { return redColor_; }
  int Reds() const { return reds_; }
  int RedMax() const { return redMax_; }
  QColor RedBack() const { return redBack_; }
  bool ShowJustOne() const { return showJustOne_; }
  int SepWidth() const { return sepWidth_; }
  QColor SepColor() const { return sepColor_; }
  Tdbmeterstyle Style() const { return style_; }
  tdbmeterdirection Direction() const { return direction_; }
  int Position() const { return position_; }

  // Each setter stores a changed value and repaints at once.
  void SetBevelStyle(TBevelCut value);
  // 0 becomes 1; more than a third of the height or of the width becomes 1.
  void SetBevelWidth(uint8_t value);
  void SetGreenColor(const QColor& value);
  void SetGreens(int value);
  void SetGreenMax(int value);
  void SetGreenBack(const QColor& value);
  void SetYellowColor(const QColor& value);
  void SetYellows(int value);
  void SetYellowMax(int value);
  void SetYellowBack(const QColor& value);
  void SetRedColor(const QColor& value);
  void SetReds(int value);
  void SetRedMax(int value);
  void SetRedBack(const QColor& value);
  void SetShowJustOne(bool value);
  void SetSepWidth(int value);
  void SetSepColor(const QColor& value);
  void SetStyle(Tdbmeterstyle value);
  void SetDirection(tdbmeterdirection value);
  void SetPosition(int value);

  // Number of segments lit for the current `Position` (up to Greens + Yellows + Reds; a level
  // below zero can give less than 0, which lights nothing); a level just off zero lights one.
  int LitCount() const;

  // Composes the whole meter into the off-screen image and returns it.
  const QImage& Compose();

  // Mouse events of the control, raised only when assigned: (Sender, button, x, y).
  std::function<void(QObject*, Qt::MouseButton, int, int)> OnMouseDown;
  std::function<void(QObject*, Qt::MouseButton, int, int)> OnMouseMove;
  std::function<void(QObject*, Qt::MouseButton, int, int)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  template <typename T>
  void store(T& field, const T& value);
  void Paint();

  TBevelCut bevelStyle_ = bvLowered;
  uint8_t bevelWidth_ = 1;  // pixels
  QColor greenColor_{0x00, 0xFF, 0x00};
  int greens_ = 3;     // segments
  int greenMax_ = 50;  // levels covered by the green zone
  QColor greenBack_{0x80, 0x80, 0x80};
  QColor yellowColor_{0xFF, 0xFF, 0x00};
  int yellows_ = 2;
  int yellowMax_ = 25;  // levels after the green zone
  QColor yellowBack_{0x80, 0x80, 0x80};
  QColor redColor_{0xFF, 0x00, 0x00};
  int reds_ = 1;
  int redMax_ = 25;  // levels after the yellow zone
  QColor redBack_{0x80, 0x80, 0x80};
  bool showJustOne_ = false;
  int sepWidth_ = 1;  // pixels
  QColor sepColor_{0xC0, 0xC0, 0xC0};
  Tdbmeterstyle style_ = dsHorizontal;
  tdbmeterdirection direction_ = ddRightDown;
  int position_ = 0;

  QImage bitmap_;  // the off-screen image, sized to the control on every paint
};

}  // namespace audio
