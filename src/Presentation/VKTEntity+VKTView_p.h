#pragma once

#include <QtGlobal>

namespace VKTEntityView::Internal {

// The attachments of titles held now, and the images they stand for: both go with the last
// title that holds them.
qsizetype attachmentCacheCount();

} // namespace VKTEntityView::Internal
