// TDSPlayer::OpenFile: building and cueing the graph for one file.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "directshow/wide_string.h"
#include "engine/ds_player.h"
#include "engine/lav_configuration.h"
#include "platform/fpu_control.h"

namespace {

// Thrown by a step whose failure makes the open fail without a message.
struct TOpenAborted {};

ComPtr<IPin> FindPin(IBaseFilter* filter, const char16_t* id) {
  ComPtr<IPin> pin;
  if (filter) filter->FindPin(id, pin.Put());
  return pin;
}

// Loads a filter from its cached module; counts the module's first load.
ComPtr<IBaseFilter> LoadCached(const std::string& file, REFCLSID clsid, HMODULE& module,
                               int& loads) {
  const bool loaded = module != nullptr;
  auto r = CallIntoModule([&] { return LoadFilterCached<IBaseFilter>(file, clsid, module); });
  if (!loaded && module) ++loads;
  if (r.hr < 0 || !r.object) return nullptr;
  return std::move(r.object);
}

}  // namespace

bool TDSPlayer::OpenFile(const std::string& SourceFile) {
  LastError.clear();
  LastErrorCode = S_OK;
  fErrorReported = false;
  // The renderer forgets the previous picture.
  if (D2R2) D2R2->Clear();
  fPrepare = true;
  bool ok = false;
  try {
    ok = BuildGraph(SourceFile);
  } catch (const TOpenAborted&) {
    ok = false;
  } catch (const std::exception&) {
    ok = false;
  }
  ReportOpened(ok);
  fPrepare = false;
  if (!ok && D2R2) D2R2->SetLogo();
  if (NOVIDEO && D2R2) D2R2->SetLogo();
  return ok;
}

bool TDSPlayer::BuildGraph(const std::string& SourceFile) {
  if (fState.Has(psOpened)) CloseFile();
  FPlayedFile = SourceFile;
  ForgetGraph();
  // A player whose construction did not finish cannot open anything.
  if (!DAud || !FMadVr) throw TOpenAborted{};
  // Each step that calls into a module's filters goes through
  // CallIntoModule, so the program's own arithmetic between them always runs
  // with the floating-point exceptions masked.
  if (!CreateGraph() || !AddSplitter() || !CallIntoModule([&] { return AddVideoDecoder(); }))
    return false;
  AddKeptFilters();
  RouteGraphEvents();
  if (!CallIntoModule([&] { return LoadSource(); })) return false;
  if (FAILED(Splt.As(StreamSelect))) return false;
  CallIntoModule([&] { BuildStreamTable(); });
  CallIntoModule([&] { ConnectStreams(); });
  ReadDuration();
  FGraph->SetDefaultSyncSource();
  CallIntoModule([&] { Cue(); });
  return true;
}

// The previous graph goes, with the interfaces of its filters.
void TDSPlayer::ForgetGraph() {
  ReleaseGraph();
  SplitSetting = nullptr;
  StreamSelect = nullptr;
  LAVVCONF = nullptr;
}

bool TDSPlayer::CreateGraph() {
  if (SUCCEEDED(CreateObject(CLSID_FilterGraph, IFilterGraph2::iid, FGraph.PutVoid())) && FGraph)
    return true;
  FGraph = nullptr;
  ErrorMessage = "Could not create the Filtergraph";
  return false;
}

// The splitter, from its module loaded once, with the audio renderer and
// the effect filter beside it.
bool TDSPlayer::AddSplitter() {
  Splt = LoadCached(FFiltersPath + kSplitterModuleName, CLSID_LAVSplitter, FSpiltHandle,
                    fSplitterLoads);
  if (!Splt) {
    ErrorMessage = "Could not create the haali check if  splitter is installed and registered.";
    return false;
  }
  FGraph->AddFilter(Splt.get(), u"LAV source");
  if (DSnd) FGraph->AddFilter(DSnd.get(), u"MPC Audio out");
  if (ieq) FGraph->AddFilter(ieq.get(), u"DSP");
  return true;
}

