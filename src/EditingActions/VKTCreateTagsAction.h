#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>
#include <QStringList>

class VKTProject;
class VKTTag;

/*!
    \brief Makes codes from names, reusing the code that already bears a name.

    Validation cleans every name with the code rule (one that cleans to nothing fails with 515;
    a taken name is no failure: its code is reused) and keeps the cleaned names; when every name
    names a code (smart codes included), the run is Unchanged and tags() holds those codes.
    Performing creates a code for each name no code bears, stamped with the run's date and
    acting user, and counts the reused ones in preexistingTagsCount(). Names that come out equal
    in one run ("Joy", "joy") give one code: the later reuses the code the earlier created
    (which does not count as pre-existing). Undo name "Create Code \"%@\"" for one name, else
    "Create Code(s)".

    tags() holds one code per name in name order: objects of the run's context after performing
    (or after validation found them all), of the main context after finishing, none when the run
    did not complete.
*/
class VKTCreateTagsAction : public VKTProjectAction
{
public:
    // Hard assertions: a project, at least one name ("tagNames.count > 0"), no name twice.
    VKTCreateTagsAction(VKTProject *project, const QStringList &tagNames);
    ~VKTCreateTagsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "ItemCount", "NameLength" (the only code's), "PreexistingItemCount".
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    QStringList tagNames() const { return m_tagNames; }
    QList<VKTTag *> tags() const;
    quint64 preexistingTagsCount() const { return m_preexistingTagsCount; }

private:
    void setTags(const QList<VKTTag *> &tags);

    Platform::ObjectID m_projectID;
    QStringList m_tagNames;
    QList<Platform::WeakRef<VKTTag>> m_tags;
    bool m_hasTags = false;
    quint64 m_preexistingTagsCount = 0;
};
