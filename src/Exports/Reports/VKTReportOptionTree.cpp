/*
 * Builds the option tree of a report from a result type, ticks it from templates or check boxes,
 * and reads it back as bit masks or copies. The constructor makes the root option with its full
 * tree once; setGrouping() then hangs that same shared root option under a newly made grouping
 * option, so ticks below the root survive a change of grouping while those on the grouping's own
 * list do not. A grouping template therefore has to be applied after setGrouping(). Ticks made by
 * a user go through selectOption(), which reports changes; templates set them silently.
 */
#include "Exports/Reports/VKTReportOptionTree.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTReportInfo.h"
#include "Platform/Foundation/Assertions.h"

#include <QFileInfo>
#include <QQueue>

using namespace Qt::StringLiterals;

namespace {

QString optionTreeLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Enabled from the start, so that selectOption() accepts it; the last argument is only the initial
// tick.
std::shared_ptr<VKTInfoReportOption> infoOption(const char *title, quint64 info, bool active)
{
    auto option = std::make_shared<VKTInfoReportOption>(optionTreeLocalized(title));
    option->setInfo(info);
    option->setEnabled(true);
    option->setActive(active);
    return option;
}

// The information bits in the order templates apply them (comments after content).
constexpr quint64 templateInfoOrder[]
    = { 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x1000, 0x800 };

} // namespace

// makeEntityOption() reads m_entityResultType, so that member has to stay declared before
// m_entityOption in the class.
VKTReportOptionTree::VKTReportOptionTree(const VKTResultType &entityResultType)
    : m_entityResultType(entityResultType)
    , m_entityOption(makeEntityOption())
{ }

// --- Building ---------------------------------------------------------------------------------

QList<VKTReportOptionTree::OptionPointer>
VKTReportOptionTree::optionsForResultType(const VKTResultType &resultType, qint64 depth,
                                          bool all) const
{
    QList<OptionPointer> options;
    // Related lists lead back to each other (documents to quotations and again to documents), so
    // this limit is what ends the recursion. The root's list is built at depth 0, the lists below
    // it at 1 and 2, and a related option on the third level asks for depth 3 and gets nothing.
    if (depth > 2)
        return options;
    const VKTEntityType type = resultType.entityType;
    // Only the root's own list has default ticks. The grouping list, at depth -1, and the nested
    // lists start with all their details unticked.
    const bool top = depth == 0;
    const bool document = type == VKTEntityTypeDocument;
    const bool quotation = type == VKTEntityTypeQuotation;
    const bool memo = type == VKTEntityTypeMemo;
    const bool code = type == VKTEntityTypeTag;
    const bool linking = quotation || memo || code;

    if (document || quotation)
        options.append(infoOption("Type of content", VKTReportInfoContentType, document && top));
    if (type != VKTEntityTypeUser)
        options.append(infoOption("Creating & Modifying User", VKTReportInfoOwnership, false));

    // The related lists in the order they are offered; in the grouping list none leads back to
    // the reported entities.
    const auto related = [&](VKTReportRelationship relationship, const VKTResultType &child) {
        // Example: with documents reported and codes as grouping values, the code's "Documents"
        // list is dropped here, because setGrouping() puts the root option for those documents at
        // the end of the same list.
        if (depth == -1 && child == m_entityResultType)
            return;
        options.append(optionForInputType(resultType, child, relationship, depth + 1, all, false));
    };
    if (quotation || code)
        related(VKTReportRelationshipDocuments, VKTResultTypeWithEntityType(VKTEntityTypeDocument));
    if (document) {
        related(VKTReportRelationshipQuotations,
                VKTResultTypeWithEntityType(VKTEntityTypeQuotation));
        related(VKTReportRelationshipCodes, VKTResultTypeWithEntityType(VKTEntityTypeTag));
    }
    if (document || memo || code || type == VKTEntityTypeNetwork)
        related(VKTReportRelationshipGroups, VKTResultTypeWithItemEntityType(type));
    if (linking) {
        related(VKTReportRelationshipLinkedCodes, VKTResultTypeWithEntityType(VKTEntityTypeTag));
        related(VKTReportRelationshipLinkedQuotations,
                VKTResultTypeWithEntityType(VKTEntityTypeQuotation));
        related(VKTReportRelationshipLinkedMemos, VKTResultTypeWithEntityType(VKTEntityTypeMemo));
    }
    // In the grouping list a group does not offer its members: the entities reported under each
    // group come from the root option instead.
    if (type == VKTEntityTypeGroup && depth != -1)
        options.append(optionForInputType(resultType,
                                          VKTResultTypeWithEntityType(resultType.itemEntityType),
                                          VKTReportRelationshipMembers, depth + 1, all, false));

    if (document || quotation || memo)
        options.append(infoOption("Content", VKTReportInfoContent, quotation && top));
    // Together with the two details above, this gives the default ticks of the root list: type of
    // content for documents, content for quotations, comments for memos and codes, and none for
    // other types.
    if (type != VKTEntityTypeUnknown)
        options.append(infoOption("Comments", VKTReportInfoComments, (memo || code) && top));
    return options;
}

