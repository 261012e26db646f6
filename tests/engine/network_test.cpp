// Network addresses open and play like files.
#include <algorithm>
#include <cstdlib>

#include "loopback_http.h"
#include "media_fixtures.h"
#include "player_fixture.h"

namespace etest {
namespace {

using NetworkTest = PlayerTest;

TEST_F(NetworkTest, AnHttpAddressOnLoopbackOpensAndPlays) {
  // The default server honours ranges and sends the whole file.
  TLoopbackHttp server(Fixture("av_single"));
  Create({.speed = 4});
  const std::string url = server.Url("clip.mp4");
  ASSERT_TRUE(player->OpenFile(url)) << player->ErrorMessage;
  EXPECT_EQ(player->PlayedFile(), url);
  EXPECT_EQ(Take(), (std::vector<TMessage>{{WM_PLAYEROPENED, 160, 120}, {WM_PLAYERSTATE, 2, 0}}));
  EXPECT_FALSE(player->NOVIDEO);
  EXPECT_FALSE(player->NOAUDIO);
  EXPECT_NEAR(player->Lengths, 2000, 60);
  player->Play();
  ASSERT_TRUE(WaitForState(0));
  EXPECT_GE(player->GetPosition(), 1900);
  // At least one request shows the player really fetched over the socket.
  EXPECT_GE(server.Requests(), 1);
}

TEST_F(NetworkTest, AStreamThatFailsMidFileIsPlayedAndReportedAsAnError) {
  const struct {
    const char* what;
    bool ignoreRange;
    bool stall;
    HRESULT expected;
  } cases[] = {
      {"dropped", false, false, VFW_E_FILE_TOO_SHORT},
      {"stalled", false, true, VFW_E_TIMEOUT},
      {"dropped, no ranges", true, false, VFW_E_FILE_TOO_SHORT},
  };
  // A short network timeout lets the stalled case end within the test's wait. It is unset after
  // the loop.
  setenv("LUMORA_NETWORK_TIMEOUT_MS", "1000", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case cuts at 60% of the file. The stalled case holds the connection open and expects a
    // timeout, while the others drop it and expect a too-short file.
    TLoopbackHttp server(Fixture("av"), c.ignoreRange, 0.6, c.stall);
    Create({.speed = 4});
    ASSERT_TRUE(player->OpenFile(server.Url("clip.mkv"))) << player->ErrorMessage;
    Take();
    player->Play();
    // What arrived plays out, then the error and the end come.
    auto has = [&](UINT msg, WPARAM code) {
      return std::any_of(messages.begin(), messages.end(), [&](const TMessage& m) {
        // For error messages the code is not compared, only that one arrived.
        return m.msg == msg && (msg != WM_PLAYERSTATE || m.wParam == code);
      });
    };
    ASSERT_TRUE(WaitFor([&] { return has(WM_PLAYERERROR, 0) && has(WM_PLAYERSTATE, 0); }));
    EXPECT_EQ(player->LastErrorCode, c.expected);
    EXPECT_FALSE(player->LastError.empty());
    std::vector<TMessage> got = Take();
    const auto error = std::find_if(got.begin(), got.end(),
                                    [](const TMessage& m) { return m.msg == WM_PLAYERERROR; });
    ASSERT_NE(error, got.end());
    // wParam holds the HRESULT's 32 bits, so narrowing through uint32 before the cast restores a
    // negative code.
    EXPECT_EQ(static_cast<HRESULT>(static_cast<std::uint32_t>(error->wParam)), c.expected);
    // Exactly one error message is posted, even after the stream ends.
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const TMessage& m) { return m.msg == WM_PLAYERERROR; }),
              1);
    // Pictures of the first part were shown.
    int drawn = 0;
    ComPtr<IBaseFilter>(player->VideoRenderer()).As<IQualProp>()->get_FramesDrawn(&drawn);
    EXPECT_GT(drawn, 5);
  }
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
}

TEST_F(NetworkTest, AWholeStreamEndsWithoutAnError) {
  // cutAt keeps its default of 1.0, so the whole file is sent. Only ranges are refused.
  TLoopbackHttp server(Fixture("av"), /*ignoreRange=*/true);
  Create({.speed = 4});
  ASSERT_TRUE(player->OpenFile(server.Url("clip.mkv")));
  player->Play();
  ASSERT_TRUE(WaitForState(0));
  for (const TMessage& m : Take()) EXPECT_NE(m.msg, WM_PLAYERERROR);
  EXPECT_TRUE(player->LastError.empty());
  EXPECT_EQ(player->LastErrorCode, S_OK);
}

TEST_F(NetworkTest, AnAddressNobodyAnswersIsRejected) {
  int port = 0;
  {
    TLoopbackHttp gone(Fixture("garbage"));
    port = std::stoi(gone.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  Create();
  EXPECT_FALSE(player->OpenFile("http://127.0.0.1:" + std::to_string(port) + "/x.mkv"));
  // The failed open carries the same message the headless player prints for the garbage fixture.
  EXPECT_EQ(player->ErrorMessage, "Неизвестный формат файла");
}

}  // namespace
}  // namespace etest
