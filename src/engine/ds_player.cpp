// TDSPlayer: construction, destruction, the hidden message target and
// closing a file.
#include "engine/ds_player.h"

#include <exception>

#include "directshow/filter_graph.h"
#include "engine/effect_filter.h"
#include "engine/engine_config.h"
#include "engine/lav_configuration.h"
#include "filters/system_filters.h"
#include "platform/fpu_control.h"

namespace {

HRESULT DefaultCreateObject(REFCLSID clsid, REFIID riid, void** ppv) {
  const HRESULT hr = CreateFrameworkObject(clsid, riid, ppv);
  if (hr != REGDB_E_CLASSNOTREG) return hr;
  return CreateSystemFilter(clsid, riid, ppv);
}

}  // namespace

TDSPlayer::TDSPlayer(HWND Screen, HWND TV, std::string FiltersPath, HWND SUBScreen,
                     TDSPlayerDeps deps)
    : fDeps(std::move(deps)) {
  CreateEventTarget();
  fPrepare = false;
  ErrorMessage.clear();
  fSubScreen = SUBScreen;
  FFullScreen = false;
  FScreenHandle = Screen;
  FFiltersPath = std::move(FiltersPath);
  FSpiltHandle = nullptr;
  RealVideoSize = {1920, 1080};
  // A player whose construction fails cannot open anything; the reason is
  // kept in ErrorMessage for the window to show.
  try {
    Construct(TV);
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
  }
}

// The hidden target the graph's events are posted to.
void TDSPlayer::CreateEventTarget() {
  FWindowHandle = CreateMessageWindow([this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return WindowProc(hwnd, msg, wParam, lParam);
  });
}

// The filters kept for every graph: the video renderer, the audio decoder,
// the audio renderer and the effect filter. Stops early, with ErrorMessage
// set, when the audio decoder's module is missing.
void TDSPlayer::Construct(HWND TV) {
  CreateVideoRenderer(TV);
  if (!LoadAudioDecoder()) return;
  CreateAudioRenderer();
  CreateEffectFilter();
  ConfigureAudioDecoder();
}

// The video renderer, and what its presenter can do on this machine.
void TDSPlayer::CreateVideoRenderer(HWND TV) {
  fRenderer = MakeCom<TVideoRenderer>(TV, std::move(fDeps.renderer));
  FMadVr = fRenderer.As<IBaseFilter>();
  HRESULT r = kPresenterSoftware;
  if (SUCCEEDED(FMadVr.As(D2R2))) {
    r = D2R2->SetVideoWindow(TV);
    D2R2->SetSubtitleWindow(fSubScreen);
  }
  NO_NV12 = r == kPresenterNoNV12;
  NO_Direct3D = r == kPresenterSoftware;
}

bool TDSPlayer::LoadAudioDecoder() {
  auto audio = CallIntoModule([&] {
    return LoadFilterFromFile<IBaseFilter>(FFiltersPath + kAudioModuleName, CLSID_LAVAudio);
  });
  if (audio.hr != S_OK || !audio.object) {
    ErrorMessage = std::string("Lumora не может найти файлы, необходимые для работы") + "\r\n" +
                   "Переустановите программу, скачав с официального сайта: " + kProductSiteAddress;
    return false;
  }
  DAud = std::move(audio.object);
  return true;
}

// Without an audio renderer there is no sound and no volume.
void TDSPlayer::CreateAudioRenderer() {
  CreateObject(CLSID_DSoundRender, IBaseFilter::iid, DSnd.PutVoid());
  if (DSnd) DSnd.As(BasicAudio);
}

void TDSPlayer::CreateEffectFilter() {
  DSP = TEffectFilterControl::Create();
  ieq = ComPtr<IBaseFilter>(DSP->Filter());
  DSP->SetupChain(EQ, AMP, COMP);
}

void TDSPlayer::ConfigureAudioDecoder() {
  if (SUCCEEDED(DAud.As(LAVACONF))) CallIntoModule([&] { ::ConfigureAudioDecoder(*LAVACONF); });
}

TDSPlayer::~TDSPlayer() {
  CloseFile();
  DestroyMessageWindow(FWindowHandle);
  FWindowHandle = 0;
  ReleaseGraph();
}

void TDSPlayer::ReleaseGraph() {
  MediaSeeking = nullptr;
  MediaEvent = nullptr;
  MediaControl = nullptr;
  Splt = nullptr;
  DVid = nullptr;
  // The filters kept across files leave the graph now, even if someone else
  // still holds it, so that the next graph can connect them.
  if (FGraph) {
    for (IBaseFilter* kept : {DAud.get(), DSnd.get(), ieq.get(), FMadVr.get()})
      if (kept) FGraph->RemoveFilter(kept);
  }
  CallIntoModule([&] { FGraph = nullptr; });
}

HRESULT TDSPlayer::CreateObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (fDeps.createObject) return fDeps.createObject(clsid, riid, ppv);
  return DefaultCreateObject(clsid, riid, ppv);
}

LRESULT TDSPlayer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GRAPHNOTIFY) {
    Notify();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void TDSPlayer::CloseFile() {
  if (!MediaControl) return;
  CallIntoModule([&] { MediaControl->Stop(); });
  fState = {};
  MediaControl = nullptr;
}

void TDSPlayer::Kill() {
  if (D2R2) D2R2->Kill();
}

void TDSPlayer::PostState(WPARAM code) { PostMessage(FScreenHandle, WM_PLAYERSTATE, code, 0); }
