#pragma once

#include "EntityLists/VKTReportNode.h"
#include "Exports/Reports/VKTReportOptionKinds.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VKTEntity;
namespace Platform {
class ManagedObjectContext;
class Object;
} // namespace Platform

/*!
    \brief What a hierarchical report of one entity type shows, and the report nodes made from
    it: the option tree of the report window without its widgets.

    The root option (entityOption()) stands for the reported entities; its children are the
    details of each entity (info options) and the related lists (entity options), each list
    offering its own details and lists again, three levels deep. With a grouping whose values
    are entities, the grouping option holds a flat list for those values followed by the root
    option; a grouping by other values gets a title option without children.

    The tree is built, filled from templates and ticked on the main thread. A preview run reads
    snapshot(), a deep copy taken on the main thread when the run is asked for, so ticks made
    while it runs never reach it. The node builders (currentEntities(), reportNodesForEntities(),
    childNodeForOption()) run on the queue of the context they are given and read only the
    options handed to them.
*/
class VKTReportOptionTree
{
public:
    using OptionPointer = std::shared_ptr<VKTReportOption>;
    using EntityOptionPointer = std::shared_ptr<VKTEntityReportOption>;

    // The root option is made at once (not enabled, active); no grouping.
    explicit VKTReportOptionTree(const VKTResultType &entityResultType);

    const VKTResultType &entityResultType() const { return m_entityResultType; }

    // --- Building --------------------------------------------------------------------------
    // The child list for entities of \a resultType at \a depth (−1 for the grouping list, empty
    // below 2); with \a all the related options carry their own lists.
    QList<OptionPointer> optionsForResultType(const VKTResultType &resultType, qint64 depth,
                                              bool all) const;
    // A related option, enabled; \a main titles it with the plural of \a resultType, otherwise
    // with the related list's title of \a inputType and \a relationship.
    EntityOptionPointer optionForInputType(const VKTResultType &inputType,
                                           const VKTResultType &resultType,
                                           VKTReportRelationship relationship, qint64 depth,
                                           bool all, bool main) const;
    // "Documents", "Code groups", "Memo quotation links" …; null for synchro lists and entries
    // (an assertion) and for unknown types.
    static QString titleOfEntitiesWithResultType(const VKTResultType &resultType);

    // --- The window's options --------------------------------------------------------------
    const EntityOptionPointer &entityOption() const { return m_entityOption; }
    // Null without a grouping, or for a grouping without a title.
    const OptionPointer &groupingOption() const { return m_groupingOption; }
    // The grouping option's own children (shown in the grouping outline); empty without one.
    const QList<OptionPointer> &groupingChildOptions() const { return m_groupingChildOptions; }
    // The grouping option, or the root option without one.
    QList<OptionPointer> rootOptions() const;

    VKTEntityGrouping grouping() const { return m_grouping; }
    // Remakes the grouping option for \a grouping (0: none).
    void setGrouping(VKTEntityGrouping grouping);

    // --- Templates ---------------------------------------------------------------------------
    // Ticks what \a optionTemplate names below \a option; never clears. Nothing for a missing
    // option or template.
    static void populateOption(const OptionPointer &option,
                               const VKTReportOptionTemplate *optionTemplate);
    // Ticks each info option of \a options whose bit is \a info, when \a infos hold it.
    static void populateInfo(quint64 info, quint64 infos, const QList<OptionPointer> &options);
    // The grouping template to the grouping option, the entity template to the root option.
    void
    populateOptionsWithTemplates(const std::optional<VKTReportOptionTemplate> &entityTemplate,
                                 const std::optional<VKTReportOptionTemplate> &groupingTemplate);

    // --- Ticking -----------------------------------------------------------------------------
    // The check box of \a option now shows \a ticked. Only for an enabled option: ticked, the
    // option and its enabled ancestors in the main outline become active; cleared, the option
    // and its enabled descendants become inactive. Each option that changed goes to
    // optionChanged, then previewRequested is called. False (nothing done) for an option that
    // is not enabled.
    bool selectOption(const OptionPointer &option, bool ticked);
    std::function<void(const OptionPointer &)> optionChanged;
    std::function<void()> previewRequested;

    // --- Reading -----------------------------------------------------------------------------
    // No active child.
    static bool isSimpleOption(const VKTReportOption &option);
    // The details the nodes of \a option print: the bits of its active info options and of its
    // active related options that are simple.
    static quint64 infosForEntityOption(const VKTReportOption &option);

    // The root and grouping options as one preview run reads them: deep copies, sharing nothing
    // with this tree (the grouping copy's last child is the root copy, as here).
    struct Snapshot
    {
        EntityOptionPointer entityOption;
        OptionPointer groupingOption;
    };
    Snapshot snapshot() const;
    static OptionPointer deepCopy(const OptionPointer &option);

    // --- Nodes -------------------------------------------------------------------------------
    // The reported entities in \a context: the selection's objects found there, in the
    // selection's order (no filter, no sorting); otherwise the filter term's valid result or
    // every entity of \a resultType, narrowed by the concrete filters of that result type and
    // sorted by \a sortDescriptors (or the type's default order).
    static QList<VKTEntity *>
    currentEntities(const std::optional<QList<Platform::ObjectID>> &selectedEntities,
                    const VKTResultType &resultType,
                    const VKTEphemeralQueryTermPointer &filterQueryTerm,
                    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
                    const QList<Platform::SortDescriptor> &sortDescriptors,
                    Platform::ManagedObjectContext *context);
    // The top nodes: one per entity, or one per group (with a count node over the entities)
    // when grouped; none for no entities.
    static std::optional<QList<VKTReportNode>>
    reportNodesForEntities(const QList<VKTEntity *> &entities, VKTEntityGrouping grouping,
                           const VKTResultType &entityResultType,
                           const VKTReportOption &entityOption,
                           const VKTReportOption *groupingOption);
    // The caption node of \a option's related list of \a object (an entity or a directed link,
    // of \a type): "%lu %@" with the count and the list's title, a colon and one node per
    // related object when there are any.
    static VKTReportNode childNodeForOption(const VKTEntityReportOption &option,
                                            Platform::Object *object, const VKTResultType &type);

private:
    EntityOptionPointer makeEntityOption() const;
    // The ancestors of \a option in the main outline, nearest first; none when it is not there.
    QList<OptionPointer> ancestorsOf(const OptionPointer &option) const;

    VKTResultType m_entityResultType;
    VKTEntityGrouping m_grouping = 0;
    EntityOptionPointer m_entityOption;
    OptionPointer m_groupingOption;
    QList<OptionPointer> m_groupingChildOptions;
};
