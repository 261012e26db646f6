#pragma once
// When the desktop is asked to keep the screen on and not to suspend: while
// a file with a picture plays. A paused or stopped player, or one that plays
// sound only, lets the screen saver and suspend do their work.

// `played`: playback was started and has not stopped or run to its end;
// `paused`: the graph is paused; `hasVideo`: the open file shows a picture.
bool ShouldStayAwake(bool played, bool paused, bool hasVideo);
