#pragma once

#include "Platform/AppKit/DragOperation.h"

#include <optional>

class VKTOverlay;
class VKTTextView;

namespace Platform {
class DraggingInfo;
class Menu;
} // namespace Platform

/*!
    \brief What a text view asks its owner about drops and menus on overlays. Every member is
    optional: drops are refused by default, and without an answer about a menu the text view
    shows its own.

    \note Main thread only.
*/
class VKTTextViewOverlayDataSource
{
public:
    virtual ~VKTTextViewOverlayDataSource();

    virtual Platform::DragOperation validateDrop(VKTTextView *, const Platform::DraggingInfo &,
                                                 VKTOverlay *)
    {
        return Platform::DragOperationNone;
    }
    virtual bool acceptDrop(VKTTextView *, const Platform::DraggingInfo &, VKTOverlay *)
    {
        return false;
    }
    // The menu for \a overlay (null for the text selection): a menu or null for none; no
    // answer (the default) gives the text view's own menu.
    virtual std::optional<Platform::Menu *> menuForOverlay(VKTTextView *, VKTOverlay *)
    {
        return std::nullopt;
    }
};
