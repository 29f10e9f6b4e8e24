#include "app/vmailmain.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "resources/PanelTemplates.h"

namespace app {

TSKYVANE::TSKYVANE(const QString& programFolder, QWidget* parent) : QWidget(parent) {
  shell.ProgramFolder = programFolder;
  shell.SkinFolder = programFolder + QStringLiteral("Bmp/");
  resources::RegisterPanelTemplates();  // for the dialogs the panel makes
  setWindowTitle(QString::fromLatin1(kPanelTitle));
  setObjectName(QString::fromLatin1(kPanelClassName));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(platform::LoadStr(platform::IDS_CAPTION), this);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  resize(632, 303);

  window_.onCopyData([this](const platform::CopyData& data) { return WMCopyData(data); });
  window_.map().on(platform::WM_SYSCOMMAND, [this](platform::Message& m) { WMSysCommand(m); });
}

TSKYVANE::~TSKYVANE() = default;

void TSKYVANE::OpenCommandLineFile(const QString& file) {
  shell.UseOpenDialog = false;
  shell.CommandLineFile = file;
  TransparentButton_OpenClick(this);
}

void TSKYVANE::TransparentButton_OpenClick(QObject* /*sender*/) {
  // The open operation reads CommandLineFile when UseOpenDialog is false and always ends by
  // asking the dialog again next time.
  shell.UseOpenDialog = true;
}

intptr_t TSKYVANE::WMCopyData(const platform::CopyData& data) {
  if (data.dwData == kMapiReply || data.dwData == kMapiReplyDeleteAttachment) {
    setEnabled(true);
    if (data.dwData == kMapiReplyDeleteAttachment && !mail.ClientAttachment.isEmpty())
      QFile::remove(mail.ClientAttachment);
    if (data.cbData() != 0)
      platform::userInteraction().messageBox(this, QStringLiteral("MAPI Failed"),
                                             platform::LoadStr(platform::IDS_CAPTION),
                                             platform::MB_OK | platform::MB_ICONWARNING);
    _SMAPI_Done();
    return 0;
  }
  // A file hand-over: the name runs up to the first zero byte (or the end of the record).
  const auto& bytes = data.bytes;
  qsizetype length = 0;
  while (length < static_cast<qsizetype>(bytes.size()) && bytes[length] != 0) ++length;
  const QString name = QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes.data()), length);
  if (transport.Recording || transport.Playing || name.isEmpty()) return 0;
  OpenCommandLineFile(name);
  platform::userInteraction().beep();
  return 1;
}

void TSKYVANE::WMSysCommand(platform::Message& message) {
  if ((message.wParam & 0xFFF0) == platform::SC_CLOSE) return;
  message.result = 0;
}

void TSKYVANE::_SMAPI_Done() {}

void TSKYVANE::CloseFromPanel() {
  shell.CloseAccepted = true;
  close();
}

void TSKYVANE::closeEvent(QCloseEvent* event) {
  // The window manager's close request and Alt+F4 arrive here; only the panel's own close
  // button closes it.
  if (!shell.CloseAccepted) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace app
