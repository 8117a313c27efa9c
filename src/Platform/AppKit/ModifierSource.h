#pragma once

#include "Platform/AppKit/Event.h"

namespace Platform {

/*!
    \brief Where the modifier keys held right now come from.

    The default source asks QGuiApplication::queryKeyboardModifiers() (Control as Command, Alt
    as Option). The offscreen platform holds no keys, so tests install a source of their own.

    \note Main thread. The installed source is not owned and must outlive its installation.
*/
class ModifierSource
{
public:
    virtual ~ModifierSource();

    virtual ModifierFlags currentModifierFlags() const = 0;

    // The installed source, or the default one.
    static const ModifierSource &current();
    // Installs \a source; null restores the default.
    static void setCurrent(const ModifierSource *source);

    // The flags of the current source.
    static ModifierFlags currentFlags() { return current().currentModifierFlags(); }
};

} // namespace Platform
