#pragma once
// The window messages and constants of the single-instance hand-over.

#include <cstddef>
#include <cstdint>

#include "platform/messages/message_layer.h"

// A system command for a window; wParam names the command.
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
// WM_SYSCOMMAND's wParam: restore the window (from minimised) and activate it.
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_COPYDATA's dwData for a forwarded command line.
inline constexpr std::uintptr_t CommandLineTag = 67542;  // 0x107D6

// The largest cbData a running instance accepts (bytes, terminator included).
inline constexpr std::uint32_t kMaxForwardedBytes = 1u << 20;
