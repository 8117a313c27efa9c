/*
 * Answers a network's name, icon and group titles for lists, each computed afresh from the network
 * at the call. The key function at the end names the properties behind the icon and the group
 * texts, so a change to what those functions read has to be repeated there.
 */
#include "Presentation/VKTNetwork+VKTView.h"

#include "ModelKit/Model/VKTNetwork.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTEntity+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace VKTNetworkView {

QString displayName(const VKTNetwork &network)
{
    return network.name();
}

QImage iconImage(const VKTNetwork &network)
{
    // One comment is enough to switch the icon; their number and content play no part.
    return VKTEntityIcons::namedIcon(network.comments().isEmpty()
                                         ? u"VKTNewIcon_NetworkView"_s
                                         : u"VKTNewIcon_NetworkView_Commented"_s);
}

QString groupsAsString(VKTNetwork &network)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::allGroups(&network),
                                                VKTEntityTypeNetwork);
}

QString validGroupsAsString(VKTNetwork &network)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::validAllGroups(&network),
                                                VKTEntityTypeNetwork);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"iconImage"_s)
        return { u"comments"_s };
    if (key == u"groupsAsString"_s)
        return { u"allGroups"_s };
    if (key == u"validGroupsAsString"_s)
        return { u"validAllGroups"_s };
    // Other keys get an empty list.
    return {};
}

} // namespace VKTNetworkView
