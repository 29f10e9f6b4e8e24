// The window registry across processes: finding a window of another process by class and
// title, sending it messages and copy-data with replies, raising and restoring it, a dead peer
// counting as no window, and two windows sending to each other.
#include "platform/WindowRegistry.h"
#include "platform/WindowRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QtEndian>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "PeerProcess.h"
#include "platform/RuntimeFolder.h"

namespace platform {
namespace {

// Requests the peer's window handles. kAdd answers 2 × wParam + lParam, so 20 and 2 give 42.
constexpr uint32_t kAdd = WM_USER + 10;
// Answers byte wParam of the last copy-data received, or -1 past its end.
constexpr uint32_t kByte = WM_USER + 11;
// The peer sends WM_USER + 20 with the same wParam back to the "TESTER" window and answers that
// reply plus one, so 4 comes back as 41.
constexpr uint32_t kCallBack = WM_USER + 12;
// Answers 1 and then ends the peer normally.
constexpr uint32_t kQuit = WM_USER + 13;
// Turns the handle value in wParam into a window, sends it WM_USER + 20 with lParam, and answers
// that reply plus one, or -1 when the value names no window.
constexpr uint32_t kCallHandle = WM_USER + 14;
// Answers the sender value carried by the last copy-data.
constexpr uint32_t kLastCopySender = WM_USER + 15;
// Answers the peer window's own handle value, whose high 32 bits are its process id.
constexpr uint32_t kOwnHandle = WM_USER + 16;
// Makes the peer end while handling the request, without answering.
constexpr uint32_t kDieUnanswered = WM_USER + 17;

class WindowRegistryTest : public testing::Test {
 protected:
  // Every registry call in these tests uses the fixture's temporary folder as the runtime folder,
  // and TearDown clears it again.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    SetRuntimeFolder(folder_.path());
  }
  void TearDown() override { SetRuntimeFolder(QString()); }

  // Waits for the peer's "ready" line, so the window can be found as soon as this returns;
  // "minimized" starts it iconic.
  std::unique_ptr<PeerProcess> startWindow(const QString& className, const QString& title,
                                           bool minimized = false) {
    QStringList arguments{"window", folder_.path(), className, title};
    if (minimized) arguments << "minimized";
    auto peer = std::make_unique<PeerProcess>(arguments);
    EXPECT_EQ(peer->firstLine(), "ready");
    return peer;
  }

  // Lists what the registry leaves in the runtime folder; QDir::System makes sockets and other
  // special entries count too.
  QStringList registryFiles() const {
    return QDir(folder_.path()).entryList(QDir::Files | QDir::System, QDir::Name);
  }