// Calls optionsForResultType() for the option's children, which calls back here for each related
// list, so the two build the tree between them. The active flag is not set here;
// makeEntityOption(), templates and ticking take care of it.
VKTReportOptionTree::EntityOptionPointer VKTReportOptionTree::optionForInputType(
    const VKTResultType &inputType, const VKTResultType &resultType,
    VKTReportRelationship relationship, qint64 depth, bool all, bool main) const
{
    auto option = std::make_shared<VKTEntityReportOption>();
    option->setEnabled(true);
    option->setResultType(resultType);
    const QString title = main ? titleOfEntitiesWithResultType(resultType)
                               : VKTRelatedEntities::titleForResultType(inputType, relationship);
    TAVREL_SOFT_ASSERT_MSG(
        !title.isEmpty(),
        u"Missing title for option with type %1"_s.arg(NSStringFromVKTResultType(inputType)), );
    option->setTitle(title.isNull() ? QString(u""_s) : title);
    option->setRelationship(relationship);
    // Without this list the option is a leaf, as in the grouping list. When ticked it is then
    // simple, and infosForEntityOption() counts it by its relationship's bit.
    if (all)
        option->setOptions(optionsForResultType(resultType, depth, all));
    return option;
}

QString VKTReportOptionTree::titleOfEntitiesWithResultType(const VKTResultType &resultType)
{
    // The three tables are indexed by the numeric value of the type, so the position of an entry
    // is its meaning and a new name must go in at its enum value. A null entry holds the place of
    // a value without a title here: entity type 6 gives "Quotations", 9 gives a null string.
    static const char *const plain[]
        = { "Entities", "Projects", "Media", "Documents", "Users", "Layers",   "Quotations",
            "Memos",    "Codes",    nullptr, nullptr,     nullptr, "Networks", "Queries" };
    static const char *const links[]
        = { "Links", "Code code links", "Quotation quotation links", "Code quotation links",
            nullptr, "Memo code links", "Memo quotation links",      "Memo memo links" };
    static const char *const relations[] = { "Relations",
                                             "Code code relations",
                                             "Quotation quotation relations",
                                             "Code quotation relations",
                                             nullptr,
                                             "Memo code relations",
                                             "Memo quotation relations",
                                             "Memo memo relations" };
    // Link and relation types without a name of their own (4, above 7) read as the plain
    // kind.
    switch (resultType.entityType) {
    case VKTEntityTypeLink:
        // The size test has to come before the lookup, since it guards the index. Link type 6
        // gives "Memo quotation links"; 4 finds a null entry and 9 fails the size test, and both
        // end at "Links".
        return optionTreeLocalized(resultType.linkType < std::size(links)
                                           && links[resultType.linkType]
                                       ? links[resultType.linkType]
                                       : links[0]);
    case VKTEntityTypeRelation:
        return optionTreeLocalized(resultType.relationType < std::size(relations)
                                           && relations[resultType.relationType]
                                       ? relations[resultType.relationType]
                                       : relations[0]);
    case VKTEntityTypeGroup:
        switch (resultType.itemEntityType) {
        case VKTEntityTypeDocument:
            return optionTreeLocalized("Document groups");
        case VKTEntityTypeUser:
            return optionTreeLocalized("User groups");
        case VKTEntityTypeMemo:
            return optionTreeLocalized("Memo groups");
        case VKTEntityTypeTag:
            return optionTreeLocalized("Code groups");
        case VKTEntityTypeNetwork:
            return optionTreeLocalized("Network groups");
        default:
            // Item types up to 15 without a group title of their own still read "Groups"; a larger
            // value gives a null string, which sets off the missing title assertion when
            // optionForInputType() titles a root option.
            return resultType.itemEntityType <= 15 ? optionTreeLocalized("Groups") : QString();
        }
    case VKTEntityTypeSynchroList:
    case VKTEntityTypeSynchroEntry:
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"<%1:%2> NOT IMPLEMENTED"_s.arg(QFileInfo(QString::fromUtf8(__FILE__)).fileName())
                .arg(__LINE__), );
        return QString();
    default:
        if (resultType.entityType < std::size(plain) && plain[resultType.entityType])
            return optionTreeLocalized(plain[resultType.entityType]);
        return QString();
    }
}

