// OvMail.exe: the suite's mail program. Takes the files the panel sends and hands each to the
// desktop's mail client; clears its old copies at start.
#include <QApplication>
#include <QDateTime>
#include <cstdio>

#include "mailhandoff/MailCopies.h"
#include "ovmail/OvMailWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mailhandoff::RemoveOldCopies(mailhandoff::MailCopyFolder(), QDateTime::currentDateTime());
  ovmail::OvMailWindow window;
  window.show();
  const platform::Status registered = window.Register();
  if (!registered) {
    std::fprintf(stderr, "OvMail: %s\n", registered.error().toLocal8Bit().constData());
    return 1;
  }
  return app.exec();
}
