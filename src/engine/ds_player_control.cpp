// TDSPlayer: transport, position, volume, streams, graph events, picture and
// audio effect settings.
#include <cmath>

#include "dsp/eq_bands.h"
#include "engine/ds_player.h"
#include "engine/playback_error.h"
#include "platform/fpu_control.h"

// fPrepare is true only while OpenFile builds the graph, so transport calls made during an open
// are ignored.
void TDSPlayer::Play() {
  if (fPrepare) return;
  MaskFPUExceptions();
  if (!MediaControl) return;
  CallIntoModule([&] { MediaControl->Run(); });
  // psPlayed is set and psPaused cleared after Run whatever Run returned, and kStatePlaying (2) is
  // posted in every case.
  fState.Include(psPlayed);
  fState.Exclude(psPaused);
  PostState(kStatePlaying);
}

void TDSPlayer::Pause() {
  if (fPrepare) return;
  if (!MediaControl) return;
  // Pause sets psPaused before calling into the graph, the reverse of the order Play uses.
  fState.Include(psPaused);
  CallIntoModule([&] { MediaControl->Pause(); });
  PostState(kStatePaused);
}

void TDSPlayer::PlayPause() {
  // Only psPaused decides here, so any state without it, including {psOpened} after Stop and
  // {psOpened, psPlayed} after an open, goes to Pause.
  if (fState.Has(psPaused))
    Play();
  else
    Pause();
}

void TDSPlayer::Stop() {
  if (MediaControl) {
    // The graph is paused and sought back before it stops; SetPosition(1) seeks to frame 1 with
    // frame time, otherwise to 10000 units (1 ms), and posts kStatePositionSet ahead of
    // kStateStopped.
    CallIntoModule([&] { MediaControl->Pause(); });
    SetPosition(1);
    CallIntoModule([&] { MediaControl->Stop(); });
    // Assignment replaces the whole set, dropping psPlayed and psPaused.
    fState = {psOpened};
    PostState(kStateStopped);
  }
  // The logo is set even when there is no graph to stop.
  if (D2R2) D2R2->SetLogo();
}

int TDSPlayer::GetPosition() {
  if (!MediaSeeking) return 0;
  LONGLONG current = 0;
  MediaSeeking->GetCurrentPosition(&current);
  // With FramedTime the position is a frame number, cut to its low 32 bits; otherwise 100-ns units
  // divided by 10000 give milliseconds, so 25,000,000 gives 2500.
  if (FramedTime) return static_cast<int>(static_cast<std::uint32_t>(current));
  return static_cast<int>(current / 10000);
}

void TDSPlayer::SetPosition(int value) {
  if (value < 0) value = 0;
  // A value above Lengths becomes Lengths - 1, so with Lengths 5000 a request for 6000 seeks to
  // 4999 while 5000 itself passes unchanged.
  if (value > Lengths) value = Lengths - 1;
  // Frames pass as they are; milliseconds are scaled to 100-ns units, so 2500 becomes 25,000,000.
  LONGLONG target = FramedTime ? value : static_cast<LONGLONG>(value) * 10000;
  if (MediaSeeking) {
    LONGLONG stop = 0;
    CallIntoModule([&] {
      // The seek snaps to a key frame, and NoPositioning leaves the stop position untouched.
      MediaSeeking->SetPositions(&target,
                                 AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                 AM_SEEKING_NoPositioning);
    });
  }
  // The streams start again from the new position: a new failure is news.
  fErrorReported = false;
  // The notification is posted even without a seeking interface.
  PostState(kStatePositionSet);
}

TDateTime TDSPlayer::PosToTime(std::uint64_t pos) const {
  std::int64_t ms = static_cast<std::int64_t>(pos);
  // With FramedTime, pos is multiplied by FFrameRate and rounded to the nearest millisecond;
  // otherwise it is taken as milliseconds already.
  if (FramedTime) ms = std::llround(static_cast<double>(pos) * FFrameRate);
  return MillisecondsToDateTime(ms);
}