  QTemporaryDir folder_;
};

TEST_F(WindowRegistryTest, FindsAWindowOfAnotherProcessByClassOrTitle) {
  auto panel = startWindow("TSKYVANE", "Corvana");
  auto player = startWindow("TWavePlayer", "Wave-Player");
  struct Case {
    QString className;
    QString title;
    QString expectedClass;  // empty: no window
  };
  // Class and title match without regard to case, both must match when both are given, and an
  // empty one matches anything.
  const Case cases[] = {
      {"TSKYVANE", "", "TSKYVANE"},
      {"tskyvane", "", "TSKYVANE"},
      {"", "Wave-Player", "TWavePlayer"},
      {"", "wave-player", "TWavePlayer"},
      {"TSKYVANE", "Corvana", "TSKYVANE"},
      {"TSKYVANE", "Wave-Player", ""},
      {"TOVMAIL", "", ""},
      {"", "Nobody", ""},
  };
  for (const Case& c : cases) {
    const RemoteWindow found = FindWindow(c.className, c.title);
    EXPECT_EQ(found.className(), c.expectedClass)
        << c.className.toStdString() << "/" << c.title.toStdString();
    EXPECT_EQ(found.isNull(), c.expectedClass.isEmpty());
  }
  // With both empty, some registered window is found.
  EXPECT_FALSE(FindWindow("", "").isNull());
  EXPECT_TRUE(IsWindow(FindWindow("TSKYVANE", "")));
  EXPECT_FALSE(IsWindow(RemoteWindow()));
  // Served by another process, or no window at all: not a window of this process.
  EXPECT_FALSE(IsLocalWindow(FindWindow("TSKYVANE", "")));
  EXPECT_FALSE(IsLocalWindow(RemoteWindow()));
}

TEST_F(WindowRegistryTest, SendMessageReturnsTheReplyFromTheUiThread) {
  auto peer = startWindow("TSKYVANE", "");
  const RemoteWindow panel = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(panel.isNull());
  struct Case {
    uintptr_t w;
    intptr_t l;
    intptr_t expected;
  };
  // The last case sets bit 40, so the reply must carry all 64 bits: 2 × 2^40 = 2^41.
  const Case cases[] = {
      {1, 2, 4}, {100, -50, 150}, {0, -7, -7}, {uintptr_t(1) << 40, 0, intptr_t(1) << 41}};
  for (const Case& c : cases) EXPECT_EQ(SendMessage(panel, kAdd, c.w, c.l), c.expected);
  // A message the peer does not handle is answered 0.
  EXPECT_EQ(SendMessage(panel, WM_USER + 99, 1, 1), 0) << "unmapped message";
}

TEST_F(WindowRegistryTest, CopyDataDeliversTheBytesAndReturnsTheReply) {
  auto peer = startWindow("TSKYVANE", "");
  const RemoteWindow panel = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(panel.isNull());

  const QByteArray name = "/home/user/Data/Video/message one.exe";
  CopyData handOver;
  handOver.dwData = 0;
  handOver.bytes.assign(name.begin(), name.end());
  handOver.bytes.push_back(0);
  // The peer answers size × 1000 + dwData: the 37-byte path plus its NUL gives 38000.
  EXPECT_EQ(SendCopyData(panel, handOver), static_cast<intptr_t>(handOver.bytes.size()) * 1000);
  for (size_t i = 0; i < handOver.bytes.size(); ++i) {
    EXPECT_EQ(SendMessage(panel, kByte, i, 0), handOver.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(SendMessage(panel, kByte, handOver.bytes.size(), 0), -1);

  CopyData big;
  big.dwData = 259;
  // A 3 MiB block checks that large payloads arrive whole; the peer answers 3145728 × 1000 + 259.
  big.bytes.resize(3 << 20);
  for (size_t i = 0; i < big.bytes.size(); ++i) big.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(SendCopyData(panel, big), static_cast<intptr_t>(big.bytes.size()) * 1000 + 259);
  for (size_t i : {size_t(0), size_t(12345), big.bytes.size() - 1})
    EXPECT_EQ(SendMessage(panel, kByte, i, 0), big.bytes[i]);

  CopyData empty;
  empty.dwData = 260;
  // An empty block is still delivered; the reply is just dwData.
  EXPECT_EQ(SendCopyData(panel, empty), 260);
}

TEST_F(WindowRegistryTest, SendFromAWorkerThreadOfThisProcess) {
  auto peer = startWindow("TSKYVANE", "");
  intptr_t result = 0;
  // Lookup and send work from a thread that runs no event loop of its own.
  std::thread worker([&] { result = SendMessage(FindWindow("TSKYVANE", ""), kAdd, 20, 2); });
  worker.join();
  EXPECT_EQ(result, 42);
}

TEST_F(WindowRegistryTest, ForegroundAndRestoreReachTheWindow) {
  // Started minimized so that restoring and minimizing again can both be seen through IsIconic.
  auto peer = startWindow("TSKYVANE", "", /*minimized=*/true);
  const RemoteWindow panel = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(panel.isNull());
  EXPECT_TRUE(IsIconic(panel));
  EXPECT_TRUE(SetForegroundWindow(panel));
  ShowWindow(panel, SW_RESTORE);
  EXPECT_FALSE(IsIconic(panel));
  ShowWindow(panel, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(panel));
}

TEST_F(WindowRegistryTest, AKilledPeerIsNoWindow) {
  auto peer = startWindow("TSKYVANE", "Corvana");
  const RemoteWindow before = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(before.isNull());
  EXPECT_FALSE(registryFiles().isEmpty());

  // A kill leaves the peer no chance to unregister: the window then counts as gone, sends answer
  // 0, and a lookup removes its stale entries.
  peer->kill();
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(SendMessage(before, kAdd, 1, 1), 0);
  EXPECT_EQ(SendCopyData(before, CopyData{0, {'x', 0}}), 0);
  EXPECT_FALSE(IsIconic(before));
  EXPECT_TRUE(FindWindow("TSKYVANE", "").isNull());
  EXPECT_TRUE(registryFiles().isEmpty()) << "the dead peer's leftovers are removed";
}

// Two programs of the same kind: each one's window is found by the process that registered it,
// whichever comes first in a plain lookup.
TEST_F(WindowRegistryTest, WindowsAreFoundByTheirProcess) {
  auto first = startWindow("TWavePlayer", "Wave-Player");
  auto second = startWindow("TWavePlayer", "Wave-Player");
  for (PeerProcess* peer : {first.get(), second.get()}) {
    // Two registered windows have the same class and title, so only the process id tells them
    // apart.
    const int64_t pid = peer->process().processId();
    const RemoteWindow window = FindWindowOfProcess(pid, "", "wave-player");
    ASSERT_FALSE(window.isNull()) << pid;
    // A handle value holds its window's process id in its high 32 bits, both as seen here and as
    // the peer reports it.
    EXPECT_EQ(static_cast<int64_t>(WindowHandleValue(window) >> 32), pid);
    EXPECT_EQ(static_cast<int64_t>(SendMessage(window, kOwnHandle, 0, 0) >> 32), pid);
    EXPECT_TRUE(FindWindowOfProcess(pid, "TSKYVANE", "").isNull()) << "class still counts";
  }
  // This process registered no "Wave-Player" window, and ids 0 and -1 match none.
  EXPECT_TRUE(FindWindowOfProcess(QCoreApplication::applicationPid(), "", "Wave-Player").isNull());
  EXPECT_TRUE(FindWindowOfProcess(0, "", "").isNull());
  EXPECT_TRUE(FindWindowOfProcess(-1, "", "").isNull());
  const int64_t gone = second->process().processId();
  second->kill();
  // Once its process is gone, a window is no longer found by its process id.
  EXPECT_TRUE(FindWindowOfProcess(gone, "", "Wave-Player").isNull());
}

// An answer of 0 is an answer; a peer that is gone, or goes while handling the request, gives
// none, and the Try forms say so.
TEST_F(WindowRegistryTest, NoAnswerIsToldFromAnAnswerOfZero) {
  auto peer = startWindow("TSKYVANE", "");
  const RemoteWindow panel = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(panel.isNull());
  // The Try forms give an optional, so a real answer of 0 can be told from no answer at all.
  EXPECT_EQ(TrySendMessage(panel, kAdd, 0, 0), std::optional<intptr_t>(0));
  EXPECT_EQ(TrySendMessage(panel, WM_USER + 99, 0, 0), std::optional<intptr_t>(0))
      << "unmapped: answered 0";
  EXPECT_EQ(TrySendCopyData(panel, CopyData{0, {}}), std::optional<intptr_t>(0));
  EXPECT_EQ(TrySendCopyData(panel, CopyData{7, {'x'}}), std::optional<intptr_t>(1007));

  // The peer ends while handling the request: no answer, and then the process ends.
  EXPECT_EQ(TrySendMessage(panel, kDieUnanswered, 0, 0), std::nullopt) << "died while handling";
  EXPECT_TRUE(peer->waitForEnd());
  EXPECT_EQ(TrySendMessage(panel, kAdd, 0, 0), std::nullopt) << "gone";
  EXPECT_EQ(TrySendCopyData(panel, CopyData{0, {}}), std::nullopt);
  EXPECT_EQ(SendMessage(panel, kAdd, 0, 0), 0) << "the plain form still gives 0";
}

TEST_F(WindowRegistryTest, APeerThatEndsNormallyUnregisters) {
  auto peer = startWindow("TSKYVANE", "");
  // kQuit answers 1; the peer then ends normally and removes its own registry entries.
  EXPECT_EQ(SendMessage(FindWindow("TSKYVANE", ""), kQuit, 0, 0), 1);
  ASSERT_TRUE(peer->waitForEnd());
  EXPECT_TRUE(FindWindow("TSKYVANE", "").isNull());
  EXPECT_TRUE(registryFiles().isEmpty());
}

TEST_F(WindowRegistryTest, WindowsOfThisProcessAreFoundAndServedDirectly) {
  QWidget frame;
  auto window = std::make_unique<MessageWindow>();
  // This local handler answers wParam + lParam, unlike the peer's doubled sum.
  window->map().on(kAdd, [](Message& m) { m.result = static_cast<intptr_t>(m.wParam) + m.lParam; });
  window->onCopyData([](const CopyData& d) { return static_cast<intptr_t>(d.dwData) + 1; });
  // frame is passed along with the window as the last argument.
  ASSERT_TRUE(RegisterWindow(window.get(), "TOVMAIL", "OvMail", &frame).ok());

  const RemoteWindow own = FindWindow("TOVMAIL", "");
  ASSERT_FALSE(own.isNull());
  EXPECT_EQ(own.title(), "OvMail");
  EXPECT_TRUE(IsLocalWindow(own));
  // Messages and copy-data to a window of this process are handled here; copy-data answers dwData
  // + 1.
  EXPECT_EQ(SendMessage(own, kAdd, 3, 4), 7);
  EXPECT_EQ(SendCopyData(own, CopyData{1963, {1, 2}}), 1964);

  // From a worker the request goes through the UI thread.
  std::atomic<bool> done{false};
  intptr_t fromWorker = 0;
  // The request is handed to the UI thread, which is this one, so this thread pumps events until
  // the worker is done; otherwise both would wait for ever.
  std::thread worker([&] {
    fromWorker = SendMessage(own, kAdd, 10, 5);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(fromWorker, 15);

  // Renaming updates the registry, so the old title no longer finds the window.
  ASSERT_TRUE(SetWindowTitle(window.get(), "Renamed").ok());
  EXPECT_TRUE(FindWindow("", "OvMail").isNull());
  EXPECT_FALSE(FindWindow("", "Renamed").isNull());

  window.reset();  // destroying the window unregisters it
  EXPECT_TRUE(FindWindow("TOVMAIL", "").isNull());
  EXPECT_FALSE(IsLocalWindow(own));
  EXPECT_TRUE(registryFiles().isEmpty());
}

TEST_F(WindowRegistryTest, TwoWindowsSendingToEachOtherDoNotLockUp) {
  MessageWindow tester;
  QThread* handledOn = nullptr;
  // Records which thread ran the handler for the nested request the peer sends back.
  tester.map().on(WM_USER + 20, [&](Message& m) {
    handledOn = QThread::currentThread();
    m.result = static_cast<intptr_t>(m.wParam) * 10;
  });
  ASSERT_TRUE(RegisterWindow(&tester, "TESTER", "").ok());
  auto peer = startWindow("TSKYVANE", "");
  // The peer, while handling our message, sends one back to us and waits for our answer.
  EXPECT_EQ(SendMessage(FindWindow("TSKYVANE", ""), kCallBack, 4, 0), 41);
  // The nested request was handled on the tester's own thread while it waited for its reply, which
  // is what prevents the two windows from deadlocking.
  EXPECT_EQ(handledOn, tester.thread());
}

// A window's thread that waits for a reply of its own takes the connections arriving for its
// windows meanwhile; the event loop's watcher of the window's socket, woken by such a
// connection in the same round, then finds nothing to take. That wake-up must neither wait for
// the next connection (the window's thread would hang) nor stop the window listening.
TEST_F(WindowRegistryTest, AWakeUpWithNoConnectionWaitingNeitherBlocksNorStopsTheWindow) {
  MessageWindow tester;
  tester.map().on(WM_USER + 20,
                  [](Message& m) { m.result = static_cast<intptr_t>(m.wParam) * 10; });
  ASSERT_TRUE(RegisterWindow(&tester, "TESTER", "").ok());
  // The local socket name the window listens on, used below to connect to it directly.
  const QString address = FindWindow("TESTER", "").address();
  ASSERT_FALSE(address.isEmpty());
  auto peer = startWindow("TSKYVANE", "");

  // Should a watcher wait for a connection, this one frees it after a while, so that the test
  // fails instead of hanging.
  std::atomic<bool> woken{false};
  // Waits up to 50 × 100 ms (5 s); if the watchers are still stuck by then, it connects once, so
  // that a blocked accept returns and the test fails instead of hanging.
  std::thread rescue([&] {
    for (int i = 0; i < 50 && !woken; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (woken) return;
    QLocalSocket socket;
    socket.connectToServer(address);
    socket.waitForConnected(1000);
  });
  QElapsedTimer elapsed;
  elapsed.start();
  // The window's socket watchers are its QSocketNotifier children.
  const auto watchers = tester.findChildren<QSocketNotifier*>();
  EXPECT_FALSE(watchers.isEmpty());
  for (QSocketNotifier* watcher : watchers) {
    // A SockAct event sent by hand wakes a watcher while no connection is waiting.
    QEvent wake(QEvent::SockAct);
    QCoreApplication::sendEvent(watcher, &wake);
  }
  woken = true;
  rescue.join();
  // Under 2 s means no watcher waited: the rescue would only connect after 5 s.
  EXPECT_LT(elapsed.elapsed(), 2000) << "a wake-up with nothing to take waited for a connection";
  // Still listening: the peer reaches the window through a new connection.
  EXPECT_EQ(SendMessage(FindWindow("TSKYVANE", ""), kCallBack, 4, 0), 41);
}

TEST_F(WindowRegistryTest, MalformedRequestsAreRefusedAndTheWindowKeepsWorking) {
  MessageWindow window;
  int handled = 0;
  window.map().on(kAdd, [&](Message& m) {
    ++handled;
    m.result = 5;
  });
  ASSERT_TRUE(RegisterWindow(&window, "TSKYVANE", "").ok());
  const QString address = FindWindow("TSKYVANE", "").address();
  ASSERT_FALSE(address.isEmpty());

  // A 33-byte request head with everything zero except the magic at offset 0, the byte 1 at offset
  // 4 and the block length at offset 29, all little-endian.
  auto header = [](quint32 magic, quint32 count) {
    QByteArray bytes(33, '\0');
    qToLittleEndian<quint32>(magic, bytes.data());
    bytes[4] = 1;
    qToLittleEndian<quint32>(count, bytes.data() + 29);
    return bytes;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // The window must refuse each of these: a bad magic, a block longer than kMaxCopyDataBytes, and
  // a head cut short by a client that then leaves.
  const Case cases[] = {
      {"wrong magic", header(0x12345678, 0)},
      {"block beyond the limit", header(0x52575643, kMaxCopyDataBytes + 1)},
      {"cut short, then gone", header(0x52575643, 100).left(20)},
  };
  for (const Case& c : cases) {
    std::atomic<bool> done{false};
    bool disconnected = false;
    // The client runs on its own thread because the window is served from this thread's event
    // loop, which runs until the client is done.
    std::thread client([&] {
      QLocalSocket socket;
      socket.connectToServer(address);
      if (socket.waitForConnected(10000)) {
        socket.write(c.bytes);
        socket.waitForBytesWritten(10000);
        // In the "cut" case the client leaves by itself; in the other cases it waits until the
        // window closes the connection, and only counts it as refused if no byte came back.
        if (QByteArray(c.what).startsWith("cut")) {
          socket.disconnectFromServer();
          disconnected = true;
        } else {
          // The window closes the connection without answering.
          while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            socket.waitForReadyRead(100);
          disconnected =
              socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0;
        }
      }
      done = true;
    });
    while (!done) QCoreApplication::processEvents();
    client.join();
    EXPECT_TRUE(disconnected) << c.what;
  }
  // None of the malformed requests reached the handler.
  EXPECT_EQ(handled, 0);
  std::atomic<bool> done{false};
  intptr_t result = 0;
  std::thread client([&] {
    // A RemoteWindow built straight from the address skips the lookup; the window still answers
    // after the refusals.
    result = SendMessage(RemoteWindow(address, "TSKYVANE", ""), kAdd, 0, 0);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  client.join();
  EXPECT_EQ(result, 5);
  EXPECT_EQ(handled, 1);
}

// The runtime folder is set to a plain file, so no window can be registered there, and a null
// window is refused as well.
TEST_F(WindowRegistryTest, RegisteringWithoutAFolderFails) {
  QTemporaryDir other;
  const QString notAFolder = other.filePath("file");
  QFile file(notAFolder);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  SetRuntimeFolder(notAFolder);
  MessageWindow window;
  EXPECT_FALSE(RegisterWindow(&window, "TSKYVANE", "").ok());
  EXPECT_TRUE(FindWindow("TSKYVANE", "").isNull());
  EXPECT_FALSE(RegisterWindow(nullptr, "TSKYVANE", "").ok());
}

// RuntimeFolder creates a missing folder. The owner may enter it, while group and others may not
// read it and others may not enter it.
TEST(RuntimeFolderTest, CreatedPrivate) {
  QTemporaryDir parent;
  const QString folder = parent.filePath("run");
  SetRuntimeFolder(folder);
  const auto made = RuntimeFolder();
  SetRuntimeFolder(QString());
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(*made, folder);
  const auto permissions = QFileInfo(folder).permissions();
  EXPECT_TRUE(permissions & QFileDevice::ExeOwner);
  EXPECT_FALSE(permissions &
               (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A window's handle value goes to another process in wParam, which turns it back into the
// window and answers it; copy-data carries the sender's value to the handler.
TEST_F(WindowRegistryTest, HandleValuesNameWindowsAcrossProcesses) {
  MessageWindow tester;
  tester.map().on(WM_USER + 20, [](Message& m) { m.result = static_cast<intptr_t>(m.wParam) * 3; });
  // An unregistered window has the value 0.
  EXPECT_EQ(WindowHandleValue(&tester), 0u) << "not registered yet";
  ASSERT_TRUE(RegisterWindow(&tester, "TESTER", "").ok());
  const uintptr_t own = WindowHandleValue(&tester);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(WindowHandleValue(FindWindow("TESTER", "")), own);

  // Two peers, so the panel's value can be checked to differ from another process's value as well
  // as from this process's value.
  auto peer = startWindow("TSKYVANE", "Corvana");
  auto other = startWindow("TOVMAIL", "");
  const RemoteWindow panel = FindWindow("TSKYVANE", "");
  ASSERT_FALSE(panel.isNull());

  // The peer answers the window our value names.
  EXPECT_EQ(SendMessage(panel, kCallHandle, own, 14), 14 * 3 + 1);

  // Its own value names it here, and differs from every other window's.
  const uintptr_t peerValue = static_cast<uintptr_t>(SendMessage(panel, kOwnHandle, 0, 0));
  ASSERT_NE(peerValue, 0u);
  // Turning the value back gives a window equal to the one found by lookup, with its class and
  // title.
  EXPECT_EQ(WindowFromHandleValue(peerValue), panel);
  EXPECT_EQ(WindowFromHandleValue(peerValue).className(), "TSKYVANE");
  EXPECT_EQ(WindowFromHandleValue(peerValue).title(), "Corvana");
  EXPECT_EQ(WindowHandleValue(panel), peerValue);
  const uintptr_t otherValue =
      static_cast<uintptr_t>(SendMessage(FindWindow("TOVMAIL", ""), kOwnHandle, 0, 0));
  EXPECT_NE(otherValue, peerValue);
  EXPECT_NE(otherValue, own);
  EXPECT_EQ(WindowFromHandleValue(otherValue).className(), "TOVMAIL");

  // Copy-data carries the sender's value to the handler, whatever it is.
  for (uintptr_t sender : {own, uintptr_t(0), peerValue}) {
    // The sender value is carried unchanged, even 0; the reply is 2 bytes × 1000 + 1963 = 3963.
    CopyData data{1963, {'a', 0}, sender};
    EXPECT_EQ(SendCopyData(panel, data), 2 * 1000 + 1963);
    EXPECT_EQ(static_cast<uintptr_t>(SendMessage(panel, kLastCopySender, 0, 0)), sender);
  }

  // Values that name no window: none, made up, a serial never given out, a window gone.
  struct Case {
    const char* what;
    uintptr_t value;
  };
  // A value resolves only when both its process half and its serial half match a live window;
  // either half alone, a serial the case names as never given, or all ones resolve to nothing.
  const Case cases[] = {
      {"zero", 0},
      {"serial only", own & 0xFFFFFFFFu},
      {"process only", own & ~uintptr_t(0xFFFFFFFFu)},
      {"serial never given", (own & ~uintptr_t(0xFFFFFFFFu)) | 0xFFFFFFu},
      {"all ones", ~uintptr_t(0)},
  };
  for (const Case& c : cases) EXPECT_TRUE(WindowFromHandleValue(c.value).isNull()) << c.what;
  // The peer answers -1 when the value it is given names no window.
  EXPECT_EQ(SendMessage(panel, kCallHandle, 0, 1), -1);

  peer->kill();
  EXPECT_TRUE(WindowFromHandleValue(peerValue).isNull()) << "a killed window's value names nothing";
  // Unregistering drops the value, and the window's handle value goes back to 0.
  UnregisterWindow(&tester);
  EXPECT_TRUE(WindowFromHandleValue(own).isNull())
      << "an unregistered window's value names nothing";
  EXPECT_EQ(WindowHandleValue(&tester), 0u);
}

}  // namespace
}  // namespace platform
