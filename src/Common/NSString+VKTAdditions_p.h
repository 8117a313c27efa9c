#pragma once

#include <QStringView>

namespace Platform {
class CharacterSet;
}

// Shared by the facets of the string additions; not for use elsewhere.
namespace VKTAdditions {

// True when every UTF-16 code unit of \a string is a member of \a set (true for empty text).
bool consistsOfCodeUnitsIn(QStringView string, const Platform::CharacterSet &set);

} // namespace VKTAdditions