TDateTime TDSPlayer::GetPosTime() {
  const int pos = GetPosition();
  // A negative position counts as 0.
  return PosToTime(static_cast<std::uint64_t>(pos < 0 ? 0 : pos));
}

void TDSPlayer::SetVolume(int value) {
  if (!BasicAudio) return;
  // Values are clamped to 1..100, so SetMute's 0 becomes 1; an unchanged value returns before the
  // window is told.
  if (value < 1) value = 1;
  if (value > 100) value = 100;
  if (value == fVolume) return;
  fVolume = value;
  PostMessage(FScreenHandle, WM_PLAYERVOLUME, static_cast<WPARAM>(value), 0);
  // Hundredths of a decibel; nearbyint rounds half to even.
  const LONG attenuation =
      value == 1 ? -10000 : static_cast<LONG>(std::nearbyint(5000.0 * std::log10(value / 100.0)));
  // Volume 50 gives nearbyint(5000*log10(0.5)) = -1505, 10 gives -5000 and 100 gives 0; 1 is
  // pinned at -10000, the lowest level put_Volume takes.
  BasicAudio->put_Volume(attenuation);
}

void TDSPlayer::SetMute(bool value) {
  if (value) {
    // A nonzero fMute holds the volume to restore and means muted, so a second mute is ignored.
    if (fMute > 0) return;
    fMute = fVolume;
    // The 0 is clamped to 1, which leaves fVolume at 1 and the audio at -10000.
    SetVolume(0);
    if (OnMute) OnMute(true);
  } else {
    if (fMute == 0) return;
    // The saved volume is restored before fMute is cleared, and OnMute is called after the change.
    SetVolume(fMute);
    fMute = 0;
    if (OnMute) OnMute(false);
  }
}

void TDSPlayer::SelectStream(int strm) {
  // StreamSwitching is true only for the duration of the Enable call, and it is raised even when
  // there is no StreamSelect.
  StreamSwitching = true;
  if (StreamSelect)
    CallIntoModule([&] { StreamSelect->Enable(strm, AMSTREAMSELECTENABLE_ENABLE); });
  StreamSwitching = false;
}

void TDSPlayer::Notify() {
  if (!MediaEvent) return;
  // GetEvent with a 0 ms time-out fails once the queue is empty, which ends the loop, so one call
  // handles every queued event.
  for (;;) {
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    if (FAILED(MediaEvent->GetEvent(&code, &param1, &param2, 0))) break;
    MediaEvent->FreeEventParams(code, param1, param2);
    if (code == EC_COMPLETE) {
      // End of stream leaves only psOpened.
      fState = {psOpened};
      PostState(kStateEndOfStream);
    } else if (code == EC_ERRORABORT || code == EC_ERRORABORTEX ||
               code == EC_STREAM_ERROR_STOPPED) {
      // For each of the three abort codes, param1 is passed on as the HRESULT.
      ReportPlaybackError(static_cast<HRESULT>(param1));
    }
  }
}

void TDSPlayer::ReportPlaybackError(HRESULT hr) {
  // Only the first error after an open or a seek is reported, because OpenFile and SetPosition
  // both clear fErrorReported.
  if (fErrorReported) return;
  fErrorReported = true;
  // A success code in an error event becomes E_FAIL, so LastErrorCode always holds a failure.
  LastErrorCode = SUCCEEDED(hr) ? E_FAIL : hr;
  LastError = PlaybackErrorText(LastErrorCode);
  PostMessage(FScreenHandle, WM_PLAYERERROR,
              static_cast<WPARAM>(static_cast<std::uint32_t>(LastErrorCode)), 0);
}

void TDSPlayer::SetFill(TDisplayMode mode) {
  fFill = mode;
  if (D2R2) D2R2->SetDisplayMode(mode);
}

double TDSPlayer::GetAspectRatio() {
  double ar = 0;
  if (D2R2) D2R2->GetAspectRatio(&ar);
  return ar;
}

