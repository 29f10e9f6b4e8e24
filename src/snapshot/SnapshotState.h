// State of still pictures: whether they are offered and a snapshot under way.
#pragma once

#include <QString>

namespace app {

struct SnapshotState {
  bool SnapshotEnabled = false;  // offered, as the suite settings file says
  bool SnapshotBusy = false;
  bool SnapshotPending = false;
  QString SnapshotFile;
  QString AlbumThumbnail;  // the album's thumbnail file, removed at close when set
};

}  // namespace app
