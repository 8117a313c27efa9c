#pragma once

#include <QImage>
#include <QString>

class VKTProject;

/*!
    \brief The presentation of a project: display name, icon and the numbers of its stored
    entities, each counted in the project's object context (0 when the project is in none, or when
    the count fails).

    \note Thread: the project's context's queue.
*/
namespace VKTProjectView {

// The project's name.
QString displayName(const VKTProject &project);
// "VKTNewIcon_Project", 16 × 16.
QImage iconImage(const VKTProject &project);

quint64 numberOfDocuments(const VKTProject &project);
quint64 numberOfDocumentGroups(const VKTProject &project);
quint64 numberOfQuotations(const VKTProject &project);
quint64 numberOfTags(const VKTProject &project);
quint64 numberOfTagGroups(const VKTProject &project);
quint64 numberOfMemos(const VKTProject &project);
quint64 numberOfMemoGroups(const VKTProject &project);
quint64 numberOfNetworks(const VKTProject &project);
quint64 numberOfNetworkGroups(const VKTProject &project);
quint64 numberOfQuotationQuotationLinks(const VKTProject &project);
quint64 numberOfTagTagLinks(const VKTProject &project);

} // namespace VKTProjectView
