#pragma once

#include "Actions/VKTAction.h"
#include "EditingActions/VKTSmartEntityQuery.h"
#include "Platform/Foundation/WeakRef.h"

#include <QString>

#include <optional>

class VKTProject;
class VKTTag;

/*!
    \brief Creates a smart code: its quotations are what its stored query term yields.

    The query is a ready ephemeral term, or the union, intersection or exactly-one of codes
    (stored as a root of operation 9, 8 or 10 over leaves of operation 2, one per code in the
    given order). A given name is cleaned and checked by the smart code rule (unique among all
    codes, smart or not); without one the code is named "Smart Code", made unique with " (2)" ….
    Without a query the code stores the empty term (operation 500). Progress "Creating smart
    code…", undo name "Create Smart Code"; tag() is the new code (the main context's after
    finishing).
*/
class VKTCreateSmartTagAction : public VKTProjectAction
{
public:
    // Hard assertion: a project.
    VKTCreateSmartTagAction(VKTProject *project, std::optional<QString> name,
                            VKTEphemeralQueryTermPointer queryTerm);
    explicit VKTCreateSmartTagAction(VKTProject *project);
    // Over \a tags with the root \a operation (23, 22, 24); an empty list gives the action
    // without name and query.
    VKTCreateSmartTagAction(VKTProject *project, std::optional<QString> name,
                            const QList<VKTTag *> &tags, quint64 operation);
    static std::shared_ptr<VKTCreateSmartTagAction>
    makeWithUnionOfTags(VKTProject *project, std::optional<QString> name,
                        const QList<VKTTag *> &tags);
    static std::shared_ptr<VKTCreateSmartTagAction>
    makeWithIntersectionOfTags(VKTProject *project, std::optional<QString> name,
                               const QList<VKTTag *> &tags);
    static std::shared_ptr<VKTCreateSmartTagAction>
    makeWithExactlyOneOfTags(VKTProject *project, std::optional<QString> name,
                             const QList<VKTTag *> &tags);
    ~VKTCreateSmartTagAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the new code's name in UTF-16 code units.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    std::optional<QString> name() const { return m_name; }
    VKTTag *tag() const;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_name;
    VKTSmartEntityQuery m_query;
    Platform::WeakRef<VKTTag> m_tag;
};
