/*
 * Runs the sample's own atomic reference count: the release that brings it to zero hands the
 * sample back to its allocator instead of freeing it, and PrepareForUse resets properties and
 * restores one reference.
 */
#include "directshow/media_sample.h"

#include "directshow/mem_allocator.h"

TBCMediaSample::TBCMediaSample(TBCMemAllocator* allocator, BYTE* buffer, LONG size)
    : TBCSampleProperties(buffer, size), fAllocator(allocator) {}

TBCMediaSample::~TBCMediaSample() = default;

ULONG TBCMediaSample::AddRef() { return fRefs.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG TBCMediaSample::Release() {
  const ULONG n = fRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) fAllocator->ReleaseBuffer(this);
  return n;
}

void TBCMediaSample::PrepareForUse(ULONGLONG generation) {
  ClearProperties(generation);
  fRefs.store(1, std::memory_order_relaxed);
}
