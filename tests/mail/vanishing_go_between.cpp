// A mail go-between that goes away with the panel's send request: it registers the go-between's
// window class (or the class given) in the runtime folder given, answers the initialise request
// as ready, and ends at once, without an answer, on a send with or without a file.
//   vanishing_go_between <runtime folder> [class]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "mailprotocols/OvMapiProtocol.h"
#include "platform/MessageWindow.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowRegistry.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: vanishing_go_between <runtime folder> [class]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  platform::SetRuntimeFolder(QString::fromLocal8Bit(argv[1]));
  platform::MessageWindow window;
  window.map().on(mailprotocols::kOvMapiInit, [](platform::Message& m) { m.result = 0; });
  window.map().on(mailprotocols::kOvMapiSendMail, [](platform::Message&) { std::_Exit(0); });
  window.onCopyData([](const platform::CopyData&) -> intptr_t { std::_Exit(0); });
  const QString className = argc == 3 ? QString::fromLocal8Bit(argv[2])
                                      : QString::fromLatin1(mailprotocols::kOvMapiClass);
  const platform::Status registered = platform::RegisterWindow(&window, className, QString());
  if (!registered) {
    std::printf("failed %s\n", registered.error().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
