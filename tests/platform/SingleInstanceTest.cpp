// The single-instance marker against a real second process: held, refused, released when the
// holder ends or is killed.
#include "platform/SingleInstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "PeerProcess.h"
#include "platform/RuntimeFolder.h"

namespace platform {
namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  // A second process tries the marker in folder_ under the given name and prints "created" or
  // "existed" as its first line. Closing its input then waits for it to finish before the result
  // is used.
  QString tryInPeer(const QString& name = "TSKYVANE") {
    PeerProcess peer({"lock", folder_.path(), name});
    const QString line = peer.firstLine();
    EXPECT_TRUE(peer.closeInputAndWait());
    return line;
  }
  QTemporaryDir folder_;
};

TEST_F(SingleInstanceTest, AnotherProcessSeesTheMarkerUntilItIsReleased) {
  // The marker is held through a unique_ptr so reset can release it partway through the test.
  auto marker = std::make_unique<SingleInstance>("TSKYVANE", folder_.path());
  EXPECT_EQ(marker->state(), SingleInstance::State::Created);
  EXPECT_EQ(tryInPeer(), "existed");
  EXPECT_EQ(tryInPeer("TOTHER"), "created") << "names are separate markers";
  // Destroying the holder releases the marker, so the next peer creates it.
  marker.reset();
  EXPECT_EQ(tryInPeer(), "created");
}

TEST_F(SingleInstanceTest, AKilledHolderReleasesTheMarker) {
  // The peer is left running, so it keeps holding the marker.
  PeerProcess holder({"lock", folder_.path(), "TSKYVANE"});
  ASSERT_EQ(holder.firstLine(), "created");
  {
    SingleInstance second("TSKYVANE", folder_.path());
    EXPECT_TRUE(second.alreadyExisted());
  }
  // The holder is killed without a clean exit, yet the next marker is still created.
  holder.kill();
  SingleInstance after("TSKYVANE", folder_.path());
  EXPECT_EQ(after.state(), SingleInstance::State::Created);
}

TEST_F(SingleInstanceTest, DefaultFolderIsTheRuntimeFolder) {
  // The runtime folder is reset right after construction. The peer, given folder_ directly, still
  // sees the marker, so the marker uses the folder current when it was made.
  SetRuntimeFolder(folder_.path());
  SingleInstance marker("TSKYVANE");
  SetRuntimeFolder(QString());
  EXPECT_EQ(marker.state(), SingleInstance::State::Created);
  EXPECT_EQ(tryInPeer(), "existed");
}

TEST_F(SingleInstanceTest, NoFolderMeansFailedNotExisting) {
  // A folder that does not exist gives Failed, and alreadyExisted stays false, so a failure is
  // never mistaken for another running instance.
  SingleInstance marker("TSKYVANE", folder_.filePath("missing"));
  EXPECT_EQ(marker.state(), SingleInstance::State::Failed);
  EXPECT_FALSE(marker.alreadyExisted());
}

}  // namespace
}  // namespace platform
