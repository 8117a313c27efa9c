#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QString>

class VKTMedium;
class VKTProject;

/*!
    \brief Replaces the data items of one name on a medium: a project action named "Update Data".

    Every metadatum of the medium whose name is metadatumName (exact comparison) is deleted; when
    data is given, a new metadatum of that name is made for it, its bytes stored as a library
    content handle of the generic data type without a source path. Replacing always deletes and
    recreates, so the same bytes again still answer Success; Unchanged only when no item of the
    name existed and no data is given. Nothing is stamped.

    The progress task has one unit per deleted item, plus one when data is given ("Updating
    data…"). The medium and the project are held by object ID and found again in the action's
    project context before the task begins; one that is missing fails the run with the lookup's
    error (Cocoa 133000 when it gives none).
*/
class VKTUpdateMediumMetadatumAction : public VKTProjectAction
{
public:
    // \a data null (QByteArray()): remove the items only. Hard assertions "Invalid parameter not
    // satisfying: medium" (or metadatumName, project).
    VKTUpdateMediumMetadatumAction(const QByteArray &data, VKTMedium *medium,
                                   const QString &metadatumName, VKTProject *project);
    ~VKTUpdateMediumMetadatumAction() override;

    QByteArray data() const { return m_data; }
    Platform::ObjectID medium() const { return m_medium; }
    QString metadatumName() const { return m_metadatumName; }
    Platform::ObjectID project() const { return m_project; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QByteArray m_data;
    Platform::ObjectID m_medium;
    QString m_metadatumName;
    Platform::ObjectID m_project;
};
