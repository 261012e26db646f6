#pragma once
// TPacketSample: a media sample that carries one demuxed packet without a
// copy. The splitter delivers its packets this way (a compressed packet has
// no size bound an allocator could be set up for); the sample owns the
// packet and frees it with its last reference. Its properties are the
// framework's (TBCSampleProperties).

#include <atomic>

#include "directshow/sample_properties.h"
#include "filters/ffmpeg/module/ff_common.h"

class TPacketSample final : public TBCSampleProperties {
 public:
  explicit TPacketSample(ff::PacketPtr packet);
  ~TPacketSample() override;

  // IUnknown
  ULONG AddRef() override;
  ULONG Release() override;

 private:
  const ff::PacketPtr fPacket;
  std::atomic<ULONG> fRefs{0};
};
