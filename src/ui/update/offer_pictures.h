#pragma once
// The pictures of the update offer dialog, painted by the program in the
// sizes the dialog's layout expects (see app/update/offer_layout.h).

#include <QPixmap>

#include "app/update/offer_layout.h"

namespace offer_pictures {

// 400 x 40: the program's icon and name on the skin's dark colour.
QPixmap Header();
// 400 x 1: the background of the dialog and its controls, repeated downwards.
QPixmap Background();
// 19 x 19, in each of its three states.
QPixmap CloseButton(TCloseButtonPicture picture);
// 384 x 4, 384 x 1 and 384 x 6: the panel behind the texts.
QPixmap PanelTop();
QPixmap PanelMiddle();
QPixmap PanelBottom();

}  // namespace offer_pictures
