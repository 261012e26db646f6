/*
 * Holds the per-sample state behind IMediaSample2 (buffer and size, valid length, flag bits,
 * stream and media times, stream id, optional media type and generation) and serves it both
 * through single getters and setters and through the bulk AM_SAMPLE2_PROPERTIES record.
 * QueryInterface adds its reference through the virtual AddRef, which TBCMediaSample overrides.
 * ClearProperties resets everything but the buffer and size between uses.
 */
#include "directshow/sample_properties.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

TBCSampleProperties::TBCSampleProperties(BYTE* buffer, LONG size)
    : fBuffer(buffer), fSize(size), fActual(size) {}

TBCSampleProperties::~TBCSampleProperties() = default;

HRESULT TBCSampleProperties::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown and both sample IIDs give the same IMediaSample2 pointer.
  if (riid == IID_IUnknown || riid == IMediaSample::iid || riid == IMediaSample2::iid) {
    *ppv = static_cast<IMediaSample2*>(this);
  } else if (riid == IStreamGeneration::iid) {
    *ppv = static_cast<IStreamGeneration*>(this);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IMediaSample2*>(this)->AddRef();
  return S_OK;
}

void TBCSampleProperties::ClearProperties(ULONGLONG generation) {
  fFlags = 0;
  fTypeSpecificFlags = 0;
  fStreamId = AM_STREAM_MEDIA;
  // The valid length returns to the full buffer size.
  fActual = fSize;
  fStart = fStop = 0;
  fMediaTimeValid = false;
  fMediaStart = fMediaStop = 0;
  fMediaType.reset();
  fGeneration = generation;
}

HRESULT TBCSampleProperties::GetPointer(BYTE** ppBuffer) {
  if (!ppBuffer) return E_POINTER;
  *ppBuffer = fBuffer;
  return S_OK;
}

LONG TBCSampleProperties::GetSize() { return fSize; }

