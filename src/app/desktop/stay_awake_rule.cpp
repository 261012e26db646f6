/*
 * True only while started, unpaused playback shows a picture.
 */
#include "app/desktop/stay_awake_rule.h"

bool ShouldStayAwake(bool played, bool paused, bool hasVideo) {
  return played && !paused && hasVideo;
}
