#pragma once

// The find bar lives with the previews and find (PreviewsUI); the paged editors still include
// it from here.
#include "PreviewsUI/VKTFindPanel.h"
