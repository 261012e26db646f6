#pragma once
// TBCMediaSample: a buffer of a TBCMemAllocator with its properties
// (TBCSampleProperties).
//
// Reference counting is its own: when the last reference goes the sample
// returns to its allocator's free list (it is never deleted by Release).

#include <atomic>

#include "directshow/sample_properties.h"

class TBCMemAllocator;

class TBCMediaSample final : public TBCSampleProperties {
 public:
  TBCMediaSample(TBCMemAllocator* allocator, BYTE* buffer, LONG size);
  ~TBCMediaSample() override;

  // IUnknown
  ULONG AddRef() override;
  ULONG Release() override;

  // For the allocator: clears every property and takes the first reference.
  void PrepareForUse(ULONGLONG generation);

 private:
  TBCMemAllocator* const fAllocator;
  std::atomic<ULONG> fRefs{0};
};
