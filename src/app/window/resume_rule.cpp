#include "app/window/resume_rule.h"

// E.g. duration 1000: point 919 resumes, 920 does not, and 0 never does.
bool ShouldResumeAt(std::int64_t point, std::int64_t duration) {
  return duration > 0 && point > 0 &&
         static_cast<double>(point) / static_cast<double>(duration) < 0.92;
}

bool ShouldStoreResumePoint(bool played, bool hasVideo, std::int64_t duration) {
  return played && hasVideo && duration > 0;
}
