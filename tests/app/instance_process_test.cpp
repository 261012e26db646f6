// The single-instance hand-over between real processes: a stand-in program
// entry (instance_probe) started as the program would be.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line/argv_split.h"
#include "app/instance/forwarded_message.h"
#include "app/instance/instance_messages.h"
#include "platform/text/utf.h"
#include "probe_process.h"
#include "raw_client.h"
#include "temp_folder.h"

namespace {

// Each test gets a fresh runtime folder passed to the probe as XDG_RUNTIME_DIR. All copies started
// in one test therefore share one marker location, and no two tests do.
class InstanceProcessTest : public ::testing::Test {
 protected:
  // A failed start is recorded but the probe is still returned. The caller reads its first output
  // line to learn its role.
  std::unique_ptr<TProbeProcess> Start(const std::vector<std::string>& args = {}) {
    auto probe = std::make_unique<TProbeProcess>(
        LUMORA_INSTANCE_PROBE, args,
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + fRuntime.Path()});
    EXPECT_TRUE(probe->Started());
    return probe;
  }
  // The line the instance prints for a copy started with `args`.
  static std::string LineOf(const std::vector<std::string>& args) {
    // argv[0] is the probe's path, because the forwarded line is a whole command line that
    // includes the program. Quoting and escaping come from BuildCommandLine, so the test only
    // checks that the line arrives unchanged.
    std::vector<std::u16string> argv = {Utf8ToUtf16(LUMORA_INSTANCE_PROBE)};
    for (const std::string& a : args) argv.push_back(Utf8ToUtf16(a));
    return "line " + Utf16ToUtf8(BuildCommandLine(argv));
  }
  // The instance's socket is expected at <runtime>/instance_probe.
  std::string SocketPath() const { return fRuntime / "instance_probe"; }

  TTempFolder fRuntime;
};

}  // namespace

TEST_F(InstanceProcessTest, ASecondCopyHandsOverItsLineAndEnds) {
  auto instance = Start();
  ASSERT_EQ(instance->ReadLine(), "instance");

  // The arguments contain a space, a leading dash, a quote, a backslash and non-ASCII bytes. All
  // of these must survive building, sending and printing the command line.
  const std::vector<std::string> args = {"/home/u/My Videos/a b.mkv", "-TOP5", "\xD1\x84\"\\"};
  auto second = Start(args);
  EXPECT_EQ(second->ReadLine(), "forwarded");
  EXPECT_EQ(second->Wait(), 0);
  // The forwarded line must arrive before the restore command.
  EXPECT_EQ(instance->ReadLine(), LineOf(args));
  EXPECT_EQ(instance->ReadLine(), "restore");

  // A copy without arguments still restores the running window.
  auto third = Start();
  EXPECT_EQ(third->ReadLine(), "forwarded");
  EXPECT_EQ(third->Wait(), 0);
  EXPECT_EQ(instance->ReadLine(), LineOf({}));
  EXPECT_EQ(instance->ReadLine(), "restore");

  // Closing the probe's standard input is what ends the instance's loop.
  instance->CloseInput();
  EXPECT_EQ(instance->Wait(), 0);
  struct stat st {};
  EXPECT_NE(::lstat(SocketPath().c_str(), &st), 0) << "the instance removes its socket";
}

TEST_F(InstanceProcessTest, TwoCopiesStartedTogetherGiveOneInstance) {
  // Which of two simultaneous starts wins is a race, so five rounds are run. Each round must end
  // with exactly one instance and one forwarder.
  for (int round = 0; round < 5; ++round) {
    auto a = Start({"a.mkv"});
    auto b = Start({"b.mkv"});
    const std::optional<std::string> roleA = a->ReadLine();
    const std::optional<std::string> roleB = b->ReadLine();
    ASSERT_TRUE(roleA && roleB);
    ASSERT_TRUE((*roleA == "instance" && *roleB == "forwarded") ||
                (*roleA == "forwarded" && *roleB == "instance"))
        << *roleA << " / " << *roleB;
    TProbeProcess& instance = *roleA == "instance" ? *a : *b;
    TProbeProcess& forwarder = *roleA == "instance" ? *b : *a;
    EXPECT_EQ(forwarder.Wait(), 0);
    // The line may have come before the instance had its window: it is then
    // not delivered. Whatever came is the forwarder's line and the restore.
    instance.CloseInput();
    // The forwarder's line names the other copy's file.
    const std::string expected = LineOf({&instance == a.get() ? "b.mkv" : "a.mkv"});
    while (const std::optional<std::string> line = instance.ReadLine()) {
      EXPECT_TRUE(*line == expected || *line == "restore") << *line;
    }
    EXPECT_EQ(instance.Wait(), 0);
  }
}

