/*
 * Supplies the behaviour a Coding class inherits unless it overrides it, and represents archived
 * null as a valid QVariant, so that it stays distinct from nil.
 */
#include "Platform/Archiving/Coding.h"

namespace Platform {

Coding::~Coding() = default;

QStringList Coding::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), QStringLiteral("NSObject") };
}

std::shared_ptr<Coding> Coding::awakeAfterUsingCoder(KeyedUnarchiver &)
{
    return {};
}

bool Coding::supportsSecureCoding() const
{
    return true;
}

QVariant nullMarker()
{
    return QVariant::fromValue(nullptr);
}

bool isNullMarker(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

} // namespace Platform
