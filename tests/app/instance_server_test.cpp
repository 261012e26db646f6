// The running instance's server, driven in this process: forwarders on other
// threads, raw clients that send broken messages, and what lies at the socket
// path.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/instance/forwarded_message.h"
#include "app/instance/instance_messages.h"
#include "app/instance/single_instance.h"
#include "app/instance/unique_fd.h"
#include "raw_client.h"
#include "temp_folder.h"

namespace {

// The forwarder thread posts this message once CheckSingleInstance has returned, which tells the
// pumping thread to stop. WM_APP + 1 keeps it apart from system messages.
constexpr UINT kForwarderDone = WM_APP + 1;

// dwData, cbData and text are filled only for WM_COPYDATA. Other messages keep only msg and
// wParam.
struct Received {
  UINT msg;
  WPARAM wParam;
  std::uintptr_t dwData = 0;
  DWORD cbData = 0;
  std::u16string text;
};

// A message target on the test's thread that records what reaches it.
class RecordingWindow {
 public:
  // WM_COPYDATA is recorded with its text copied up to the first zero unit, so the record depends
  // on the sender's terminator. kForwarderDone only sets the flag and is never recorded.
  RecordingWindow()
      : fHwnd(CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            fReceived.push_back({msg, w, cds->dwData, cds->cbData,
                                 std::u16string(static_cast<const char16_t*>(cds->lpData))});
          } else if (msg == kForwarderDone) {
            fDone = true;
          } else {
            fReceived.push_back({msg, w});
          }
          return 0;
        })) {}
  ~RecordingWindow() { DestroyMessageWindow(fHwnd); }

  HWND Handle() const { return fHwnd; }
  const std::vector<Received>& Messages() const { return fReceived; }

  // Pumps until a forwarder thread posts kForwarderDone; false after 20 s.
  bool PumpUntilDone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waiting in 500 ms slices lets the 20 s deadline be checked even when no message arrives.
    while (!fDone && std::chrono::steady_clock::now() < deadline) {
      WaitForMessages(std::chrono::milliseconds(500));
      PumpMessages();
    }
    const bool done = fDone;
    // The flag is cleared so the same window can wait for the next forwarder.
    fDone = false;
    return done;
  }

 private:
  HWND fHwnd;
  std::vector<Received> fReceived;
  bool fDone = false;
};

// Options put the marker in a fresh folder under the name "lumora", so the socket is folder/lumora
// and the lock is folder/lumora.lock.
class InstanceServerTest : public ::testing::Test {
 protected:
  TInstanceOptions Options() const {
    TInstanceOptions o;
    o.directory = fFolder.Path();
    o.name = "lumora";
    return o;
  }
  std::string SocketPath() const { return fFolder / "lumora"; }

  // Runs CheckSingleInstance on another thread while this one pumps.
  bool ForwardFromThread(const std::u16string& line, RecordingWindow& window) {
    std::atomic<bool> another{false};
    // The window's messages are handled only when this thread pumps. The forwarder therefore runs
    // on another thread while this one calls PumpUntilDone.
    std::thread forwarder([&] {
      another = CheckSingleInstance(line, Options()).anotherInstance;
      PostMessage(window.Handle(), kForwarderDone, 0, 0);
    });
    const bool done = window.PumpUntilDone();
    forwarder.join();
    // True only when the forwarder finished within 20 s and was told that another instance exists.
    return done && another;
  }

  TTempFolder fFolder;
};

}  // namespace

// The first check becomes the instance. Each later check must deliver exactly two messages:
// WM_COPYDATA (wParam 0, dwData CommandLineTag, the line as text) and then WM_SYSCOMMAND with
// SC_RESTORE.
TEST_F(InstanceServerTest, FirstBecomesTheInstanceAndLaterOnesForward) {
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  EXPECT_FALSE(first.anotherInstance);
  RecordingWindow window;
  first.server->SetTarget(window.Handle());

  // An unpaired surrogate is opaque text: it travels as it is.
  const std::u16string line = u"/usr/bin/lumora \"a b.mkv\" -TOP5 \u0444 \xD800x";
  ASSERT_TRUE(ForwardFromThread(line, window));
  ASSERT_EQ(window.Messages().size(), 2u);
  const Received& copy = window.Messages()[0];
  EXPECT_EQ(copy.msg, WM_COPYDATA);
  EXPECT_EQ(copy.wParam, 0u);
  EXPECT_EQ(copy.dwData, CommandLineTag);
  // cbData counts the terminating zero at 2 bytes per unit. A 10-unit line would give (10 + 1) * 2
  // = 22.
  EXPECT_EQ(copy.cbData, (line.size() + 1) * 2);
  EXPECT_EQ(copy.text, line);
  EXPECT_EQ(window.Messages()[1].msg, WM_SYSCOMMAND);
  EXPECT_EQ(window.Messages()[1].wParam, SC_RESTORE);

  ASSERT_TRUE(ForwardFromThread(u"lumora", window));
  // A second forwarding adds another pair, making four messages.
  EXPECT_EQ(window.Messages().size(), 4u);
}

