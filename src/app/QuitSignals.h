// The end of the program from outside: SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, the end of
// the session) are turned into a call on the user-interface thread, so the panel closes the
// way its own close button closes it.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace app {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; `onQuit` runs on this object's thread once per signal received.
  explicit QuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
  ~QuitSignals() override;  // puts the default handlers back

  bool installed() const { return installed_; }

 private:
  void readSignal();

  std::function<void()> onQuit_;
  QSocketNotifier* notifier_ = nullptr;
  bool installed_ = false;
};

}  // namespace app