// The video decoder, from its module loaded once, configured for what the
// renderer can show.
bool TDSPlayer::AddVideoDecoder() {
  DVid = LoadCached(FFiltersPath + kVideoModuleName, CLSID_LAVVideo, FVideoHandle, fVideoLoads);
  if (!DVid) {
    ErrorMessage =
        "Could not create the haali check if Haali splitter is installed and registered.";
    return false;
  }
  if (SUCCEEDED(DVid.As(LAVVCONF))) ConfigureVideoDecoder(*LAVVCONF, NO_Direct3D, NO_NV12);
  FGraph->AddFilter(DVid.get(), u"LAV Video decoder");
  return true;
}

// The decoder and renderer kept across files join the graph.
void TDSPlayer::AddKeptFilters() {
  FGraph->AddFilter(DAud.get(), u"LAV Audio decoder");
  FGraph->AddFilter(FMadVr.get(), u"D2R2 render");
}

// Graph events go to the hidden target.
void TDSPlayer::RouteGraphEvents() {
  if (SUCCEEDED(FGraph.As(MediaEvent)))
    MediaEvent->SetNotifyWindow(FWindowHandle, static_cast<LONG>(WM_GRAPHNOTIFY), 0);
}

// The splitter, configured, opens the file; a file it cannot read fails the
// open with its message.
bool TDSPlayer::LoadSource() {
  if (FAILED(Splt.As(SplitSetting))) return false;
  ConfigureSplitter(*SplitSetting);
  ComPtr<IFileSourceFilter> source;
  if (FAILED(Splt.As(source))) return false;
  AM_MEDIA_TYPE mt{};
  const std::u16string name = ds::ToUtf16(FPlayedFile);
  if (source->Load(name.c_str(), &mt) == S_OK) return true;
  ErrorMessage = "Неизвестный формат файла";
  return false;
}

// Cue: the first picture is shown, then the graph stops.
void TDSPlayer::Cue() {
  if (FAILED(FGraph.As(MediaControl))) throw TOpenAborted{};
  MediaControl->StopWhenReady();
}

// The state after an open, and the window told of a success.
void TDSPlayer::ReportOpened(bool ok) {
  fState = {};
  if (!ok) return;
  fState = {psOpened, psPlayed};
  PostMessage(FScreenHandle, WM_PLAYEROPENED, static_cast<WPARAM>(RealVideoSize.cx),
              static_cast<LPARAM>(RealVideoSize.cy));
  PostState(kStatePlaying);
}

void TDSPlayer::BuildStreamTable() {
  DWORD count = 0;
  StreamSelect->Count(&count);
  StreamsCount = static_cast<int>(std::min<DWORD>(count, kMaxStreams));
  bool audioMarked = false;
  for (TStreamInfo& s : Streams) s = {};
  for (int i = 0; i < StreamsCount; ++i) {
    DWORD flags = 0;
    DWORD group = 0;
    LPWSTR streamName = nullptr;
    const HRESULT hr =
        StreamSelect->Info(i, nullptr, &flags, nullptr, &group, &streamName, nullptr, nullptr);
    TStreamInfo& entry = Streams[static_cast<std::size_t>(i)];
    entry.name = ds::ToUtf8(ds::WideView(streamName));
    CoTaskMemFree(streamName);
    entry.mtype = static_cast<int>(group);
    const bool enabled = SUCCEEDED(hr) && (flags & AMSTREAMSELECTINFO_ENABLED);
    if (group == 0) {
      entry.active = SUCCEEDED(hr);
    } else if (group == 1) {
      entry.active = enabled && !audioMarked;
      audioMarked = audioMarked || entry.active;
    } else {
      entry.active = group == 2 && enabled;
    }
  }
  // A splitter that flags no audio stream plays its first one.
  if (!audioMarked) {
    for (int i = 0; i < StreamsCount; ++i) {
      TStreamInfo& entry = Streams[static_cast<std::size_t>(i)];
      if (entry.mtype == 1) {
        entry.active = true;
        break;
      }
    }
  }
}

