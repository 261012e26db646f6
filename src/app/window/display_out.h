#pragma once
// Where the main window shows the picture: in the window, fullscreen, or on
// a second monitor or TV. doMusic is part of the type and never used.

enum TDisplayOut { doNormal, doFullScreen, doTV, doMusic };
