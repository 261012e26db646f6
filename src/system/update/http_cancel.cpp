/*
 * One mutex guards both the cancel flag and the attached curl multi handle, so Cancel can mark the
 * transfer and wake it from curl_multi_poll in one step.
 */
#include "system/update/http_cancel.h"

#include <curl/curl.h>

void THttpCancel::Cancel() {
  const std::lock_guard<std::mutex> lock(fLock);
  fCancelled = true;
  if (fMulti) curl_multi_wakeup(static_cast<CURLM*>(fMulti));
}

bool THttpCancel::Cancelled() const {
  const std::lock_guard<std::mutex> lock(fLock);
  return fCancelled;
}

bool THttpCancel::Attach(void* multi) {
  const std::lock_guard<std::mutex> lock(fLock);
  if (fCancelled) return false;
  fMulti = multi;
  return true;
}

void THttpCancel::Detach() {
  const std::lock_guard<std::mutex> lock(fLock);
  fMulti = nullptr;
}
