#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;

namespace VKTAdditions {

std::optional<Platform::UniformType> typeOfURL(const Platform::Workspace &workspace,
                                               const QUrl &URL, Platform::Error *error)
{
    TAVREL_ASSERT(URL.isLocalFile(), Platform::invalidParameterMessage("[URL isFileURL]"));
    return workspace.typeOfFile(URL.toLocalFile(), error);
}

bool typeOfURL(const Platform::Workspace &workspace, const QUrl &URL, const QString &conformsToType,
               Platform::Error *error)
{
    const std::optional<Platform::UniformType> type = typeOfURL(workspace, URL, error);
    if (!type)
        return false;
    if (type->conformsTo(conformsToType))
        return true;
    const Platform::UniformType other = Platform::UniformType::fromIdentifier(conformsToType);
    for (const Platform::UniformType &checked : { *type, other }) {
        if (checked.preferredFilenameExtension().isEmpty()) {
            TAVREL_LOG(lcInterfaceUI, Warning).noquote()
                << u"Failed to obtain preferred filename extension for %1."_s.arg(
                       checked.identifier());
            return false;
        }
    }
    return type->preferredFilenameExtension().compare(other.preferredFilenameExtension(),
                                                      Qt::CaseInsensitive)
        == 0;
}

} // namespace VKTAdditions
