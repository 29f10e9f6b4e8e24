#include "player/media/TMediaPlayer.h"

#include <QWidget>

extern "C" {
#include <libavformat/avformat.h>
}

// What an open file is: its length. Playing it is not built yet.
struct TMediaPlayer::Media {
  int lengthMs = 0;
  int positionMs = 0;
};

TMediaPlayer::TMediaPlayer(QObject* parent, platform::Clock& clock) : QObject(parent), clock_(clock) {}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::SetDisplay(QWidget* display) { display_ = display; }

bool TMediaPlayer::Open() {
  Close();
  AVFormatContext* context = nullptr;
  const QByteArray path = fileName_.toLocal8Bit();
  if (avformat_open_input(&context, path.constData(), nullptr, nullptr) < 0) {
    error_ = QStringLiteral("cannot open %1").arg(fileName_);
    return false;
  }
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    error_ = QStringLiteral("cannot read %1").arg(fileName_);
    return false;
  }
  media_ = std::make_unique<Media>();
  media_->lengthMs = context->duration > 0 ? static_cast<int>(context->duration / 1000) : 0;
  avformat_close_input(&context);
  mode_ = TMPModes::mpStopped;
  return true;
}

void TMediaPlayer::Close() {
  if (media_ && mode_ == TMPModes::mpPlaying) RaiseNotify(TMPNotifyValues::nvAborted);
  media_.reset();
  mode_ = TMPModes::mpNotReady;
}

void TMediaPlayer::Play() {
  if (!media_) return;
  mode_ = TMPModes::mpPlaying;
}

void TMediaPlayer::Pause() {
  if (!media_) return;
  mode_ = mode_ == TMPModes::mpPaused ? TMPModes::mpPlaying : TMPModes::mpPaused;
}

void TMediaPlayer::Stop() {
  if (!media_) return;
  mode_ = TMPModes::mpStopped;
  RaiseNotify(TMPNotifyValues::nvAborted);
}

int TMediaPlayer::Position() const { return media_ ? media_->positionMs : 0; }

void TMediaPlayer::SetPosition(int ms) {
  if (media_) media_->positionMs = ms;
}

int TMediaPlayer::Length() const { return media_ ? media_->lengthMs : 0; }

void TMediaPlayer::RaiseNotify(TMPNotifyValues value) {
  if (!notify_) return;
  notify_ = false;
  notifyValue_ = value;
  if (OnNotify) OnNotify(this);
}
