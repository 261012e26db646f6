#pragma once
// TBCSampleProperties: every property of a media sample (times, media
// times, flags, media type, stream id, actual length, generation) over a
// buffer its subclass owns. The framework's allocator samples and the
// splitter's packet samples differ only in where the buffer comes from and
// what their last Release does; both are filled by one thread at a time, so
// the properties are unlocked.
//
// A subclass implements AddRef and Release; QueryInterface answers
// IUnknown, IMediaSample, IMediaSample2 and IStreamGeneration.

#include <memory>

#include "directshow/filter_interfaces.h"

class TBCSampleProperties : public IMediaSample2, public IStreamGeneration {
 public:
  TBCSampleProperties(const TBCSampleProperties&) = delete;
  TBCSampleProperties& operator=(const TBCSampleProperties&) = delete;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IMediaSample
  HRESULT GetPointer(BYTE** ppBuffer) override;
  LONG GetSize() override;
  HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT IsSyncPoint() override;
  HRESULT SetSyncPoint(BOOL bIsSyncPoint) override;
  HRESULT IsPreroll() override;
  HRESULT SetPreroll(BOOL bIsPreroll) override;
  LONG GetActualDataLength() override;
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
  HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
  HRESULT IsDiscontinuity() override;
  HRESULT SetDiscontinuity(BOOL bDiscontinuity) override;
  HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
  HRESULT SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

  // IMediaSample2
  HRESULT GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
  HRESULT SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

  // IStreamGeneration
  ULONGLONG GetGeneration() override { return fGeneration; }
  void SetGeneration(ULONGLONG generation) override { fGeneration = generation; }

 protected:
  // The whole buffer is the actual data at first.
  TBCSampleProperties(BYTE* buffer, LONG size);
  virtual ~TBCSampleProperties();

  // Clears every property (the actual length becomes the size again).
  void ClearProperties(ULONGLONG generation);

 private:
  BYTE* const fBuffer;
  const LONG fSize;
  DWORD fFlags = 0;  // AM_SAMPLE_*
  DWORD fTypeSpecificFlags = 0;
  DWORD fStreamId = AM_STREAM_MEDIA;
  LONG fActual = 0;
  REFERENCE_TIME fStart = 0;
  REFERENCE_TIME fStop = 0;
  bool fMediaTimeValid = false;
  LONGLONG fMediaStart = 0;
  LONGLONG fMediaStop = 0;
  std::unique_ptr<TBCMediaType> fMediaType;
  ULONGLONG fGeneration = 0;
};