VKTReportOptionTree::EntityOptionPointer VKTReportOptionTree::makeEntityOption() const
{
    // Depth 0 with all lists builds the complete tree in this one call. As the main option it
    // takes its title from the plural, so the input type serves only the assertion message.
    EntityOptionPointer root = optionForInputType(m_entityResultType, m_entityResultType,
                                                  VKTReportRelationshipNone, 0, true, true);
    // Not enabled means that selectOption() refuses it and skips it when walking up or down, so
    // the root stays active whatever is ticked below it.
    root->setEnabled(false);
    root->setActive(true);
    return root;
}

// --- The window's options -----------------------------------------------------------------------

QList<VKTReportOptionTree::OptionPointer> VKTReportOptionTree::rootOptions() const
{
    return { m_groupingOption ? m_groupingOption : OptionPointer(m_entityOption) };
}

void VKTReportOptionTree::setGrouping(VKTEntityGrouping grouping)
{
    m_grouping = grouping;
    // Cleared before anything else, so grouping 0, or one with neither a value type nor a title,
    // leaves no grouping option and rootOptions() falls back to the root option.
    m_groupingOption.reset();
    m_groupingChildOptions.clear();
    if (grouping == 0)
        return;
    const QString title = VKTEntityGroupings::buttonTitleForGrouping(grouping);
    const VKTResultType valueType
        = VKTEntityGroupings::resultTypeOfGrouping(grouping, m_entityResultType);
    if (!(valueType == VKTResultTypeUnknown)) {
        auto option = std::make_shared<VKTEntityReportOption>(title);
        option->setResultType(valueType);
        option->setActive(true);
        option->setEnabled(false);
        // Depth -1 marks the grouping list: no default ticks, no way back to the reported
        // entities, and related options without lists of their own.
        m_groupingChildOptions = optionsForResultType(valueType, -1, false);
        m_groupingOption = option;
    } else if (!title.isEmpty()) {
        auto option = std::make_shared<VKTTitleReportOption>(title);
        option->setActive(true);
        option->setEnabled(false);
        m_groupingOption = option;
    }
    if (m_groupingOption) {
        // The grouping option's list ends with the root option.
        QList<OptionPointer> children = m_groupingChildOptions;
        // Appended to a copy, so m_groupingChildOptions keeps only the grouping's own entries.
        // snapshot() depends on that to copy them apart from the root.
        children.append(m_entityOption);
        m_groupingOption->setOptions(children);
    }
}

// --- Templates ----------------------------------------------------------------------------------

void VKTReportOptionTree::populateOption(const OptionPointer &option,
                                         const VKTReportOptionTemplate *optionTemplate)
{
    if (!option || !optionTemplate)
        return;
    // Bits of the template that are not in the order table, those above 0x1000, are ignored.
    for (const quint64 info : templateInfoOrder)
        if (optionTemplate->infos & info)
            populateInfo(info, optionTemplate->infos, option->options());
    // Template children are matched by relationship, not by position or title. One whose
    // relationship this list does not offer has no effect, and the descent continues only below
    // options that matched.
    for (const VKTReportOptionTemplate &child : optionTemplate->optionTemplates)
        for (const OptionPointer &candidate : option->options())
            if (const auto *related = dynamic_cast<VKTEntityReportOption *>(candidate.get());
                related && related->relationship() == child.relationship) {
                candidate->setActive(true);
                populateOption(candidate, &child);
            }
}

void VKTReportOptionTree::populateInfo(quint64 info, quint64 infos,
                                       const QList<OptionPointer> &options)
{
    // populateOption() has already tested the bit; the test matters for callers that come here
    // directly.
    if (!(infos & info))
        return;
    for (const OptionPointer &option : options)
        if (const auto *detail = dynamic_cast<VKTInfoReportOption *>(option.get());
            detail && detail->info() == info)
            option->setActive(true);
}

void VKTReportOptionTree::populateOptionsWithTemplates(
    const std::optional<VKTReportOptionTemplate> &entityTemplate,
    const std::optional<VKTReportOptionTemplate> &groupingTemplate)
{
    // A missing template is passed as null and changes nothing. As ticks are only added, applying
    // a second template leaves the ticks of the first in place.
    populateOption(m_groupingOption, groupingTemplate ? &*groupingTemplate : nullptr);
    populateOption(m_entityOption, entityTemplate ? &*entityTemplate : nullptr);
}

// --- Ticking ------------------------------------------------------------------------------------

