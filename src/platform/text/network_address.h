#pragma once
// Names that the player opens over the network: those that start with the
// scheme of a network protocol ("http://...", "rtsp://...").

#include <string_view>

// Whether `scheme` (without "://", any case) names a network protocol.
bool IsNetworkScheme(std::string_view scheme);

// Whether `name` starts with a network scheme followed by "://".
bool IsNetworkAddress(std::string_view name);
