#pragma once
// The six media keys the player answers wherever they come from (a grabbed
// keyboard key, a desktop media control), as the hot key ids the main
// window's WM_HOTKEY handler acts on.

#include <cstdint>
#include <span>
#include <string_view>

enum class TMediaKey : int {
  None = 0,
  Mute = 1,        // as the volume button: mute on or off
  VolumeUp = 2,    // volume + 5
  VolumeDown = 3,  // volume - 5
  Next = 4,        // the playlist's next item
  Previous = 5,    // the playlist's previous item
  PlayPause = 6,   // the player's play/pause
};

// The hot key id (WM_HOTKEY's wParam) of a key; 0 for None.
constexpr int HotKeyId(TMediaKey key) { return static_cast<int>(key); }

// An X11 key symbol and the key it stands for.
struct TMediaKeySym {
  std::uint32_t keysym;
  TMediaKey key;
};

// The XF86 audio key symbols grabbed on X11 displays, each once.
std::span<const TMediaKeySym> MediaKeySyms();

// The key of an X11 key symbol; None for any other symbol.
TMediaKey MediaKeyForKeySym(std::uint32_t keysym);

// The message the keys reach the main window with (its Windows number); the
// key's hot key id is the wParam.
inline constexpr unsigned kHotKeyMessage = 0x0312;
