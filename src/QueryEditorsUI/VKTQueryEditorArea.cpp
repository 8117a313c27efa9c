// The query editor area's view and the observations that keep its rules in step with its term,
// its context and the query engine's finished computations.

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTFlippedClipView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "QueryEditorsUI/VKTRuleEditor.h"

#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// The context of the area's own observations.
void *const queryEditorAreaObservationContext
    = const_cast<void **>(&queryEditorAreaObservationContext);
} // namespace

VKTQueryEditorAreaDelegate::~VKTQueryEditorAreaDelegate() = default;

void VKTQueryEditorAreaDelegate::queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *) { }

const Platform::ObjectClass &VKTQueryEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQueryEditorArea>(u"VKTQueryEditorArea"_s).build();
    return info;
}

VKTQueryEditorArea::VKTQueryEditorArea(QObject *parent)
    : VKTArea(QString(), parent)
{
    setMinSize(QSizeF(200, 0));
    const std::pair<const char *, void (VKTQueryEditorArea::*)(QObject *)> actions[] = {
        { "changedNumber:", &VKTQueryEditorArea::changedNumber },
        { "changedName:", &VKTQueryEditorArea::changedName },
        { "changedComment:", &VKTQueryEditorArea::changedComment },
        { "changedTextContent:", &VKTQueryEditorArea::changedTextContent },
        { "changedDate:", &VKTQueryEditorArea::changedDate },
        { "changedMaxDistance:", &VKTQueryEditorArea::changedMaxDistance },
        { "changedIgnoreCase:", &VKTQueryEditorArea::changedIgnoreCase },
    };
    for (const auto &[name, method] : actions) {
        const auto handler = method;
        addActionHandler(QString::fromLatin1(name),
                         [this, handler](QObject *sender) { (this->*handler)(sender); });
    }
}

VKTQueryEditorArea::~VKTQueryEditorArea()
{
    stopObservingTerms();
    WZObservations::removeAllObservationsForContext(this, queryEditorAreaObservationContext);
    for (quint64 token : std::as_const(m_notificationTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

// --- Properties -------------------------------------------------------------------------------

void VKTQueryEditorArea::setQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    if (m_queryTerm == term)
        return;
    m_queryTerm = term;
    if (!m_ruleEditor)
        return;
    observeTermTree();
    updateRules();
}

void VKTQueryEditorArea::setResultType(const VKTResultType &resultType)
{
    if (m_resultType == resultType)
        return;
    m_resultType = resultType;
    // The title row follows the kind; its objects stay, so a chosen quantifier stays chosen.
    if (!m_titleCriteria.isEmpty())
        m_titleCriteria.first()->setTitle(titleOfTitleCriterionForResultType(resultType));
    if (m_ruleEditor) {
        updateRules();
        m_ruleEditor->reloadRules();
    }
}

void VKTQueryEditorArea::setManagedObjectContext(Platform::ManagedObjectContext *context)
{
    m_context = context;
}

void VKTQueryEditorArea::setAllowExtendedOperations(bool allow)
{
    if (m_allowExtendedOperations == allow)
        return;
    m_allowExtendedOperations = allow;
    m_topLevelCriteria.valid.clear();
    m_operandCriteria.valid.clear();
    if (m_ruleEditor)
        updateRules();
}

QList<VKTEntity *> VKTQueryEditorArea::excludedEntities() const
{
    return m_excludedEntities;
}

void VKTQueryEditorArea::setExcludedEntities(const QList<VKTEntity *> &entities)
{
    if (QSet<VKTEntity *>(entities.cbegin(), entities.cend())
        == QSet<VKTEntity *>(m_excludedEntities.cbegin(), m_excludedEntities.cend()))
        return;
    m_excludedEntities = entities;
    // The lists leave the excluded entities out: every one built is stale.
    invalidateEntityCriteria(m_entityCriteria.valid.values());
    if (m_ruleEditor)
        updateRules();
}

void VKTQueryEditorArea::setConcreteEntityFilters(
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters)
{
    const auto equalLists = [](const QList<std::shared_ptr<VKTConcreteEntityFilter>> &a,
                               const QList<std::shared_ptr<VKTConcreteEntityFilter>> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && (!a[i] || !b[i] || !a[i]->isEqual(*b[i])))
                return false;
        }
        return true;
    };
    if (equalLists(filters, m_concreteEntityFilters))
        return;
    QList<VKTResultType> touched;
    for (const auto &filter : std::as_const(m_concreteEntityFilters))
        if (filter)
            touched.append(filter->resultType());
    for (const auto &filter : filters)
        if (filter)
            touched.append(filter->resultType());
    m_concreteEntityFilters = filters;
    if (invalidateEntityCriteria(touched) && m_ruleEditor)
        updateRules();
}