QList<VKTReportOptionTree::OptionPointer>
VKTReportOptionTree::ancestorsOf(const OptionPointer &option) const
{
    // Depth first through the main outline, whose top items are the root's children.
    QList<OptionPointer> path;
    // A std::function, captured by reference, because the search calls itself. The path holds the
    // items on the way down: an item is taken off again when its subtree lacks the option, and on
    // success only the ancestors remain, without the option itself. Items are compared by pointer,
    // so a copy of an option is never found.
    const std::function<bool(const QList<OptionPointer> &)> find
        = [&](const QList<OptionPointer> &items) {
              for (const OptionPointer &item : items) {
                  if (item == option)
                      return true;
                  path.append(item);
                  if (find(item->options()))
                      return true;
                  path.removeLast();
              }
              return false;
          };
    // The search starts below the root, so the root is never among the ancestors. An option from
    // the grouping list is not found either, and ticking it changes that option alone.
    if (!find(m_entityOption->options()))
        return {};
    // The path was gathered from the top down: for an option under A and then B it is A, B, and
    // callers get B, A.
    std::reverse(path.begin(), path.end());
    return path;
}

bool VKTReportOptionTree::selectOption(const OptionPointer &option, bool ticked)
{
    if (!option || !option->isEnabled())
        return false;
    const auto change = [&](const OptionPointer &changed, bool active) {
        changed->setActive(active);
        if (optionChanged)
            optionChanged(changed);
    };
    if (ticked) {
        // The option comes first, then its parent and so on upwards. Those already active are
        // passed over without a notification, but the walk still goes on to the ancestors above
        // them.
        QList<OptionPointer> chain { option };
        chain += ancestorsOf(option);
        for (const OptionPointer &each : std::as_const(chain))
            if (each->isEnabled() && !each->isActive())
                change(each, true);
    } else {
        // Breadth first, so optionChanged hears of a parent before its children. Children are
        // queued even when their parent was inactive or is not enabled, so ticks further down are
        // cleared as well.
        QQueue<OptionPointer> queue;
        queue.enqueue(option);
        while (!queue.isEmpty()) {
            const OptionPointer each = queue.dequeue();
            if (each->isActive() && each->isEnabled())
                change(each, false);
            for (const OptionPointer &child : each->options())
                queue.enqueue(child);
        }
    }
    // Asked for once per accepted call, after all changes are made, and also when the option
    // already had the wanted state and nothing changed.
    if (previewRequested)
        previewRequested();
    return true;
}

// --- Reading ------------------------------------------------------------------------------------

bool VKTReportOptionTree::isSimpleOption(const VKTReportOption &option)
{
    // Null children count as inactive, and an option without children is simple.
    for (const OptionPointer &child : option.options())
        if (child && child->isActive())
            return false;
    return true;
}

// Looks at direct children only. With "Comments" and the linked codes ticked, the result is the
// comments bit joined with the bit for relationship 7. Once a detail below the linked codes is
// ticked too, that list is no longer simple and its bit is left out.
quint64 VKTReportOptionTree::infosForEntityOption(const VKTReportOption &option)
{
    quint64 infos = 0;
    for (const OptionPointer &child : option.options()) {
        if (!child || !child->isActive())
            continue;
        if (const auto *detail = dynamic_cast<const VKTInfoReportOption *>(child.get()))
            infos |= detail->info();
        else if (const auto *related = dynamic_cast<const VKTEntityReportOption *>(child.get());
                 related && isSimpleOption(*related))
            infos |= VKTReportInfoForRelationship(related->relationship());
    }
    return infos;
}

// Each node is copied by its own copy(), which keeps its kind, and then gets a list of copied
// children in place of any it has. A null child stays null in its position.
VKTReportOptionTree::OptionPointer VKTReportOptionTree::deepCopy(const OptionPointer &option)
{
    if (!option)
        return {};
    OptionPointer made = option->copy();
    QList<OptionPointer> children;
    children.reserve(option->options().size());
    for (const OptionPointer &child : option->options())
        children.append(deepCopy(child));
    made->setOptions(children);
    return made;
}

VKTReportOptionTree::Snapshot VKTReportOptionTree::snapshot() const
{
    Snapshot taken;
    // The cast is unchecked: it relies on copy() of an entity option returning an entity option.
    taken.entityOption = std::static_pointer_cast<VKTEntityReportOption>(deepCopy(m_entityOption));
    if (m_groupingOption) {
        // Only the option itself is copied here, not its subtree. A deepCopy() of the grouping
        // option would copy the root a second time, and the last child would no longer be the same
        // object as taken.entityOption.
        taken.groupingOption = m_groupingOption->copy();
        QList<OptionPointer> children;
        for (const OptionPointer &child : std::as_const(m_groupingChildOptions))
            children.append(deepCopy(child));
        children.append(taken.entityOption);
        taken.groupingOption->setOptions(children);
    }
    return taken;
}