// Without SetTarget there is no window to deliver to. A later check must still get anotherInstance
// true and must not hang.
TEST_F(InstanceServerTest, WithoutATargetTheForwarderIsStillAnswered) {
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  EXPECT_TRUE(CheckSingleInstance(u"lumora x.mkv", Options()).anotherInstance);
}

TEST_F(InstanceServerTest, BrokenMessagesAreDroppedAndServingGoesOn) {
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  RecordingWindow window;
  first.server->SetTarget(window.Handle());

  const std::string valid = EncodeForwardedLine(u"lumora a.mkv");
  std::string unterminated = valid;
  // Index size() - 2 is the low byte of the final zero unit. Writing 'x' there removes the
  // terminator while keeping the length valid.
  unterminated[unterminated.size() - 2] = 'x';
  struct Case {
    const char* what;
    std::string bytes;
    bool endSending;
  };
  // Each case must be dropped without an answer. "oversized" and "huge" keep the sending side
  // open, so the server must refuse on the announced length alone rather than wait for the data.
  // The other cases end sending and are refused for: an odd length, zero length, 10 of 100 bytes,
  // only 5 header bytes, no terminator, or a tag other than CommandLineTag.
  const Case cases[] = {
      {"oversized", ForwardHeader(CommandLineTag, kMaxForwardedBytes + 2) + std::string(64, 'a'),
       false},
      {"huge", ForwardHeader(CommandLineTag, 0xFFFFFFFE), false},
      {"odd length", ForwardHeader(CommandLineTag, 7) + std::string(7, '\0'), true},
      {"no data", ForwardHeader(CommandLineTag, 0), true},
      {"truncated", ForwardHeader(CommandLineTag, 100) + std::string(10, 'a'), true},
      {"short header", ForwardHeader(CommandLineTag, 4).substr(0, 5), true},
      {"unterminated", unterminated, true},
      {"another tag", ForwardHeader(CommandLineTag + 1, 2) + std::string(2, '\0'), true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(DroppedWithoutAnswer(SocketPath(), c.bytes, c.endSending)) << c.what;
  }
  // Pumping first means that anything the server posted for a broken case would be recorded before
  // the emptiness check.
  PumpMessages();
  EXPECT_TRUE(window.Messages().empty());

  ASSERT_TRUE(ForwardFromThread(u"lumora a.mkv", window));
  ASSERT_EQ(window.Messages().size(), 2u);
  EXPECT_EQ(window.Messages()[0].text, u"lumora a.mkv");
}

// This client sends 16 bytes and then neither sends more nor closes; the socket stays open to the
// end of the test. The server must still serve the next forwarder, whose line is the only one
// delivered.
TEST_F(InstanceServerTest, AStalledClientIsDroppedAndTheNextOneServed) {
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  RecordingWindow window;
  first.server->SetTarget(window.Handle());
  TUniqueFd stalled(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // size() + 1 also copies the path's terminating zero into sun_path.
  std::memcpy(address.sun_path, SocketPath().c_str(), SocketPath().size() + 1);
  ASSERT_EQ(::connect(stalled.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  const std::string half = EncodeForwardedLine(u"lumora stalled.mkv").substr(0, 16);
  ASSERT_EQ(::send(stalled.Get(), half.data(), half.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(half.size()));

  ASSERT_TRUE(ForwardFromThread(u"lumora next.mkv", window));
  ASSERT_EQ(window.Messages().size(), 2u);
  EXPECT_EQ(window.Messages()[0].text, u"lumora next.mkv");
}

// Binding and then closing a socket leaves a socket file with nobody listening. The first check
// must take over that path. A second check then forwards to it, and destroying the server removes
// the file so the next check becomes the instance.
TEST_F(InstanceServerTest, AStaleSocketFileIsReplacedAndTheOwnOneRemovedAtTheEnd) {
  {
    // A socket file left behind by an instance that ended without cleaning up.
    TUniqueFd stale(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, SocketPath().c_str(), SocketPath().size() + 1);
    ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  EXPECT_TRUE(CheckSingleInstance(u"lumora", Options()).anotherInstance);
  first.server.reset();
  struct stat st {};
  EXPECT_NE(::lstat(SocketPath().c_str(), &st), 0);

  // Once it has gone, the next start becomes the instance.
  TSingleInstance next = CheckSingleInstance(u"lumora", Options());
  EXPECT_TRUE(next.server);
}

// Our socket file is unlinked and a regular file is put in its place. Destroying the server must
// leave that file and its content alone.
TEST_F(InstanceServerTest, ASocketFileThatReplacedOursIsLeftAlone) {
  TSingleInstance first = CheckSingleInstance(u"lumora", Options());
  ASSERT_TRUE(first.server);
  ASSERT_EQ(::unlink(SocketPath().c_str()), 0);
  std::ofstream(SocketPath()) << "someone else's";
  first.server.reset();
  std::ifstream in(SocketPath());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "someone else's");
}

// For every obstacle, neither copy becomes the instance or forwards. The obstacle stays in place,
// and nothing is created at a dangling link's target, which is checked through elsewhere/none.
TEST_F(InstanceServerTest, ObstaclesAtTheMarkerPathsGiveANormalInstance) {
  struct Case {
    const char* what;
    std::string path;  // relative to the folder
    int kind;          // 0 folder, 1 regular file, 2 symlink to a folder, 3 dangling symlink
  };
  const Case cases[] = {
      {"folder at the socket path", "lumora", 0},
      {"file at the socket path", "lumora", 1},
      {"symlink at the socket path", "lumora", 2},
      {"dangling symlink at the socket path", "lumora", 3},
      {"folder at the lock path", "lumora.lock", 0},
      {"symlink at the lock path", "lumora.lock", 3},
  };
  for (const Case& c : cases) {
    TTempFolder folder;
    TTempFolder elsewhere;
    const std::string path = folder / c.path;
    switch (c.kind) {
      case 0:
        ::mkdir(path.c_str(), 0700);
        break;
      case 1:
        std::ofstream(path) << "data";
        break;
      case 2:
        ASSERT_EQ(::symlink(elsewhere.Path().c_str(), path.c_str()), 0);
        break;
      default:
        ASSERT_EQ(::symlink((elsewhere / "none").c_str(), path.c_str()), 0);
        break;
    }
    TInstanceOptions options;
    options.directory = folder.Path();
    options.name = "lumora";
    options.startWait = std::chrono::milliseconds(200);
    // Two copies are run, so the second one shows that the first left no instance behind either.
    for (int copy = 0; copy < 2; ++copy) {
      TSingleInstance r = CheckSingleInstance(u"lumora x", options);
      EXPECT_FALSE(r.anotherInstance) << c.what;
      EXPECT_FALSE(r.server) << c.what;
    }
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << c.what << ": left in place";
    EXPECT_NE(::lstat((elsewhere / "none").c_str(), &st), 0) << c.what;
  }
}

// With the folder writable by everyone (0777) no marker is used: the result has neither a server
// nor anotherInstance.
TEST_F(InstanceServerTest, AFolderOthersMayWriteGivesANormalInstance) {
  ::chmod(fFolder.Path().c_str(), 0777);
  TSingleInstance r = CheckSingleInstance(u"lumora", Options());
  EXPECT_FALSE(r.server);
  EXPECT_FALSE(r.anotherInstance);
}

// Three UTF-16 units plus the zero terminator give cbData 4 * 2 = 8, stored little-endian after
// the header. DecodeUtf16Le keeps the terminator as a fourth unit.
TEST(ForwardedMessage, EncodesTheCopyDataShape) {
  const std::string bytes = EncodeForwardedLine(u"p \u0444");
  ASSERT_EQ(bytes.size(), kForwardHeaderSize + 8);
  unsigned char header[kForwardHeaderSize];
  std::memcpy(header, bytes.data(), kForwardHeaderSize);
  const TForwardHeader h = DecodeForwardHeader(header);
  EXPECT_EQ(h.dwData, 0x107D6u);
  EXPECT_EQ(h.cbData, 8u);
  EXPECT_EQ(bytes.substr(kForwardHeaderSize), std::string("p\0 \0\x44\x04\0\0", 8));
  EXPECT_EQ(DecodeUtf16Le(bytes.substr(kForwardHeaderSize)), std::u16string(u"p \u0444\0", 4));
}

// Accepted sizes are 2, 4 and kMaxForwardedBytes. Zero, odd sizes, kMaxForwardedBytes - 1 and
// anything above the maximum are refused.
TEST(ForwardedMessage, AcceptableSizes) {
  for (std::uint32_t ok : {2u, 4u, kMaxForwardedBytes}) EXPECT_TRUE(IsAcceptableDataSize(ok)) << ok;
  for (std::uint32_t bad :
       {0u, 1u, 3u, kMaxForwardedBytes - 1, kMaxForwardedBytes + 2, 0xFFFFFFFFu}) {
    EXPECT_FALSE(IsAcceptableDataSize(bad)) << bad;
  }
}
