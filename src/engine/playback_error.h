#pragma once
// Readable reasons for the HRESULTs the graph's error events carry, for the
// player's LastError and the main window's notification.

#include <string>

#include "platform/com/hresult.h"

// "The stream stopped delivering data ..." for VFW_E_TIMEOUT, and so on; an
// unknown code gives a general sentence with the code in hexadecimal.
std::string PlaybackErrorText(HRESULT hr);
