/*
 * Runs one lumora-play session on the calling thread. Run builds the optional X11 window and a
 * message window whose notifications OnMessage prints as JSON lines, creates TDSPlayer with an
 * object factory that wraps the audio renderer's device in a frame counter, applies the options,
 * then plays one file through OpenFile or a list through PlayList. OpenFile resets the per-item
 * measurements, opens and sizes, applies the track and the untimed seeks, and hands over to
 * PlayToEnd, a polling loop that pumps messages, performs timed seeks, measures first picture,
 * seek latency and audio/video offset, and stops on end of stream, --for, window close, stall or
 * error grace. fEnded and fFailedAt, set by OnMessage, are how notifications stop these loops.
 */
#include "play_session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "counting_audio_device.h"
#include "directshow/filter_graph.h"
#include "filters/audio_renderer/audio_renderer.h"
#include "filters/audio_renderer/null_audio_device.h"
#include "json_line.h"
#include "playlist/playlist_model.h"

namespace {

// How long playback may stand still before the run is given up.
constexpr auto kStallLimit = std::chrono::seconds(15);
// Wait between polls of PlayToEnd and PlayList.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Reads the /proc/self/exe link; if that fails, "." is used and the filters are looked up relative
// to the working directory.
std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// Always ends in '/': "--filters mods" gives "mods/", no option gives the executable's folder plus
// "/Filters/".
std::string FiltersPath(const std::string& option) {
  std::string path = option.empty() ? ExecutableDir() + "/Filters/" : option;
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

// The counter is shared so the counting device created inside the renderer can update it while the
// session reads it.
TPlaySession::TPlaySession(TPlayOptions options)
    : fOptions(std::move(options)), fAudioFrames(std::make_shared<std::atomic<std::int64_t>>(0)) {}

// The player is killed and released before the message window it reports to is destroyed.
TPlaySession::~TPlaySession() {
  if (fPlayer) fPlayer->Kill();
  fPlayer.reset();
  if (fTarget) DestroyMessageWindow(fTarget);
}

double TPlaySession::ElapsedMs(Clock::time_point since) const {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

LRESULT TPlaySession::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAYEROPENED:
      TJsonLine("opened")
          .Int("width", static_cast<std::int64_t>(wParam))
          .Int("height", static_cast<std::int64_t>(lParam))
          .Print();
      return 0;
    case WM_PLAYERSTATE:
      // Only the low byte of wParam is the state code; end of stream is the one state that ends
      // PlayToEnd.
      TJsonLine("state").Int("code", static_cast<std::int64_t>(wParam & 0xFF)).Print();
      if ((wParam & 0xFF) == kStateEndOfStream) fEnded = true;
      return 0;
    case WM_PLAYERERROR:
      // The player's own LastError is preferred; only the first error starts the grace period,
      // later ones do not move it.
      PrintError(fPlayer && !fPlayer->LastError.empty() ? fPlayer->LastError : "playback failed");
      if (!fFailedAt) fFailedAt = Clock::now();
      return 0;
    case WM_PLAYERVOLUME:
      TJsonLine("volume").Int("value", static_cast<std::int64_t>(wParam)).Print();
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void TPlaySession::PrintError(const std::string& message) {
  TJsonLine("error").String("message", message).Print();
}

int TPlaySession::Run() {
  // Empty only when no names were given.
  const std::string title = fOptions.names.empty() ? std::string() : fOptions.names[0];
  if (!fOptions.headless) fWindow = TX11Window::Create("Lumora - " + title, 640, 360);
  fTarget = CreateMessageWindow(
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnMessage(h, m, w, l); });

  TDSPlayerDeps deps;
  const bool untimed = fOptions.untimed;
  auto counter = fAudioFrames;
  // Only the audio renderer is built here; every other class goes to CreateFrameworkObject
  // unchanged.
  deps.createObject = [untimed, counter](REFCLSID clsid, REFIID riid, void** ppv) -> HRESULT {
    if (clsid != CLSID_DSoundRender) return CreateFrameworkObject(clsid, riid, ppv);
    // The audio renderer, with its device wrapped to count the frames played.
    // Untimed, the audio plays into a null device on a fast clock.
    TAudioTimeSource time = untimed ? FastTime(100) : TAudioTimeSource(SteadyClockTime);
    // The factory captures copies, so every device it makes is wrapped in a TCountingAudioDevice
    // that adds to the same shared counter on the same time source as the renderer.
    TAudioDeviceFactory factory = [untimed, counter, time]() -> std::unique_ptr<TAudioDevice> {
      std::unique_ptr<TAudioDevice> device =
          untimed ? std::make_unique<TNullAudioDevice>(time) : CreateAudioDevice(AudioOutSetting());
      return std::make_unique<TCountingAudioDevice>(std::move(device), counter, time);
    };
    ComPtr<TAudioRenderer> renderer = MakeCom<TAudioRenderer>(factory, time);
    return renderer->QueryInterface(riid, ppv);
  };

  // Headless runs pass 0 as the video window.
  const HWND tv = fWindow ? fWindow->Handle() : 0;
  fPlayer = std::make_unique<TDSPlayer>(fTarget, tv, FiltersPath(fOptions.filtersPath), fTarget,
                                        std::move(deps));
  // A player that failed to construct ends the run with 3 before any file is opened.
  if (!fPlayer->ErrorMessage.empty()) {
    PrintError(fPlayer->ErrorMessage);
    return 3;
  }
  // Applied once before any file is opened, so they hold for every item of a list.
  ApplySettings();
  PumpMessages();

  if (PlaysList(fOptions)) return PlayList();
  fFile = fOptions.names[0];
  return OpenFile();
}

void TPlaySession::ResetMeasurements() {
  fEnded = false;
  fFailedAt.reset();
  fFirstPictureMs = kNotMeasured;
  fLastVideoPos = -1;
  fOffsetSum = 0;
  fOffsetMax = 0;
  fOffsetSamples = 0;
  fSeekLatencyMs = kNotMeasured;
  fAudioFrames->store(0);
}

int TPlaySession::OpenFile() {
  ResetMeasurements();
  const auto opening = Clock::now();
  if (!fPlayer->OpenFile(fFile)) {
    PumpMessages();
    PrintError(fPlayer->ErrorMessage.empty() ? "cannot open " + fFile : fPlayer->ErrorMessage);
    return 1;
  }
  PumpMessages();
  if (fWindow && !fPlayer->NOVIDEO) {
    // Fits the video inside 1280×720 without enlarging: 1920×1080 gives min(1, 0.667, 0.667) and a
    // 1280×720 window, 640×480 keeps scale 1; max(1, ...) keeps a nonzero size.
    const double scale =
        std::min({1.0, 1280.0 / fPlayer->RealVideoSize.cx, 720.0 / fPlayer->RealVideoSize.cy});
    fWindow->Resize(std::max(1, static_cast<int>(fPlayer->RealVideoSize.cx * scale)),
                    std::max(1, static_cast<int>(fPlayer->RealVideoSize.cy * scale)));
  }
  if (fOptions.untimed) {
    // No clock: every renderer draws as soon as a sample arrives.
    if (auto filter = ComPtr<IFilterGraph2>(fPlayer->Graph()).As<IMediaFilter>())
      filter->SetSyncSource(nullptr);
  }
  if (fOptions.track) fPlayer->SelectStream(*fOptions.track);
  // Only seeks without AT happen here; timed ones are left to PlayToEnd.
  for (const TSeekRequest& s : fOptions.seeks)
    if (s.at < 0) fPlayer->SetPosition(s.target);

  const int code = PlayToEnd(opening);
  PrintSummary();
  return code;
}

int TPlaySession::PlayList() {
  // Set by the playlist's OpenFile callback and consumed by the loops below.
  std::optional<std::string> started;  // the path the playlist asked to open
  TPlaylistModel::Options options;
  options.OpenFile = [&started](const std::string& path) { started = path; };
  // Nothing here shows the items' durations: the information thread reads none.
  options.readers = [] { return std::unique_ptr<TDurationReader>(); };
  TPlaylistModel playlist(std::move(options));
  playlist.shuffle = fOptions.shuffle;
  playlist.loop = fOptions.loop;
  // The names are parsed by background batches that report through messages, so nothing starts
  // until PumpMessages delivers them.
  playlist.ParseList(fOptions.names, true);

  // The parser batch hands its files over while this thread pumps; the first
  // one starts.
  while (!started) {
    PumpMessages();
    if (started) break;
    // No batch left running and nothing started means the names held nothing playable.
    if (playlist.RunningBatches() == 0) {
      PrintError("nothing to play");
      return 1;
    }
    // Closing the window while waiting ends the run with 0.
    if (fWindow && !fWindow->ProcessEvents()) return 0;
    WaitForMessages(kPollInterval);
  }
  // Each pass plays one item; if Next does not set started again through the callback, the loop
  // ends.
  while (started) {
    fFile = *started;
    started.reset();
    TJsonLine("item").Int("index", playlist.Playeditem()).String("path", fFile).Print();
    const int code = OpenFile();
    // A file that cannot be played ends the run: no end of stream follows,
    // so the main window would not advance either.
    if (code != 0) return code;
    if (!fEnded) return 0;  // --for ran out or the window was closed
    if (playlist.haveToPlay()) {
      playlist.Next();
    } else {
      // With nothing left to play, the player is stopped and the playlist's flag cleared; started
      // stays empty, so the run ends with 0.
      fPlayer->Stop();
      playlist.ClearHaveToPlay();
    }
  }
  return 0;
}

void TPlaySession::ApplySettings() {
  if (fOptions.volume) fPlayer->SetVolume(*fOptions.volume);
  if (fOptions.mute) fPlayer->SetMute(true);
  for (const auto& [band, value] : fOptions.eq)
    fPlayer->SetEQBand(static_cast<std::uint16_t>(band), value);
  if (fOptions.eqOn) fPlayer->SetEQEnable(true);
  if (fOptions.booster) fPlayer->SetAMPEnable(true);
  if (fOptions.fill) fPlayer->SetFill(static_cast<TDisplayMode>(*fOptions.fill));
}

int TPlaySession::FramesDrawn(int* dropped) {
  int drawn = 0;
  int lost = 0;
  // Without a video renderer or its IQualProp both counts stay 0.
  if (auto qp = ComPtr<IBaseFilter>(fPlayer->VideoRenderer()).As<IQualProp>()) {
    qp->get_FramesDrawn(&drawn);
    qp->get_FramesDroppedInRenderer(&lost);
  }
  if (dropped) *dropped = lost;
  return drawn;
}

void TPlaySession::SampleOffset() {
  // Only measured with both streams and a running clock.
  if (fPlayer->NOVIDEO || fPlayer->NOAUDIO || fOptions.untimed) return;
  auto video = ComPtr<IBaseFilter>(fPlayer->VideoRenderer()).As<IMediaSeeking>();
  auto graph = ComPtr<IFilterGraph2>(fPlayer->Graph()).As<IMediaSeeking>();
  if (!video || !graph) return;
  LONGLONG shown = 0;
  LONGLONG heard = 0;
  if (FAILED(video->GetCurrentPosition(&shown))) return;
  // Nothing is recorded until the shown position changes, and the first position seen only sets
  // the baseline. Positions are in 100 ns units: heard 5,000,000 and shown 4,600,000 give 40 ms.
  if (shown == fLastVideoPos) return;
  const bool first = fLastVideoPos < 0;
  fLastVideoPos = shown;
  if (first || FAILED(graph->GetCurrentPosition(&heard))) return;
  // Positive: the picture is behind the sound.
  const double offset = std::abs(static_cast<double>(heard - shown) / 10000.0);
  fOffsetSum += offset;
  fOffsetMax = std::max(fOffsetMax, offset);
  ++fOffsetSamples;
}

int TPlaySession::PlayToEnd(Clock::time_point opening) {
  const auto started = Clock::now();
  // Set once per session, so --for spans all items of a list.
  if (!fRunStarted) fRunStarted = started;
  fPlayer->Play();
  std::vector<TSeekRequest> pending;
  // AT counts from this item's start, so timed seeks repeat for each item of a list.
  for (const TSeekRequest& s : fOptions.seeks)
    if (s.at >= 0) pending.push_back(s);
  int lastPosition = fPlayer->GetPosition();
  auto lastProgress = Clock::now();
  int seekFramesBefore = -1;
  Clock::time_point seekStart;
  while (!fEnded) {
    PumpMessages();
    if (fEnded) break;
    if (fWindow && !fWindow->ProcessEvents()) break;
    const double elapsed = ElapsedMs(started);
    if (fOptions.playFor && ElapsedMs(*fRunStarted) >= *fOptions.playFor) break;
    // After a reported error the run waits kErrorGrace for an end of stream before giving up.
    if (fFailedAt && Clock::now() - *fFailedAt > kErrorGrace) break;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->at <= elapsed) {
        seekStart = Clock::now();
        fPlayer->SetPosition(it->target);
        // Seek latency runs until the drawn-frame count passes this snapshot.
        seekFramesBefore = FramesDrawn();
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (seekFramesBefore >= 0 && FramesDrawn() > seekFramesBefore) {
      fSeekLatencyMs = ElapsedMs(seekStart);
      seekFramesBefore = -1;
    }
    // The first picture of playback: the cue's picture is replaced by black
    // when the cued graph stops.
    const bool waitingForPicture = !fPlayer->NOVIDEO && std::isnan(fFirstPictureMs);
    // Measured from before the open, so the open time is included.
    if (waitingForPicture && FramesDrawn() > 0) fFirstPictureMs = ElapsedMs(opening);
    SampleOffset();
    const int position = fPlayer->GetPosition();
    if (position != lastPosition) {
      lastPosition = position;
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress > kStallLimit) {
      PrintError("playback stalled at " + std::to_string(position) + " ms");
      return 4;
    }
    // Polls every 1 ms while the first picture is awaited, so its time is measured finely.
    WaitForMessages(waitingForPicture ? std::chrono::milliseconds(1) : kPollInterval);
  }
  // Delivers notifications still queued when the loop ended.
  PumpMessages();
  // A reported error gives 4 even when the end of stream followed.
  return fFailedAt ? 4 : 0;
}

void TPlaySession::PrintSummary() {
  std::string streams = "[";
  // Built as raw JSON so it can go into the line through Raw.
  for (int i = 0; i < fPlayer->StreamsCount; ++i) {
    const TStreamInfo& s = fPlayer->Streams[static_cast<std::size_t>(i)];
    if (i) streams += ",";
    streams += "{\"name\":" + JsonString(s.name) + ",\"group\":" + std::to_string(s.mtype) +
               ",\"active\":" + (s.active ? "true" : "false") + "}";
  }
  streams += "]";
  int dropped = 0;
  const int drawn = fPlayer->NOVIDEO ? 0 : FramesDrawn(&dropped);
  const std::string size = "[" + std::to_string(fPlayer->RealVideoSize.cx) + "," +
                           std::to_string(fPlayer->RealVideoSize.cy) + "]";
  TJsonLine line("summary");
  line.String("file", fFile)
      .Int("duration_ms",
           fPlayer->FramedTime
               ? std::llround(fPlayer->PosToTime(static_cast<std::uint64_t>(fPlayer->Lengths)) *
                              kMSecsPerDay)
               : fPlayer->Lengths)
      .Raw("streams", streams)
      .Raw("video_size", size)
      .Bool("novideo", fPlayer->NOVIDEO)
      .Bool("noaudio", fPlayer->NOAUDIO)
      .Int("frames_drawn", drawn)
      .Int("frames_dropped", dropped)
      .Number("first_picture_ms", fFirstPictureMs)
      .Number("av_offset_ms_avg", fOffsetSamples ? fOffsetSum / fOffsetSamples : 0.0)
      .Number("av_offset_ms_max", fOffsetMax)
      .Int("audio_frames", fAudioFrames->load())
      .Number("seek_latency_ms", fSeekLatencyMs)
      .Int("position_ms", fPlayer->GetPosition());
  line.Print();
}