void TDSPlayer::SetRenderWindow(HWND owner, const RECT&) {
  // Playback is paused and resumed around the window change only when playing and not paused; the
  // RECT is not used.
  const bool playing = fState.Has(psPlayed) && !fState.Has(psPaused);
  if (playing) Pause();
  if (D2R2) D2R2->SetVideoWindow(owner);
  if (playing) Play();
}

// ---- picture ----

void TDSPlayer::SetPictureConstant(int index, float value) {
  if (D2R2) D2R2->SetPSConstant(index, value);
}

void TDSPlayer::SetBrightness(int value) {
  fBrightness = value;
  if (OnBrightnessChange) OnBrightnessChange(value);
  // The slider value is divided by 100, so 50 sets constant 3 to 0.5.
  SetPictureConstant(3, static_cast<float>(value / 100.0));
}

void TDSPlayer::SetContrast(int value) {
  fContrast = value;
  if (OnContrastChange) OnContrastChange(value);
  SetPictureConstant(4, static_cast<float>(value / 100.0));
}

void TDSPlayer::SetSaturation(int value) {
  fSaturation = value;
  if (OnSaturationChange) OnSaturationChange(value);
  // Saturation is shifted by 100, so -100 gives 0, 0 gives 1.0 and 100 gives 2.0.
  SetPictureConstant(6, static_cast<float>((value + 100) / 100.0));
}

void TDSPlayer::SetVibrance(int value) {
  fVibrance = value;
  if (OnVibranceChange) OnVibranceChange(value);
  SetPictureConstant(7, static_cast<float>(value / 100.0));
}

void TDSPlayer::SetSharpness(int value) {
  fSharpness = value;
  if (OnSharpnessChange) OnSharpnessChange(value);
  SetPictureConstant(8, static_cast<float>(value / 100.0));
}

// ---- audio effects ----

bool TDSPlayer::GetEQEnable() {
  BOOL enabled = BOOL_FALSE;
  if (EQ) EQ->get_Enabled(&enabled);
  // Without an equalizer the result is false.
  return FromBOOL(enabled);
}

void TDSPlayer::SetEQEnable(bool value) {
  if (EQ) EQ->set_Enabled(ToBOOL(value));
}

int TDSPlayer::getEQBand(std::uint16_t Index) {
  if (!EQ) return 0;
  // Without an equalizer every band reads 0.
  return GetUserEQBand(*EQ, Index);
}

void TDSPlayer::SetEQBand(std::uint16_t Index, int Value) {
  if (EQ) SetUserEQBand(*EQ, Index, Value);
}

bool TDSPlayer::GetAMPEnable() {
  BOOL enabled = BOOL_FALSE;
  if (AMP) AMP->get_Enabled(&enabled);
  return FromBOOL(enabled);
}

void TDSPlayer::SetAMPEnable(bool value) {
  // One switch turns both the amplifier and the compressor on or off.
  if (AMP) AMP->set_Enabled(ToBOOL(value));
  if (COMP) COMP->set_Enabled(ToBOOL(value));
}

std::uint32_t TDSPlayer::GetAMPAttack() {
  DWORD v = 0;
  if (AMP) AMP->get_AttackTime(&v);
  // Without an amplifier the getters return 0.
  return v;
}

void TDSPlayer::SetAMPAttack(std::uint32_t value) {
  if (AMP) AMP->set_AttackTime(value);
}

std::uint32_t TDSPlayer::GetAMPRelease() {
  DWORD v = 0;
  if (AMP) AMP->get_ReleaseTime(&v);
  return v;
}

void TDSPlayer::SetAMPRelease(std::uint32_t value) {
  if (AMP) AMP->set_ReleaseTime(value);
}

std::uint32_t TDSPlayer::GetAMPMAX() {
  DWORD v = 0;
  if (AMP) AMP->get_MaxAmplification(&v);
  return v;
}

void TDSPlayer::SetAMPMAX(std::uint32_t value) {
  if (AMP) AMP->set_MaxAmplification(value);
}
