// A second process for the registry and marker tests.
//   registry_peer window <folder> <class> <title> [minimized]
//     registers a window and answers: WM_USER+10 gives 2*wParam+lParam (negated when not
//     handled on the UI thread), WM_USER+11 gives byte wParam of the last copy-data,
//     WM_USER+12 sends WM_USER+20 to the window of class "TESTER" and gives its answer + 1,
//     WM_USER+13 ends the program, WM_USER+14 sends WM_USER+20 with lParam to the window behind
//     handle value wParam and gives its answer + 1 (-1: no such window), WM_USER+15 gives the
//     wParam of the last copy-data, WM_USER+16 its own handle value, WM_USER+17 ends the
//     program at once without answering; copy-data gives cbData*1000 + dwData.
//   registry_peer lock <folder> <name>
//     prints "created", "existed" or "failed" for the marker and holds it until stdin closes.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/MessageWindow.h"
#include "platform/RuntimeFolder.h"
#include "platform/SingleInstance.h"
#include "platform/WindowRegistry.h"

using namespace platform;

namespace {

int runWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  SetRuntimeFolder(QString::fromLocal8Bit(argv[2]));
  QWidget frame;
  frame.resize(100, 80);
  if (argc > 5 && std::strcmp(argv[5], "minimized") == 0)
    frame.showMinimized();
  else
    frame.show();

  MessageWindow window;
  std::vector<uint8_t> lastCopy;
  uintptr_t lastCopySender = 0;
  window.map().on(WM_USER + 10, [](Message& m) {
    const intptr_t value = static_cast<intptr_t>(m.wParam) * 2 + m.lParam;
    m.result = QThread::currentThread() == qApp->thread() ? value : -value;
  });
  window.map().on(WM_USER + 11, [&](Message& m) {
    m.result = m.wParam < lastCopy.size() ? lastCopy[m.wParam] : -1;
  });
  window.map().on(WM_USER + 12, [](Message& m) {
    const RemoteWindow tester = FindWindow("TESTER", "");
    m.result = tester ? platform::SendMessage(tester, WM_USER + 20, m.wParam, 0) + 1 : -1;
  });
  window.map().on(WM_USER + 13, [&](Message& m) {
    QTimer::singleShot(0, &app, &QApplication::quit);
    m.result = 1;
  });
  window.map().on(WM_USER + 14, [](Message& m) {
    const RemoteWindow target = WindowFromHandleValue(m.wParam);
    m.result =
        target
            ? platform::SendMessage(target, WM_USER + 20, static_cast<uintptr_t>(m.lParam), 0) + 1
            : -1;
  });
  window.map().on(WM_USER + 15,
                  [&](Message& m) { m.result = static_cast<intptr_t>(lastCopySender); });
  window.map().on(WM_USER + 16, [&](Message& m) {
    m.result = static_cast<intptr_t>(WindowHandleValue(&window));
  });
  window.map().on(WM_USER + 17, [](Message&) { std::_Exit(0); });
  window.onCopyData([&](const CopyData& data) {
    lastCopy = data.bytes;
    lastCopySender = data.wParam;
    return static_cast<intptr_t>(data.cbData()) * 1000 + data.dwData;
  });
  const Status registered = RegisterWindow(&window, QString::fromLocal8Bit(argv[3]),
                                           QString::fromLocal8Bit(argv[4]), &frame);
  if (!registered) {
    std::printf("failed %s\n", registered.error().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

int runLock(char** argv) {
  SingleInstance marker(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[2]));
  const char* states[] = {"created", "existed", "failed"};
  std::printf("%s\n", states[static_cast<int>(marker.state())]);
  std::fflush(stdout);
  char buffer[64];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "window") == 0) return runWindow(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "lock") == 0) return runLock(argv);
  std::fprintf(
      stderr,
      "usage: registry_peer window <folder> <class> <title> [minimized] | lock <folder> <name>\n");
  return 2;
}
