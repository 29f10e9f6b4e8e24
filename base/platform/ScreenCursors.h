// The process's table of screen cursors by index. Controls bound to an index show the cursor
// stored there and follow every later replacement, so loading a cursor after the controls were
// made (or loading another one) reaches all of them at once. User-interface thread only.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

namespace platform {

inline constexpr int kCursorHand = 1;  // the hand over the panel's pictures ("MYHAND")
inline constexpr int kCursorDrag = 2;  // the grabbing hand over the sliders ("MYDRAG")

class ScreenCursors {
 public:
  static ScreenCursors& instance();

  // Stores `cursor` at `index` and gives it to every widget bound to that index.
  void set(int index, const QCursor& cursor);

  // The cursor at `index`; the arrow when nothing was stored there.
  QCursor at(int index) const;

  // `widget` shows the cursor at `index` now and after every later set() of that index. Binding
  // a widget again moves it to the new index; a destroyed widget is dropped.
  void bind(QWidget* widget, int index);

  // Ends the widget's binding; the cursor it shows stays until it is given another one.
  void unbind(QWidget* widget);

  // The index `widget` is bound to, or -1.
  int boundIndex(const QWidget* widget) const;

  // Widgets bound and still alive (destroyed ones are not counted).
  int bindingCount() const;

 private:
  ScreenCursors() = default;

  struct Binding {
    QPointer<QWidget> widget;
    int index;
  };
  void dropDestroyed();

  std::map<int, QCursor> cursors_;
  std::vector<Binding> bindings_;
};

}  // namespace platform
