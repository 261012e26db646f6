#pragma once
// Walking a graph through pins: the helpers the graph manager and its
// seeking use.

#include <vector>

#include "directshow/filter_interfaces.h"
#include "platform/com/com_ptr.h"

namespace ds {

// The filter's pins in its enumeration order.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter);
// Only the pins of one direction.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction);
PIN_DIRECTION DirectionOf(IPin* pin);
// The connected pin; null when unconnected.
ComPtr<IPin> PeerOf(IPin* pin);
// The filter that owns the pin; null when it has none.
ComPtr<IBaseFilter> FilterOf(IPin* pin);

}  // namespace ds
