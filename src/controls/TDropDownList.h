// A drop-down list that asks for its entries afresh each time the user opens it, for lists of
// things that come and go while the panel runs (cameras plugged in or pulled out).
#pragma once

#include <QComboBox>
#include <functional>

namespace controls {

class TDropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // Called just before the list opens; it may replace the entries.
  std::function<void(QObject* sender)> OnDropDown;

  void showPopup() override;
};

}  // namespace controls