// --- The view ---------------------------------------------------------------------------------

void VKTQueryEditorArea::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 200, 200));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const Platform::Rect bounds = view->bounds();
    auto *editor = new VKTRuleEditor(Platform::Rect(bounds.origin.x, bounds.origin.y,
                                                    bounds.size.width, bounds.size.height + 1));
    editor->setCanRemoveAllRules(true);
    editor->setDelegate(this);
    m_ruleEditor = editor;

    auto *scroll = new Platform::ScrollView;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContentView(new VKTFlippedClipView);
    scroll->setDocumentView(editor);
    layout->addWidget(scroll);
    m_scrollView = scroll;
    setView(view);

    const QPointer<VKTQueryEditorArea> self(this);
    WZObservations::addObservationWithObject(
        this, editor, u"numberOfAllRules"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->updateSize();
        },
        queryEditorAreaObservationContext);

    auto &center = Platform::NotificationCenter::defaultCenter();
    if (m_context) {
        m_notificationTokens.append(center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context,
            [self](const Platform::Notification &notification) {
                if (!self || self->m_updatingQueryTerms)
                    return;
                QList<VKTResultType> types;
                for (const QString &key :
                     { Platform::NSInsertedObjectsKey, Platform::NSDeletedObjectsKey }) {
                    for (Platform::ManagedObject *object :
                         Platform::objectsInNotification(notification, key)) {
                        if (dynamic_cast<VKTEntity *>(object))
                            types.append(VKTResultTypeFromEntity(object));
                    }
                }
                QList<VKTEntity *> updated;
                for (Platform::ManagedObject *object :
                     Platform::objectsInNotification(notification, Platform::NSUpdatedObjectsKey)) {
                    if (auto *entity = dynamic_cast<VKTEntity *>(object))
                        updated.append(entity);
                }
                self->contextObjectsDidChange(types, updated);
            },
            u"VKTQueryEditorArea"_s));
        if (const auto queries = VKTComputationQueries::queryContext(m_context)) {
            m_notificationTokens.append(center.addObserver(
                VKTComputationQueryContextDidFinishComputation, queries.get(),
                [self](const Platform::Notification &notification) {
                    if (self)
                        self->queryComputationDidFinish(
                            notification.userInfo
                                .value(VKTComputationQueryContextValidatedQueryTerms)
                                .value<VKTComputationQueryTerms>());
                },
                u"VKTQueryEditorArea"_s));
        }
    }

    observeTermTree();
    updateRules();
    updateSize();
}

void VKTQueryEditorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    stopObservingTerms();
    WZObservations::removeAllObservationsForContext(this, queryEditorAreaObservationContext);
    for (quint64 token : std::as_const(m_notificationTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
    if (m_ruleEditor)
        m_ruleEditor->setDelegate(nullptr);
}

// --- Observation ----------------------------------------------------------------------------

void VKTQueryEditorArea::observeTermTree()
{
    // Every node of the current tree is observed once; nodes that left it are let go.
    QHash<VKTEphemeralQueryTerm *, VKTEphemeralQueryTermPointer> tree;
    const std::function<void(const VKTEphemeralQueryTermPointer &)> collect
        = [&](const VKTEphemeralQueryTermPointer &term) {
              if (!term || tree.contains(term.get()))
                  return;
              tree.insert(term.get(), term);
              for (const VKTEphemeralQueryTermPointer &subTerm : term->subTerms())
                  collect(subTerm);
          };
    collect(m_queryTerm);

    for (auto it = m_observedQueryTerms.begin(); it != m_observedQueryTerms.end();) {
        const VKTEphemeralQueryTermPointer term = it->first.lock();
        // A node freed while the area wrote its term may have left its address to a new one.
        if (term && tree.value(it.key()) == term) {
            ++it;
            continue;
        }
        if (term)
            term->removeChangeObserver(it->second);
        it = m_observedQueryTerms.erase(it);
    }
    const QPointer<VKTQueryEditorArea> self(this);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (m_observedQueryTerms.contains(it.key()))
            continue;
        const quint64 token = it.value()->addChangeObserver(
            [self](VKTEphemeralQueryTerm &, VKTEphemeralQueryTerm::Key key) {
                if (!self || self->m_updatingRules || self->m_updatingQueryTerms)
                    return;
                using Key = VKTEphemeralQueryTerm::Key;
                if (key == Key::SubTerms)
                    self->observeTermTree();
                // The string, colour and comparator options of a term that others change
                // show as well: a rebuild is cheap and keeps the rows true.
                self->updateRules();
            });
        m_observedQueryTerms.insert(it.key(), { it.value(), token });
    }
}

void VKTQueryEditorArea::stopObservingTerms()
{
    for (auto it = m_observedQueryTerms.cbegin(); it != m_observedQueryTerms.cend(); ++it) {
        if (const VKTEphemeralQueryTermPointer term = it->first.lock())
            term->removeChangeObserver(it->second);
    }
    m_observedQueryTerms.clear();
}

bool VKTQueryEditorArea::invalidateEntityCriteria(const QList<VKTResultType> &resultTypes)
{
    bool any = false;
    for (const VKTResultType &resultType : resultTypes) {
        if (m_entityCriteria.valid.remove(resultType))
            any = true;
    }
    if (any) {
        m_operandCriteria.valid.clear();
        m_topLevelCriteria.valid.clear();
    }
    return any;
}

void VKTQueryEditorArea::contextObjectsDidChange(const QList<VKTResultType> &resultTypes,
                                                 const QList<VKTEntity *> &updated)
{
    // Inserted and deleted entities make their lists stale; an updated entity (renamed, coded)
    // only has its own criterion brought up to date, so that one coding elsewhere does not
    // rebuild the 5,000 criteria of a code list.
    QList<VKTResultType> stale = resultTypes;
    bool refreshed = false;
    for (VKTEntity *entity : updated) {
        const VKTResultType type = VKTResultTypeFromEntity(entity);
        if (!m_entityCriteria.valid.contains(type) || stale.contains(type))
            continue;
        if (refreshEntityCriterion(entity))
            refreshed = true;
        else
            stale.append(type);
    }
    // The rules follow what the lists now offer; a rule whose entity went shows a stand-in
    // marked missing, and nothing is written: a change elsewhere never rewrites this query.
    const bool rebuilt = invalidateEntityCriteria(stale);
    if (refreshed && !rebuilt) {
        // The operand and top-level trees hold the lists in their order.
        m_operandCriteria.valid.clear();
        m_topLevelCriteria.valid.clear();
    }
    if (rebuilt || refreshed) {
        updateRules();
        // Criteria changed in place leave the rules' lists as they were: the rows are told.
        if (m_ruleEditor)
            m_ruleEditor->reloadRules();
    }
}

void VKTQueryEditorArea::queryComputationDidFinish(const VKTComputationQueryTerms &validated)
{
    QList<VKTResultType> types;
    for (const auto &filter : std::as_const(m_concreteEntityFilters))
        if (filter)
            types.append(filter->resultType());
    if (invalidateEntityCriteria(types)) {
        updateRules();
        return;
    }
    // The counts in the entities' titles were read when the lists were made, often before the
    // engine had computed them: they are read again for the terms this pass computed. The rows
    // take the new titles (and fresh result counts) in the rule editor's pass.
    retitleCountedEntityCriteria(validated);
    if (m_ruleEditor)
        m_ruleEditor->reloadRules();
}
