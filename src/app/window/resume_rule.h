#pragma once
// When a video starts again where it was closed, and when its place is kept.

#include <cstdint>

// A resume point taken for a file of `duration` is used when it lies inside
// the file and before 92 % of it; a later point is discarded.
bool ShouldResumeAt(std::int64_t point, std::int64_t duration);

// Closing the window keeps the place of a video that is being played and
// has a duration; audio-only files never get one.
bool ShouldStoreResumePoint(bool played, bool hasVideo, std::int64_t duration);