// SIGKILL skips the instance's cleanup, so its socket file stays behind, and Wait reports -1 for
// the killed child. The next start must still become the instance and serve a forwarder.
TEST_F(InstanceProcessTest, AKilledInstanceDoesNotBlockTheNextStart) {
  auto killed = Start();
  ASSERT_EQ(killed->ReadLine(), "instance");
  killed->Kill(SIGKILL);
  EXPECT_EQ(killed->Wait(), -1);
  struct stat st {};
  ASSERT_EQ(::lstat(SocketPath().c_str(), &st), 0) << "the killed instance left its socket";

  auto next = Start();
  ASSERT_EQ(next->ReadLine(), "instance");
  auto forwarder = Start({"x.mkv"});
  EXPECT_EQ(forwarder->ReadLine(), "forwarded");
  EXPECT_EQ(forwarder->Wait(), 0);
  EXPECT_EQ(next->ReadLine(), LineOf({"x.mkv"}));
}

TEST_F(InstanceProcessTest, SomethingElseAtTheSocketPathGivesNormalInstances) {
  for (int kind = 0; kind < 3; ++kind) {
    TTempFolder elsewhere;
    ::unlink(SocketPath().c_str());
    ::rmdir(SocketPath().c_str());
    // Whatever the previous kind left was removed above: unlink removes a file or symlink, rmdir
    // removes a folder. Each obstacle must make both copies report "alone".
    int made = 0;
    if (kind == 0) made = ::mkdir(SocketPath().c_str(), 0700);
    if (kind == 1) std::ofstream(SocketPath()) << "data";
    if (kind == 2) made = ::symlink(elsewhere.Path().c_str(), SocketPath().c_str());
    ASSERT_EQ(made, 0) << kind;
    auto first = Start({"a.mkv"});
    auto second = Start({"b.mkv"});
    EXPECT_EQ(first->ReadLine(), "alone") << kind;
    EXPECT_EQ(second->ReadLine(), "alone") << kind;
    first->CloseInput();
    second->CloseInput();
    EXPECT_EQ(first->Wait(), 0);
    EXPECT_EQ(second->Wait(), 0);
  }
}

TEST_F(InstanceProcessTest, BrokenMessagesAreDroppedAndTheInstanceGoesOnServing) {
  auto instance = Start();
  ASSERT_EQ(instance->ReadLine(), "instance");
  // The last byte of the encoded line belongs to the terminating zero unit. Setting it to 1 leaves
  // a valid length but no terminator.
  std::string unterminated = EncodeForwardedLine(u"x");
  unterminated.back() = '\x01';
  // The oversized header is sent without ending the sending side, so it must be dropped on the
  // header alone. The other three messages end sending: a length of 40 with only 2 bytes, an odd
  // length of 3, and the unterminated line.
  EXPECT_TRUE(DroppedWithoutAnswer(
      SocketPath(), ForwardHeader(CommandLineTag, kMaxForwardedBytes + 2) + "abcd", false));
  EXPECT_TRUE(DroppedWithoutAnswer(SocketPath(), ForwardHeader(CommandLineTag, 40) + "ab", true));
  EXPECT_TRUE(DroppedWithoutAnswer(SocketPath(), ForwardHeader(CommandLineTag, 3) + "abc", true));
  EXPECT_TRUE(DroppedWithoutAnswer(SocketPath(), unterminated, true));

  // After the broken clients, a real forwarder is still served, and its line is the first thing
  // the instance prints.
  auto forwarder = Start({"after.mkv"});
  EXPECT_EQ(forwarder->ReadLine(), "forwarded");
  EXPECT_EQ(forwarder->Wait(), 0);
  // Nothing of the broken messages came before the good line.
  EXPECT_EQ(instance->ReadLine(), LineOf({"after.mkv"}));
  EXPECT_EQ(instance->ReadLine(), "restore");
}
