#pragma once

#include "Platform/Foundation/EdgeInsets.h"

#include <QImage>

/*!
    Transparent margins around an image. Any thread.
*/
namespace VKTPadding {

// A new image larger by left plus right and by top plus bottom (points, at the receiver's device
// pixel ratio) that shows \a image inside the margins and leaves them transparent. The top and
// bottom insets keep their meaning whether or not \a flipped is set (the receiver lies \a insets
// .top below the top edge either way). Negative insets count as 0; a null image stays null.
QImage imageWithEdgeInsets(const QImage &image, const Platform::EdgeInsets &insets, bool flipped);

} // namespace VKTPadding
