// State of still pictures: whether they are offered, a snapshot under way, the last still and
// where the user saved one last.
#pragma once

#include <QString>
#include <memory>

#include "snapshot/SoundFilePlayer.h"

namespace app {

struct SnapshotState {
  bool SnapshotEnabled = false;  // offered, as the suite settings file says
  bool SnapshotBusy = false;     // a snapshot is under way; another request is ignored
  bool SnapshotPending = false;  // SnapshotFile goes with the next mail
  QString SnapshotFile;          // the last still written
  QString SaveFolder;            // the folder a still was last saved to; empty: the snapshot folder
  QString AlbumThumbnail;        // the album's thumbnail file, removed at close when set
  std::unique_ptr<snapshot::SoundFilePlayer> Shutter;  // the shutter sound, made when first played
};

}  // namespace app
