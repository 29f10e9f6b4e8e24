// The single-instance marker against a real second process: held, refused, released when the
// holder ends or is killed.
#include "platform/SingleInstance.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "PeerProcess.h"
#include "platform/Files.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowRegistry.h"

namespace platform {
namespace {

// Each test gets a new temporary folder, so markers from other tests never meet.
class SingleInstanceTest : public testing::Test {
 protected:
  // Runs a peer process that tries the marker in this test's folder and reports "created" or
  // "existed" on its first line, then closes its input and waits for it to end before returning
  // that line.
  QString tryInPeer(const QString& name = "TSKYVANE") {
    PeerProcess peer({"lock", folder_.path(), name});
    const QString line = peer.firstLine();
    EXPECT_TRUE(peer.closeInputAndWait());
    return line;
  }
  QTemporaryDir folder_;
};

TEST_F(SingleInstanceTest, AnotherProcessSeesTheMarkerUntilItIsReleased) {
  auto marker = std::make_unique<SingleInstance>("TSKYVANE", folder_.path());
  EXPECT_EQ(marker->state(), SingleInstance::State::Created);
  EXPECT_EQ(tryInPeer(), "existed");
  // A marker of another name in the same folder is its own marker.
  EXPECT_EQ(tryInPeer("TOTHER"), "created") << "names are separate markers";
  // Destroying the holder releases the marker, so the next peer creates it.
  marker.reset();
  EXPECT_EQ(tryInPeer(), "created");
}

TEST_F(SingleInstanceTest, AKilledHolderReleasesTheMarker) {
  PeerProcess holder({"lock", folder_.path(), "TSKYVANE"});
  ASSERT_EQ(holder.firstLine(), "created");
  {
    SingleInstance second("TSKYVANE", folder_.path());
    EXPECT_TRUE(second.alreadyExisted());
  }
  // The holder is killed without a clean shutdown, and the marker is still free afterwards.
  holder.kill();
  SingleInstance after("TSKYVANE", folder_.path());
  EXPECT_EQ(after.state(), SingleInstance::State::Created);
}

TEST_F(SingleInstanceTest, DefaultFolderIsTheRuntimeFolder) {
  SetRuntimeFolder(folder_.path());
  SingleInstance marker("TSKYVANE");
  // The marker keeps the folder it was made with; clearing the global setting afterwards does not
  // move it, so the peer still finds it held.
  SetRuntimeFolder(QString());
  EXPECT_EQ(marker.state(), SingleInstance::State::Created);
  EXPECT_EQ(tryInPeer(), "existed");
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheMarker) {
  SetRuntimeFolder(folder_.path());
  auto marker = std::make_unique<SingleInstance>("TSKYVANE");
  ASSERT_EQ(marker->state(), SingleInstance::State::Created);
  // A companion program started while the marker is held, still running after it is released.
  ASSERT_GT(StartProgram(REGISTRY_PEER, {"window", folder_.path(), "TCOMPANION", ""}), 31u);
  RemoteWindow companion;
  // Polls up to 6000 times, 10 ms apart (about a minute), until the companion has registered its
  // window.
  for (int tries = 0; companion.isNull() && tries < 6000; ++tries) {  // until it has started
    companion = FindWindow("TCOMPANION", "");
    if (companion.isNull()) QThread::msleep(10);
  }
  ASSERT_FALSE(companion.isNull());
  marker.reset();
  // The companion is still running, yet the peer can create the marker: started programs did not
  // inherit the hold.
  EXPECT_EQ(tryInPeer(), "created");
  EXPECT_EQ(SendMessage(companion, WM_USER + 13, 0, 0), 1);  // ends the companion
  SetRuntimeFolder(QString());
}

TEST_F(SingleInstanceTest, NoFolderMeansFailedNotExisting) {
  // A folder that does not exist gives Failed, and alreadyExisted stays false, so a failure is not
  // taken for another running instance.
  SingleInstance marker("TSKYVANE", folder_.filePath("missing"));
  EXPECT_EQ(marker.state(), SingleInstance::State::Failed);
  EXPECT_FALSE(marker.alreadyExisted());
}

}  // namespace
}  // namespace platform
