/*
 * Resolves which modifier source answers: the installed one, or a function-local default that
 * reads the keyboard through Qt.
 */
#include "Platform/AppKit/ModifierSource.h"

#include <QGuiApplication>

namespace Platform {

namespace {

class SystemModifierSource final : public ModifierSource
{
public:
    ModifierFlags currentModifierFlags() const override
    {
        return modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers());
    }
};

const ModifierSource *s_installed = nullptr; // main thread only

} // namespace

ModifierSource::~ModifierSource() = default;

const ModifierSource &ModifierSource::current()
{
    // Built on the first call and kept, so the returned reference stays valid whichever source is
    // installed.
    static const SystemModifierSource system;
    return s_installed ? *s_installed : system;
}

void ModifierSource::setCurrent(const ModifierSource *source)
{
    s_installed = source;
}

} // namespace Platform
