#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class VKTNetwork;

/*!
    \brief The presentation of networks: display name, icon (commented variant) and the groups
    as text.

    \note Thread: the network's context's queue.
*/
namespace VKTNetworkView {

// The network's name.
QString displayName(const VKTNetwork &network);
// "VKTNewIcon_NetworkView_Commented" with at least one comment, else "VKTNewIcon_NetworkView".
QImage iconImage(const VKTNetwork &network);
// The titles of the network's groups in the default order of network groups, joined by ", ".
QString groupsAsString(VKTNetwork &network);
QString validGroupsAsString(VKTNetwork &network);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTNetworkView
