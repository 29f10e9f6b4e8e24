// ovMAPI.exe: the mail go-between. No window of its own is shown; notes to the user are.
// Ends when the panel it served is gone; clears its old copies at start.
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <cstdio>

#include "mailhandoff/MailCopies.h"
#include "ovmapi/GoBetween.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  mailhandoff::RemoveOldCopies(mailhandoff::MailCopyFolder(), QDateTime::currentDateTime());
  ovmapi::GoBetween goBetween;
  QObject::connect(&goBetween, &ovmapi::GoBetween::panelGone, &app, &QApplication::quit);
  QObject::connect(&goBetween, &ovmapi::GoBetween::note, &app, [](const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Mail"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
  const platform::Status registered = goBetween.Register();
  if (!registered) {
    std::fprintf(stderr, "ovMAPI: %s\n", registered.error().toLocal8Bit().constData());
    return 1;
  }
  return app.exec();
}
