#include "Common/TavrelVersion.h"

namespace Tavrel {

// The application's short version, as the bundle's short version string.
const char *versionString()
{
    return TAVREL_VERSION_STRING;
}

} // namespace Tavrel
