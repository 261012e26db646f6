/*
 * Lists a filter's pins as owning pointers, optionally keeping one direction, and follows a pin to
 * its peer or owning filter; failures give an empty vector or null instead of an error code.
 */
#include "directshow/graph_pins.h"

namespace ds {

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> e;
  if (FAILED(filter->EnumPins(e.Put())) || !e) return pins;
  for (;;) {
    IPin* pin = nullptr;
    ULONG fetched = 0;
    // Any result other than S_OK ends the walk, so an error partway returns the pins gathered so
    // far.
    if (e->Next(1, &pin, &fetched) != S_OK || fetched != 1) break;
    pins.push_back(ComPtr<IPin>::Adopt(pin));
  }
  return pins;
}

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> pins = PinsOf(filter);
  std::erase_if(pins, [&](const ComPtr<IPin>& p) { return DirectionOf(p.get()) != direction; });
  return pins;
}

PIN_DIRECTION DirectionOf(IPin* pin) {
  PIN_DIRECTION dir = PINDIR_INPUT;
  // If the query fails, the pin counts as an input.
  pin->QueryDirection(&dir);
  return dir;
}

ComPtr<IPin> PeerOf(IPin* pin) {
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.Put()))) return nullptr;
  return peer;
}

ComPtr<IBaseFilter> FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter) return nullptr;
  return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

}  // namespace ds
