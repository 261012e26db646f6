/*
 * Exposes a demuxed packet's bytes as a sample without copying; the count starts at zero, and the
 * last Release deletes the sample and its packet.
 */
#include "filters/splitter/module/packet_sample.h"

TPacketSample::TPacketSample(ff::PacketPtr packet)
    : TBCSampleProperties(packet ? packet->data : nullptr, packet ? packet->size : 0),
      fPacket(std::move(packet)) {}

TPacketSample::~TPacketSample() = default;

ULONG TPacketSample::AddRef() { return fRefs.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG TPacketSample::Release() {
  const ULONG n = fRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete this;
  return n;
}
