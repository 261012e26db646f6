/*
 * Turns the HRESULT of a graph error event into a sentence: the two network-stream codes get their
 * own explanation, and any other code gets a general sentence with eight hexadecimal digits, such
 * as 0x80004005 for E_FAIL.
 */
#include "engine/playback_error.h"

#include <cstdint>
#include <cstdio>

std::string PlaybackErrorText(HRESULT hr) {
  if (hr == VFW_E_TIMEOUT)
    return "The stream stopped delivering data for longer than the network time-out; "
           "playback ended with what had arrived.";
  if (hr == VFW_E_FILE_TOO_SHORT)
    return "The stream ended before the end of the file (the connection was lost); "
           "playback ended with what had arrived.";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
  return std::string("Playback stopped because of an error (") + code + ").";
}
