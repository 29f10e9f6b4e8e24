// The panel's still pictures and the companion buttons beside them.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>

#include "app/vmailmain.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "platform/Files.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "snapshot/StillName.h"
#include "snapshot/StillToJpeg.h"
#include "snapshot/snapdlg.h"

namespace app {

namespace {

constexpr int kStillNotSaved = 31;
const char* const kShutterSound = "camera.wav";
const char* const kSnapshotFolder = "Data/Snapshot";
const char* const kStillFilter = "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||";
constexpr int kJpegFilter = 2;
const char* const kFourBitText = "Sorry, Can not save in bitmap format";
const char* const kJpegFailedText = "Can not convert Bitmap to JPEG format";

// Runs its action when the scope ends, however it ends.
template <typename Action>
class OnExit {
 public:
  explicit OnExit(Action action) : action_(std::move(action)) {}
  ~OnExit() { action_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Action action_;
};

// Whether a chosen name is a JPEG, by its own extension when it names one of the two kinds,
// else by the filter; a name without either extension gets the filter's.
bool ChosenJpeg(QString& fileName, int filterIndex) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return true;
  if (suffix == QLatin1String("bmp")) return false;
  const bool jpeg = filterIndex == kJpegFilter;
  fileName += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
  return jpeg;
}

}  // namespace

void TSKYVANE::TransparentButton_SnapClick(QObject*) {
  // Stills switched off in the suite settings are refused whichever button asks.
  if (!snapshot.SnapshotEnabled || snapshot.SnapshotBusy) return;
  snapshot.SnapshotBusy = true;
  // Live video runs again, the buttons come up and the next snapshot may start on every way out.
  OnExit release([this] {
    SetDownWithTwin(TransparentButton_Snap, false);
    CapVideo1->SetFrameRate(static_cast<unsigned long>(std::max(1, Slider_FrameRate->Value())));
    snapshot.SnapshotBusy = false;
  });

  PlaySoundFile(QString::fromLatin1(kShutterSound));
  CapVideo1->SetFrameRate(0);
  if (!Form_Snapdlg) return;

  // The dialog over the middle of the screen in the VGA layout, else at the Audio button.
  if (shell.VdoSize == 2) {
    (void)Form_Snapdlg->winId();  // its frame is measured once its window exists
    const QRect desktop = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
    const QSize size = Form_Snapdlg->frameGeometry().size();
    Form_Snapdlg->move(desktop.x() + (desktop.width() - size.width()) / 2,
                       desktop.y() + (desktop.height() - size.height()) / 2);
  } else {
    Form_Snapdlg->move(TransparentButton_Audio->mapToGlobal(QPoint(0, 0)));
  }
  if (platform::userInteraction().runModal(*Form_Snapdlg) != QDialog::Accepted) return;

  auto tell = [this](const QString& text, unsigned icon) {
    platform::userInteraction().messageBox(
        BoxOwner(), text, platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | icon);
  };
  const QString folder =
      platform::ResolveCaseInsensitive(shell.DataFolder, QString::fromLatin1(kSnapshotFolder));
  const std::optional<QString> still = snapshot::CreateStillFile(folder);
  if (!still) return tell(platform::LoadStr(kStillNotSaved), 0);
  bool written = false;
  try {
    written = CapVideo1->FileSaveDIB(QFile::encodeName(*still).constData());
  } catch (...) {
    written = false;
  }
  if (!written) {
    // Nothing half-written stays behind, and an earlier still stays the one pending.
    QFile::remove(*still);
    return tell(platform::LoadStr(kStillNotSaved), 0);
  }
  snapshot.SnapshotFile = *still;
  snapshot.SnapshotPending = true;

  if (Form_Snapdlg->RadioGroup_To->ItemIndex() != snapshot::TForm_Snapdlg::ToFile) {
    const QImage picture(snapshot.SnapshotFile);
    if (picture.isNull()) return tell(platform::LoadStr(kStillNotSaved), 0);
    QGuiApplication::clipboard()->setImage(picture);
    return;
  }

  SaveDialog_SaveDIB.filter = QString::fromLatin1(kStillFilter);
  SaveDialog_SaveDIB.defaultExt = QStringLiteral("bmp");
  SaveDialog_SaveDIB.fileName.clear();
  SaveDialog_SaveDIB.initialDir = snapshot.SaveFolder.isEmpty() ? folder : snapshot.SaveFolder;
  std::optional<platform::FileDialogResult> chosen =
      platform::userInteraction().saveFile(BoxOwner(), SaveDialog_SaveDIB);
  if (!chosen || chosen->fileName.isEmpty()) return;
  SaveDialog_SaveDIB.filterIndex = chosen->filterIndex;
  QString target = chosen->fileName;
  const bool jpeg = ChosenJpeg(target, chosen->filterIndex);
  // The dialog asked about the name it gave back; a name made longer here is asked about here.
  if (target != chosen->fileName &&
      !platform::ConfirmReplace(BoxOwner(), target, platform::LoadStr(platform::IDS_CAPTION)))
    return;
  if (jpeg) {
    switch (snapshot::SaveStillAsJpeg(snapshot.SnapshotFile, target)) {
      case snapshot::StillJpegOutcome::Written:
        break;
      case snapshot::StillJpegOutcome::FourBit:
        return tell(QString::fromLatin1(kFourBitText), 0);
      case snapshot::StillJpegOutcome::EncodeFailed:
        return tell(QString::fromLatin1(kJpegFailedText), platform::MB_ICONWARNING);
      case snapshot::StillJpegOutcome::Unreadable:
      case snapshot::StillJpegOutcome::Malformed:
      case snapshot::StillJpegOutcome::RewriteFailed:
        return tell(platform::LoadStr(kStillNotSaved), 0);
    }
  } else if (!platform::CopyFileOverwrite(snapshot.SnapshotFile, target)) {
    return tell(platform::LoadStr(kStillNotSaved), 0);
  }
  snapshot.SaveFolder = QFileInfo(target).absolutePath();
}

void TSKYVANE::CapVideo1Snapshot(QObject* Sender) {
  if (transport.VideoOn) TransparentButton_SnapClick(Sender);
}

void TSKYVANE::PlaySoundFile(const QString& name) {
  const QString path = platform::ResolveCaseInsensitive(shell.ProgramFolder, name);
  if (!QFileInfo(path).isFile()) return;
  if (!snapshot.Shutter) snapshot.Shutter = std::make_unique<snapshot::SoundFilePlayer>();
  // A sound that cannot be played is left unheard; the snapshot goes on without it.
  (void)snapshot.Shutter->play(path);
}

void TSKYVANE::TransparentButton_AlbumClick(QObject*) {}  // not built yet

}  // namespace app