void TDSPlayer::ConnectStreams() {
  ConnectDecoderInputs();
  ConnectSubtitles();
  ConnectSound();
  ConnectPicture();
}

// The splitter's video and audio outputs to the decoders; which of them the
// file has decides NOVIDEO and NOAUDIO.
void TDSPlayer::ConnectDecoderInputs() {
  ComPtr<IPin> videoIn = FindPin(DVid.get(), u"In");
  ComPtr<IPin> videoOut = FindPin(Splt.get(), u"Video");
  NOVIDEO = !videoOut;
  if (videoOut && videoIn) FGraph->Connect(videoOut.get(), videoIn.get());
  ComPtr<IPin> audioIn = FindPin(DAud.get(), u"In");
  ComPtr<IPin> audioOut = FindPin(Splt.get(), u"Audio");
  NOAUDIO = !audioOut;
  if (audioOut && audioIn) FGraph->Connect(audioOut.get(), audioIn.get());
}

// A failure only means there are no subtitles.
void TDSPlayer::ConnectSubtitles() {
  ComPtr<IPin> subIn = FindPin(FMadVr.get(), u"SubIn");
  ComPtr<IPin> subOut = FindPin(Splt.get(), u"Subtitle");
  if (subOut && subIn) FGraph->Connect(subOut.get(), subIn.get());
}

// Decoded audio through the effect filter to the audio renderer.
void TDSPlayer::ConnectSound() {
  if (NOAUDIO) return;
  ComPtr<IPin> decoded = FindPin(DAud.get(), u"Out");
  ComPtr<IPin> rendererIn = FindPin(DSnd.get(), u"Audio Input pin (rendered)");
  if (ieq) {
    ComPtr<IPin> effectIn = FindPin(ieq.get(), u"In");
    if (decoded && effectIn) FGraph->Connect(decoded.get(), effectIn.get());
    ComPtr<IPin> effectOut = FindPin(ieq.get(), u"Out");
    if (effectOut && rendererIn) FGraph->Connect(effectOut.get(), rendererIn.get());
  } else if (decoded && rendererIn) {
    FGraph->Connect(decoded.get(), rendererIn.get());
  }
}

// The picture to the renderer, which reports its size; a file without
// video leaves the renderer out (it shows the logo).
void TDSPlayer::ConnectPicture() {
  if (NOVIDEO) {
    RealVideoSize = {1920, 1080};
    FGraph->RemoveFilter(FMadVr.get());
    return;
  }
  if (LAVVCONF) ReconfigureVideoDecoderForConnect(*LAVVCONF);
  ComPtr<IPin> decoded = FindPin(DVid.get(), u"Out");
  ComPtr<IPin> rendererIn = FindPin(FMadVr.get(), u"In");
  if (decoded && rendererIn) FGraph->Connect(decoded.get(), rendererIn.get());
  SIZE size{};
  if (D2R2 && SUCCEEDED(D2R2->GetVideoSize(&size)) && size.cx > 0 && size.cy > 0)
    RealVideoSize = {static_cast<int>(size.cx), static_cast<int>(size.cy)};
  else
    RealVideoSize = {1920, 1080};
}

void TDSPlayer::ReadDuration() {
  if (FAILED(FGraph.As(MediaSeeking))) throw TOpenAborted{};
  LONGLONG duration = 0;
  if (MediaSeeking->IsFormatSupported(&TIME_FORMAT_FRAME) == S_OK) {
    MediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME);
    double rate = 0;
    MediaSeeking->GetRate(&rate);
    FFrameRate = rate;
    FramedTime = true;
    MediaSeeking->GetDuration(&duration);
    Lengths = static_cast<int>(static_cast<std::uint32_t>(duration));
    LenDT = MillisecondsToDateTime(static_cast<std::int64_t>(Lengths * FFrameRate));
  } else {
    FramedTime = false;
    MediaSeeking->GetDuration(&duration);
    Lengths = static_cast<int>(duration / 10000);
    LenDT = MillisecondsToDateTime(Lengths);
  }
}
