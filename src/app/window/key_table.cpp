/*
 * Maps a key or a wheel step, together with a snapshot of the player's state, to a single
 * TMainAction. Nothing here touches the player. The default action, TMainCommand::None, means the
 * event is ignored.
 */
#include "app/window/key_table.h"

namespace {

constexpr int kStepPaused = 50;      // ms, frame stepping while paused
constexpr int kStepPlaying = 1000;   // ms
constexpr int kRestartAfter = 1000;  // ms: Down restarts the file after this
constexpr int kVolumeStep = 5;

// The callers widen to 64 bits first, so position plus or minus a step cannot overflow before this
// clamp.
TMainAction Seek(std::int64_t target) {
  // Positions stay in the player's integer range; the player clamps below 0.
  if (target > INT32_MAX) target = INT32_MAX;
  if (target < INT32_MIN) target = INT32_MIN;
  return {TMainCommand::Seek, static_cast<int>(target)};
}

}  // namespace

TMainAction MainWindowKey(TMainKey key, const TKeyContext& ctx) {
  // Arrow seeks move 50 ms while paused and a second otherwise; e.g. paused at 800, Left gives
  // Seek(750).
  const int step = ctx.paused ? kStepPaused : kStepPlaying;
  switch (key) {
    case TMainKey::Space:
      return ctx.hasPlayedFile ? TMainAction{TMainCommand::PlayPause} : TMainAction{};
    case TMainKey::Enter:
      return {TMainCommand::ToggleFullScreen};
    case TMainKey::Escape:
      return ctx.fullScreen ? TMainAction{TMainCommand::LeaveFullScreen}
                            : TMainAction{TMainCommand::Quit};
    case TMainKey::Right:
      return ctx.played ? Seek(std::int64_t{ctx.position} + step) : TMainAction{};
    case TMainKey::Left:
      return ctx.played ? Seek(std::int64_t{ctx.position} - step) : TMainAction{};
    case TMainKey::Up:
      return {TMainCommand::Next};
    case TMainKey::Down:
      // At 1500 ms Down seeks to 0; at exactly 1000 it still goes to the previous file.
      return ctx.position > kRestartAfter ? Seek(0) : TMainAction{TMainCommand::Prev};
    case TMainKey::NumPlus:
      // The volume is not limited here; SetVolume carries it as computed.
      return {TMainCommand::SetVolume, ctx.volume + kVolumeStep};
    case TMainKey::NumMinus:
      return {TMainCommand::SetVolume, ctx.volume - kVolumeStep};
    case TMainKey::P:
      return {TMainCommand::TogglePlaylist};
    case TMainKey::Other:
      break;
  }
  return {};
}

TMainAction MainWindowWheel(bool up, bool overVideoOrPanel, int volume) {
  // Wheel steps anywhere else in the window give no action.
  if (!overVideoOrPanel) return {};
  return {TMainCommand::SetVolume, volume + (up ? kVolumeStep : -kVolumeStep)};
}
