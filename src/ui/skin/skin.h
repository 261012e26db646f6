#pragma once
// The player's skin: a dark look, and the button images selected by their
// element names ("play", "pause", "shuffleOn" ...). Each image is one of our
// SVG drawings, painted in the skin's colours; the "...On" names show the
// drawing of their base name in the accent colour.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace skin {

inline const QColor kWindow{0x1b, 0x1d, 0x23};
inline const QColor kPanel{0x23, 0x26, 0x2e};
inline const QColor kText{0xd7, 0xdb, 0xe2};
inline const QColor kDimText{0x8a, 0x90, 0x9c};
inline const QColor kAccent{0x45, 0xa8, 0xff};
inline const QColor kTrack{0x3a, 0x3f, 0x4a};

// Whether the skin has an image of that element name.
bool HasImage(const QString& name);
// The image of an element (normal, hover and disabled looks); a null icon
// for an unknown name.
QIcon Image(const QString& name);
// Every element name the skin provides.
QStringList ImageNames();
// The program's own icon.
QIcon ProgramIcon();

// The application's palette and style sheet.
void Apply();

}  // namespace skin
