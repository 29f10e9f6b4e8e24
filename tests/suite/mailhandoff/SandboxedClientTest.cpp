// A mail client that runs sandboxed (a Flatpak export, its Exec forwarding files between "@@u"
// and "@@"): the copy is lent to it through the document portal (a stand-in on a private session
// bus), and the client gets the path under the portal's mount point, readable by its app id
// only; without a portal the copy is left to the user and the note says why.
#include "mailhandoff/MailHandOff.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "mailhandoff/DesktopEntry.h"
#include "support/FakeMailDesktop.h"

namespace mailhandoff {
namespace {

// Flathub's Thunderbird export, with the recorder on PATH for /usr/bin/flatpak.
const char* const kFlatpakThunderbird =
    "[Desktop Entry]\nType=Application\nName=Thunderbird\nIcon=org.mozilla.Thunderbird\n"
    "Exec=flatpak run --branch=stable --arch=x86_64 --command=thunderbird --file-forwarding "
    "org.mozilla.Thunderbird @@u %u @@\nX-Flatpak=org.mozilla.Thunderbird\n";

// dbus-daemon with the fake portal on it; both end with the object.
class PortalBus {
 public:
  // Any failing step leaves address_ empty, which the test reads as "no bus" and skips rather than
  // fails.
  PortalBus(const QString& folder, const QString& mountPoint) : log_(folder + "/portal.log") {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address",
                                  "--address=unix:path=" + folder + "/bus"});
    // With --print-address the daemon's first line is its address, so reading it also confirms
    // that the bus is up before the portal starts.
    if (!daemon_.waitForReadyRead(kGuardMs)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the bus address is changed, so the portal's sessionBus joins this private bus and not
    // the user's.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    portal_.setProcessEnvironment(environment);
    portal_.start(QStringLiteral(FAKE_DOCUMENT_PORTAL), {mountPoint, log_});
    // The portal prints "ready" only after it owns its name; a timeout or any other line clears
    // the address.
    if (!portal_.waitForReadyRead(kGuardMs) || portal_.readLine().trimmed() != "ready")
      address_.clear();
  }
  // The portal is stopped before the daemon it is connected to, and each wait is bounded so that
  // teardown cannot hang.
  ~PortalBus() {
    for (QProcess* process : {&portal_, &daemon_}) {
      process->kill();
      process->waitForFinished(kGuardMs);
    }
  }
  QString address() const { return address_; }
  // Each line is one AddFull that the portal logged; a log that is absent or unreadable means no
  // calls.
  QStringList calls() const {
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

 private:
  static constexpr int kGuardMs = 20000;
  QString log_;
  QString address_;
  QProcess daemon_;
  QProcess portal_;
};

class SandboxedClient : public testing::Test {
 protected:
  // The recorder stands in for flatpak and the handler points at the Flathub-style entry, so every
  // HandOff here takes the sandbox route. The apostrophe and '#' in the file name check that the
  // lent path is passed as it stands.
  void SetUp() override {
    desktop_.writeProgram("flatpak");
    desktop_.writeEntry("org.mozilla.Thunderbird.desktop", kFlatpakThunderbird);
    desktop_.setHandler("org.mozilla.Thunderbird.desktop");
    file_ = desktop_.path("Data/Video/it's #1.exe");
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QFile out(file_);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("message bytes");
  }
  testsupport::FakeMailDesktop desktop_;
  QString file_;
};

// When Exec has the forwarding markers, the X-Flatpak key gives the id, and without the key the
// word just before "@@u" or "@@" does. If Exec has no markers, no id comes even with the key, and
// an option such as "--file-forwarding" before the markers is not taken as an id.
TEST(SandboxAppIdTest, FromTheFlatpakKeyOrTheWordBeforeTheMarkers) {
  struct Case {
    const char* exec;
    const char* flatpak;
    const char* app;
  };
  const Case cases[] = {
      {"flatpak run --file-forwarding org.x.Mail @@u %U @@", "org.x.Mail", "org.x.Mail"},
      {"flatpak run --file-forwarding org.x.Mail @@u %U @@", "", "org.x.Mail"},
      {"flatpak run --file-forwarding org.y.Mail @@ %F @@", "", "org.y.Mail"},
      {"flatpak run --file-forwarding @@u %U @@", "", ""},
      {"thunderbird %u", "org.x.Mail", ""},
      {"kmail -qwindowtitle %c %u", "", ""},
  };
  for (const Case& c : cases) {
    DesktopEntry entry;
    entry.exec = QString::fromUtf8(c.exec);
    entry.flatpak = QString::fromUtf8(c.flatpak);
    EXPECT_EQ(SandboxAppId(entry), QString::fromUtf8(c.app)) << c.exec;
  }
}

TEST_F(SandboxedClient, GetsTheCopyThroughTheDocumentPortal) {
  const QString mountPoint = desktop_.path("run/doc");
  PortalBus bus(desktop_.path("."), mountPoint);
  if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  // The hand-off reads this variable, so it reaches the fake portal instead of any real one.
  desktop_.set("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

  const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
  ASSERT_TRUE(result.ok) << result.note.toStdString();
  EXPECT_TRUE(result.note.isEmpty()) << result.note.toStdString();
  const std::optional<QStringList> run = desktop_.takeRun("flatpak");
  ASSERT_TRUE(run.has_value());
  // flatpak's own options, the app, then Thunderbird's arguments.
  ASSERT_GE(run->size(), 7);
  EXPECT_EQ(run->mid(0, 6),
            QStringList({"run", "--branch=stable", "--arch=x86_64", "--command=thunderbird",
                         "--file-forwarding", "org.mozilla.Thunderbird"}));
  // Dropping flatpak's six words leaves exactly what Thunderbird itself would receive.
  const testsupport::ClientReading read = testsupport::ReadAsClient("thunderbird", run->mid(6));
  EXPECT_TRUE(read.composer);
  EXPECT_EQ(read.subject, kVideoSubject);
  // The fake portal's first id is "d1", and the lent path keeps the copy's own name, apostrophe
  // and '#' included.
  EXPECT_EQ(read.attachment, mountPoint + "/d1/it's #1.exe") << run->join(u'|').toStdString();
  QFile lent(read.attachment);
  ASSERT_TRUE(lent.open(QIODevice::ReadOnly));
  EXPECT_EQ(lent.readAll(), "message bytes");
  // There is exactly one AddFull, for the copy in Mail rather than file_: flags 1, which in the
  // fake portal reuses a path's id, with read permission only.
  EXPECT_EQ(bus.calls(), QStringList("org.mozilla.Thunderbird 1 read " + result.copy))
      << "the companion's own copy, for reading by that app only";
}

TEST_F(SandboxedClient, WithoutAPortalTheFileIsLeftToTheUser) {
  // No fake portal is started here, so the hand-off finds none and must neither attach a host path
  // nor fail.
  const HandOffResult result = HandOff(file_, kVideoSubject, desktop_.path("Mail"));
  ASSERT_TRUE(result.ok);
  const std::optional<QStringList> run = desktop_.takeRun("flatpak");
  ASSERT_TRUE(run.has_value());
  const testsupport::ClientReading read = testsupport::ReadAsClient("thunderbird", run->mid(6));
  EXPECT_TRUE(read.composer);
  EXPECT_TRUE(read.attachment.isEmpty()) << "a host path the sandbox cannot read is not given";
  EXPECT_TRUE(desktop_.takeRun("xdg-open").has_value()) << "the file is shown";
  EXPECT_TRUE(result.note.contains("sandbox")) << result.note.toStdString();
  EXPECT_TRUE(result.note.contains(result.copy));
}

}  // namespace
}  // namespace mailhandoff