HRESULT TBCSampleProperties::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  // The flag is checked before the pointers, so an unset time reports VFW_E_SAMPLE_TIME_NOT_SET
  // even when the pointers are null.
  if (!(fFlags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd) return E_POINTER;
  *pTimeStart = fStart;
  if (!(fFlags & AM_SAMPLE_STOPVALID)) {
    *pTimeEnd = fStart + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *pTimeEnd = fStop;
  return S_OK;
}

HRESULT TBCSampleProperties::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  if (!pTimeStart) {
    // The stored times are kept but ignored once both flags are cleared.
    fFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    return S_OK;
  }
  fStart = *pTimeStart;
  fFlags |= AM_SAMPLE_TIMEVALID;
  if (pTimeEnd) {
    fStop = *pTimeEnd;
    fFlags |= AM_SAMPLE_STOPVALID;
  } else {
    fFlags &= ~AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

HRESULT TBCSampleProperties::IsSyncPoint() {
  return (fFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

HRESULT TBCSampleProperties::SetSyncPoint(BOOL bIsSyncPoint) {
  if (bIsSyncPoint)
    fFlags |= AM_SAMPLE_SPLICEPOINT;
  else
    fFlags &= ~AM_SAMPLE_SPLICEPOINT;
  return S_OK;
}

HRESULT TBCSampleProperties::IsPreroll() { return (fFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE; }

HRESULT TBCSampleProperties::SetPreroll(BOOL bIsPreroll) {
  if (bIsPreroll)
    fFlags |= AM_SAMPLE_PREROLL;
  else
    fFlags &= ~AM_SAMPLE_PREROLL;
  return S_OK;
}

LONG TBCSampleProperties::GetActualDataLength() { return fActual; }

HRESULT TBCSampleProperties::SetActualDataLength(LONG length) {
  // The range is inclusive: with a size of 4096, 4096 is accepted and 4097 rejected.
  if (length < 0 || length > fSize) return VFW_E_BUFFER_OVERFLOW;
  fActual = length;
  return S_OK;
}

HRESULT TBCSampleProperties::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
  if (!ppMediaType) return E_POINTER;
  *ppMediaType = nullptr;
  if (!fMediaType) return S_FALSE;
  *ppMediaType = CreateMediaType(fMediaType.get());
  return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT TBCSampleProperties::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
  if (!pMediaType) {
    fMediaType.reset();
    fFlags &= ~AM_SAMPLE_TYPECHANGED;
    return S_OK;
  }
  auto mt = std::make_unique<TBCMediaType>();
  // If the copy fails, the previous type and flag stay as they were.
  if (FAILED(mt->Set(*pMediaType))) return E_OUTOFMEMORY;
  fMediaType = std::move(mt);
  fFlags |= AM_SAMPLE_TYPECHANGED;
  return S_OK;
}

HRESULT TBCSampleProperties::IsDiscontinuity() {
  return (fFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

HRESULT TBCSampleProperties::SetDiscontinuity(BOOL bDiscontinuity) {
  if (bDiscontinuity)
    fFlags |= AM_SAMPLE_DATADISCONTINUITY;
  else
    fFlags &= ~AM_SAMPLE_DATADISCONTINUITY;
  return S_OK;
}

HRESULT TBCSampleProperties::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!fMediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd) return E_POINTER;
  *pTimeStart = fMediaStart;
  *pTimeEnd = fMediaStop;
  return S_OK;
}

HRESULT TBCSampleProperties::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!pTimeStart) {
    fMediaTimeValid = false;
    return S_OK;
  }
  if (!pTimeEnd) return E_POINTER;
  fMediaStart = *pTimeStart;
  fMediaStop = *pTimeEnd;
  fMediaTimeValid = true;
  return S_OK;
}

HRESULT TBCSampleProperties::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
  // A zero-byte record is success that writes nothing.
  if (cbProperties == 0) return S_OK;
  if (!pbProperties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES p{};
  // cbData records how many bytes were copied; a smaller caller record gets only the leading
  // fields.
  p.cbData = std::min<DWORD>(cbProperties, sizeof(p));
  p.dwTypeSpecificFlags = fTypeSpecificFlags;
  p.dwSampleFlags = fFlags;
  p.lActual = fActual;
  p.tStart = fStart;
  p.tStop = fStop;
  p.dwStreamId = fStreamId;
  // Both pointers point into the sample's own storage and stay valid only while it keeps that type
  // and buffer.
  p.pMediaType = fMediaType.get();
  p.pbBuffer = fBuffer;
  p.cbBuffer = fSize;
  std::memcpy(pbProperties, &p, p.cbData);
  return S_OK;
}

HRESULT TBCSampleProperties::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
  if (cbProperties == 0) return S_OK;
  if (!pbProperties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES p{};
  std::memcpy(&p, pbProperties, std::min<DWORD>(cbProperties, sizeof(p)));
  // Only the fields the caller's record covers are taken.
  const auto covers = [&](std::size_t end) { return cbProperties >= end; };
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags) + sizeof(DWORD)))
    fTypeSpecificFlags = p.dwTypeSpecificFlags;
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD)))
    fFlags = p.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED;
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG))) {
    // Fields taken before this check stay changed when the length is out of range.
    if (p.lActual < 0 || p.lActual > fSize) return VFW_E_BUFFER_OVERFLOW;
    fActual = p.lActual;
  }
  // Start and stop are taken only together, once the record reaches the end of tStop.
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME))) {
    fStart = p.tStart;
    fStop = p.tStop;
  }
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD))) fStreamId = p.dwStreamId;
  if (covers(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType) + sizeof(AM_MEDIA_TYPE*))) {
    // A null pMediaType in a record that covers it clears the type.
    if (FAILED(SetMediaType(p.pMediaType))) return E_OUTOFMEMORY;
  }
  return S_OK;
}
