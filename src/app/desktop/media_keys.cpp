#include "app/desktop/media_keys.h"

#include <array>

namespace {

// From the X11 keysym table (XF86keysym.h). Play and Pause keys both toggle:
// keyboards that have only one of them mean play/pause with it.
constexpr std::array<TMediaKeySym, 7> kKeySyms{{
    {0x1008FF12, TMediaKey::Mute},        // XF86AudioMute
    {0x1008FF13, TMediaKey::VolumeUp},    // XF86AudioRaiseVolume
    {0x1008FF11, TMediaKey::VolumeDown},  // XF86AudioLowerVolume
    {0x1008FF17, TMediaKey::Next},        // XF86AudioNext
    {0x1008FF16, TMediaKey::Previous},    // XF86AudioPrev
    {0x1008FF14, TMediaKey::PlayPause},   // XF86AudioPlay
    {0x1008FF31, TMediaKey::PlayPause},   // XF86AudioPause
}};

}  // namespace

std::span<const TMediaKeySym> MediaKeySyms() { return kKeySyms; }

TMediaKey MediaKeyForKeySym(std::uint32_t keysym) {
  for (const TMediaKeySym& k : kKeySyms)
    if (k.keysym == keysym) return k.key;
  return TMediaKey::None;
}
