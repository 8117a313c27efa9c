/*
 * Describes a tree of query terms as sentences for display, one per line with a nesting depth, and
 * supplies the titles used in them. enumerateStringsInContext() has sentenceOfTerm() pick a
 * sentence builder by operation, passes the text to the caller's block, then descends into the
 * terms that builder left over. Builders fold simple sub-terms such as a single entity, a group
 * test or a combinator into their parent's sentence, so the lines do not map one to one onto
 * nodes. Names of stored objects are read through the given context, and titles go through
 * VKTQueryTitles.
 */
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/ValueTransformer.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTQueryTitles_p.h"

#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// What the sentence of a term is and which terms are read after it, one level deeper.
struct TermSentence
{
    // May be empty for a term without wording; the block is still called with it.
    QString text;
    // Holds the term's own sub-terms, or those of a descendant that the text already covers, or
    // nothing when the text says it all. Listing a folded term here would describe it twice.
    VKTEphemeralQueryTerms continuation;
};

// The soft assertion of the synchro kinds, "<file:line> NOT IMPLEMENTED", with no title.
#define EPHEMERAL_VIEW_NOT_IMPLEMENTED()                                                           \
    TAVREL_SOFT_ASSERT_MSG(                                                                        \
        false,                                                                                     \
        u"<%1:%2> NOT IMPLEMENTED"_s.arg(QFileInfo(QString::fromUtf8(__FILE__)).fileName())        \
            .arg(__LINE__),                                                                        \
        return QString())

// The English text itself is what gets looked up, so rewording a title here also changes the
// lookup.
QString ephemeralViewText(const char *english)
{
    return VKTQueryTitles::localized(english);
}

// The arguments fill the placeholders in order and are already text, even for %lu. Their order
// must therefore follow the format string.
QString ephemeralViewFormat(const char *english, const QStringList &arguments)
{
    return VKTQueryTitles::localizedFormat(english, arguments);
}

// The name of a stored object as \a context has it; none for no object or one it does not find.
std::optional<QString> ephemeralViewRegisteredName(const Platform::ManagedObject *object,
                                                   Platform::ManagedObjectContext *context)
{
    if (!object || !context)
        return std::nullopt;
    Platform::Error error;
    // The object may belong to another context, so it is looked up again by its ID and the name is
    // read from the object this context returns. A failed lookup counts as no name, and callers
    // then show "(null)".
    Platform::ManagedObject *registered = context->existingObjectWithID(object->objectID(), &error);
    if (!registered)
        return std::nullopt;
    const QVariant name = registered->valueForKey(u"name"_s);
    if (!name.isValid() || name.isNull())
        return std::nullopt;
    return name.toString();
}

bool isIdentity(const VKTEphemeralQueryTermPointer &term)
{
    // Accepts null, so the result of onlyMember() can be passed in directly. isGroupTest() and
    // isCombinator() do the same.
    return term && term->operation() == VKTComputationQueryOperationIdentity;
}

// Operation 9 with exactly one identity term as its sub-terms.
bool isGroupTest(const VKTEphemeralQueryTermPointer &term)
{
    // This is the shape of "belongs to this one group". The size test has to precede first().
    // Helpers that take a group test dereference this structure without checking it again.
    return term && term->operation() == VKTComputationQueryOperationMemberOfGroup
        && term->subTerms().size() == 1 && isIdentity(term->subTerms().first());
}

bool isCombinator(const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return false;
    const quint64 operation = term->operation();
    // Complement and difference are left out because combinatorSentence() has wording just for
    // all, any and exactly one. They are read as a line of their own instead.
    return operation == VKTComputationQueryOperationSetIntersect
        || operation == VKTComputationQueryOperationSetUnion
        || operation == VKTComputationQueryOperationSetExactlyOne;
}

// The only member of \a terms; null unless there is exactly one.
VKTEphemeralQueryTermPointer onlyMember(const VKTEphemeralQueryTerms &terms)
{
    // Null stands for no members as well as for several, so callers treat both alike when they
    // test for a missing single sub-term.
    return terms.size() == 1 ? terms.first() : nullptr;
}

QString titleOfTerm(const VKTEphemeralQueryTermPointer &term,
                    Platform::ManagedObjectContext *context)
{
    // A null term is passed on as a null entity and gives the quoted "(null)" instead of failing.
    return VKTEphemeralQueryTermView::titleForEntity(term ? term->entity() : nullptr, context);
}

// Table C for the group that a group test's identity names, as \a context has it (its result
// type's item type when the group is not there).
QString groupTitleOfGroupTest(const VKTEphemeralQueryTermPointer &groupTest,
                              Platform::ManagedObjectContext *context)
{
    const VKTEphemeralQueryTermPointer identity = groupTest->subTerms().first();
    // The item type saved in the term is the fallback. The stored group's own item type replaces
    // it when the context finds the group, so the wording follows the group as it is now.
    quint64 itemType = identity->resultType().itemEntityType;
    if (const VKTEntity *entity = identity->entity()) {
        Platform::Error error;
        if (const auto *group = dynamic_cast<const VKTEntityGroup *>(
                context->existingObjectWithID(entity->objectID(), &error)))
            itemType = group->itemEntityTypeValue();
    }
    return VKTEphemeralQueryTermView::titleOfGroupChildCriterionForItemEntityType(itemType);
}

QString identityTitleOfGroupTest(const VKTEphemeralQueryTermPointer &groupTest,
                                 Platform::ManagedObjectContext *context)
{
    return titleOfTerm(groupTest->subTerms().first(), context);
}

QString pluralOf(const VKTEphemeralQueryTermPointer &term)
{
    return VKTEphemeralQueryTermView::titleOfEntitiesWithResultType(term->resultType());
}

QString entityTitleOf(const VKTEphemeralQueryTermPointer &term)
{
    return VKTEphemeralQueryTermView::titleOfEntityChildCriterionForResultType(term->resultType());
}

// "%@ %@ which must match all/any/exactly one of the following rules" for a combinator.
QString combinatorSentence(const QString &verb, const VKTEphemeralQueryTermPointer &combinator)
{
    // "Any" is the starting value and serves the union. With the verb "Is coded with" and a union
    // of codes the result is "Is coded with codes which must match any of the following rules".
    const char *format = "%@ %@ which must match any of the following rules";
    if (combinator->operation() == VKTComputationQueryOperationSetIntersect)
        format = "%@ %@ which must match all of the following rules";
    else if (combinator->operation() == VKTComputationQueryOperationSetExactlyOne)
        format = "%@ %@ which must match exactly one of the following rules";
    return ephemeralViewFormat(format, { verb, pluralOf(combinator) });
}

QString unsignedText(std::optional<qint64> number)
{
    // A missing number reads as 0. The cast shows the value as unsigned, as the %lu in the formats
    // expects.
    return QString::number(quint64(number.value_or(0)));
}

QString stringText(const std::optional<QString> &string)
{
    // Only an unset string becomes "(null)"; a set but empty one is shown as empty quotes by the
    // callers' formats.
    return string ? *string : u"(null)"_s;
}

QString dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return u"(null)"_s;
    // The offset is fixed text, so the conversion to UTC must come first for it to be true. Second
    // 86400 gives "1970-01-02 00:00:00 +0000".
    return date->toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
}

QString rendererTypeWord(const std::optional<QString> &string)
{
    const QString value = string.value_or(QString());
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(u"VKTRendererTypeTransformerName"_s);
    // Without a registered transformer the raw value is shown. A value that the transformer
    // refuses by throwing is reported as a soft assertion with its reason and leaves the word
    // empty.
    if (!transformer)
        return value;
    try {
        return transformer->transformedValue(value).toString();
    } catch (const Platform::InternalInconsistency &refused) {
        TAVREL_SOFT_ASSERT_MSG(false, refused.reason(), return QString());
    }
    return QString();
}

TermSentence relationshipSentence(const VKTEphemeralQueryTerm &term,
                                  Platform::ManagedObjectContext *context)
{
    // The verb comes from the operation and the rest from the shape of the single sub-term.
    // Specific shapes are tested before general ones, because the last return would match whatever
    // reaches it and lose the shorter wording.
    const VKTEphemeralQueryTerms &subTerms = term.subTerms();
    const VKTEphemeralQueryTermPointer only = onlyMember(subTerms);
    QString verb;
    switch (term.operation()) {
    case VKTComputationQueryOperationMemberOfGroup:
    case VKTComputationQueryOperationMemberOfDocument:
        verb = ephemeralViewText("Is in");
        break;
    case VKTComputationQueryOperationGroupContains:
        verb = ephemeralViewText("Group contains");
        break;
    case VKTComputationQueryOperationDocumentContains:
        verb = ephemeralViewText("Document contains");
        break;
    case VKTComputationQueryOperationCreatingUser:
        verb = ephemeralViewText("Created by");
        break;
    case VKTComputationQueryOperationModifyingUser:
        verb = ephemeralViewText("Modified by");
        break;
    case VKTComputationQueryOperationLinkSource:
        verb = ephemeralViewText("Has source");
        break;
    case VKTComputationQueryOperationLinkTarget:
        verb = ephemeralViewText("Has target");
        break;
    default:
        verb = ephemeralViewText("Has relation");
        break;
    }
    // For membership in documents of one group this gives: Is in Documents of group "Interviews".
    // The group test and its identity are both used up, so nothing is left to descend into.
    if (isGroupTest(only))
        return { ephemeralViewFormat("%@ %@ %@",
                                     { verb, groupTitleOfGroupTest(only, context),
                                       identityTitleOfGroupTest(only, context) }),
                 {} };
    if (isIdentity(only))
        return { ephemeralViewFormat("%@ %@ %@",
                                     { verb, entityTitleOf(only), titleOfTerm(only, context) }),
                 {} };
    // Two levels are folded here: a document containing quotations that are coded with one code
    // reads as: Contains code "Theme". This must precede the combinator and fallback branches,
    // which would name the quotations in between.
    if (term.operation() == VKTComputationQueryOperationDocumentContains && only
        && only->operation() == VKTComputationQueryOperationHasLinkToTag) {
        const VKTEphemeralQueryTerms &codes = only->subTerms();
        const VKTEphemeralQueryTermPointer code = onlyMember(codes);
        if (isIdentity(code))
            return { ephemeralViewFormat("Contains code %@", { titleOfTerm(code, context) }), {} };
        if (isGroupTest(code))
            return { ephemeralViewFormat("Contains codes of group %@",
                                         { identityTitleOfGroupTest(code, context) }),
                     {} };
        // With no code term or several, the link term itself is handed on and gets its own
        // sentence one level deeper.
        if (!code)
            return { ephemeralViewText(
                         "Contains codes which must match any of the following rules"),
                     subTerms };
        const char *format = "Contains codes which must match any of the following rules";
        if (code->operation() == VKTComputationQueryOperationSetIntersect)
            format = "Contains codes which must match all of the following rules";
        else if (code->operation() == VKTComputationQueryOperationSetExactlyOne)
            format = "Contains codes which must match exactly one of the following rules";
        return { ephemeralViewText(format), code->subTerms() };
    }
    // No or several sub-terms give an empty line at this depth, with the sub-terms still listed
    // below it.
    if (!only)
        return { QString(u""_s), subTerms };
    // The combinator's all, any or exactly one is already in this sentence, so its children follow
    // directly at the next depth and it gets no line itself.
    if (isCombinator(only))
        return { combinatorSentence(verb, only), only->subTerms() };
    // Here the single sub-term is neither folded nor skipped: it becomes the one rule listed below
    // the sentence.
    return { ephemeralViewFormat("%@ %@ which must match any of the following rules",
                                 { verb, pluralOf(only) }),
             subTerms };
}

TermSentence linkSentence(const VKTEphemeralQueryTerm &term,
                          Platform::ManagedObjectContext *context)
{
    const VKTEphemeralQueryTerms &subTerms = term.subTerms();
    const VKTEphemeralQueryTermPointer only = onlyMember(subTerms);
    // Links to quotations and to memos share the "Has link to" wording; links to tags alone use
    // "Is coded with".
    const bool coded = term.operation() == VKTComputationQueryOperationHasLinkToTag;
    QString verb = coded ? ephemeralViewText("Is coded with") : ephemeralViewText("Has link to");
    if (isIdentity(only))
        return { ephemeralViewFormat("%@ %@ %@",
                                     { verb, entityTitleOf(only), titleOfTerm(only, context) }),
                 {} };
    if (isGroupTest(only))
        return { ephemeralViewFormat("%@ %@ %@",
                                     { verb, groupTitleOfGroupTest(only, context),
                                       identityTitleOfGroupTest(only, context) }),
                 {} };
    // A step through the code tree is merged into the verb, so that the sentence can name the code
    // or group that the step starts from.
    if (only
        && (only->operation() == VKTComputationQueryOperationAllDescendantsOfTag
            || only->operation() == VKTComputationQueryOperationAllAncestorsOfTag
            || only->operation() == VKTComputationQueryOperationSiblingsOfTag)) {
        switch (only->operation()) {
        case VKTComputationQueryOperationAllDescendantsOfTag:
            verb = coded ? ephemeralViewText("Is coded with children of")
                         : ephemeralViewText("Has link to children of");
            break;
        case VKTComputationQueryOperationAllAncestorsOfTag:
            verb = coded ? ephemeralViewText("Is coded with parents of")
                         : ephemeralViewText("Has link to parents of");
            break;
        default:
            verb = coded ? ephemeralViewText("Is coded with siblings of")
                         : ephemeralViewText("Has link to siblings of");
            break;
        }
        // This is the term the tree step starts from. For a link to the descendants of one code
        // the result is: Is coded with children of Code "Theme".
        const VKTEphemeralQueryTermPointer inner = onlyMember(only->subTerms());
        if (isIdentity(inner))
            return { ephemeralViewFormat(
                         "%@ %@ %@", { verb, entityTitleOf(inner), titleOfTerm(inner, context) }),
                     {} };
        if (isGroupTest(inner))
            return { ephemeralViewFormat("%@ %@ %@",
                                         { verb, groupTitleOfGroupTest(inner, context),
                                           identityTitleOfGroupTest(inner, context) }),
                     {} };
        // Two nodes, the tree step and the combinator, are covered by this sentence, so reading
        // goes on with the combinator's children.
        if (isCombinator(inner))
            return { combinatorSentence(verb, inner), inner->subTerms() };
        // Otherwise the rules below, with the new verb (here S holds exactly the code-tree term).
        return { ephemeralViewFormat("%@ %@ which must match any of the following rules",
                                     { verb, pluralOf(only) }),
                 subTerms };
    }
    // A link to quotations that lie in a document is worded by the document, skipping the
    // quotations: Used in document "Notes". It has to come before the general branches below,
    // which would speak of quotations.
    if (term.operation() == VKTComputationQueryOperationHasLinkToQuotation && only
        && only->operation() == VKTComputationQueryOperationMemberOfDocument) {
        const VKTEphemeralQueryTermPointer document = onlyMember(only->subTerms());
        if (isGroupTest(document))
            return { ephemeralViewFormat("Used in documents of group %@",
                                         { identityTitleOfGroupTest(document, context) }),
                     {} };
        if (isIdentity(document))
            return { ephemeralViewFormat("Used in document %@", { titleOfTerm(document, context) }),
                     {} };
        // The membership term is passed on whole and produces its own "Is in" sentence one level
        // deeper.
        return { ephemeralViewText("Used in documents which must match any of the following rules"),
                 subTerms };
    }
    if (!only)
        return { QString(u""_s), subTerms };
    if (isCombinator(only))
        return { combinatorSentence(verb, only), only->subTerms() };
    return { ephemeralViewFormat("%@ %@ which must match any of the following rules",
                                 { verb, pluralOf(only) }),
             subTerms };
}

TermSentence codeTreeSentence(const VKTEphemeralQueryTerm &term,
                              Platform::ManagedObjectContext *context)
{
    // The wording says "code" throughout and does not consult the sub-term's result type, unlike
    // the other builders. A single code gives: Children of code "Theme".
    const VKTEphemeralQueryTerms &subTerms = term.subTerms();
    const VKTEphemeralQueryTermPointer only = onlyMember(subTerms);
    QString head;
    switch (term.operation()) {
    case VKTComputationQueryOperationAllDescendantsOfTag:
        head = ephemeralViewText("Children of");
        break;
    case VKTComputationQueryOperationAllAncestorsOfTag:
        head = ephemeralViewText("Parents of");
        break;
    default:
        head = ephemeralViewText("Siblings of");
        break;
    }
    if (isIdentity(only))
        return { ephemeralViewFormat("%@ code %@", { head, titleOfTerm(only, context) }), {} };
    if (isGroupTest(only))
        return { ephemeralViewFormat("%@ codes of group %@",
                                     { head, identityTitleOfGroupTest(only, context) }),
                 {} };
    // No or several sub-terms still get a full sentence here, where the relationship and link
    // builders return an empty one.
    if (!only)
        return { ephemeralViewFormat("%@ codes which must match any of the following rules",
                                     { head }),
                 subTerms };
    // For the three combinators the sentence states how the rules combine and reading continues
    // with their children.
    if (only->operation() == VKTComputationQueryOperationSetIntersect)
        return { ephemeralViewFormat("%@ codes which must match all of the following rules",
                                     { head }),
                 only->subTerms() };
    if (only->operation() == VKTComputationQueryOperationSetExactlyOne)
        return { ephemeralViewFormat("%@ codes which must match exactly one of the following rules",
                                     { head }),
                 only->subTerms() };
    if (only->operation() == VKTComputationQueryOperationSetUnion)
        return { ephemeralViewFormat("%@ codes which must match any of the following rules",
                                     { head }),
                 only->subTerms() };
    // Any other single term stays in the list and is described on its own line, as its own wording
    // is not part of this sentence.
    return { ephemeralViewFormat("%@ codes which must match any of the following rules", { head }),
             subTerms };
}

TermSentence simpleSentence(const VKTEphemeralQueryTerm &term,
                            Platform::ManagedObjectContext *context)
{
    using namespace VKTEphemeralQueryTermView;
    const VKTEphemeralQueryTerms &all = term.subTerms();
    // Both titles are worked out before the operation is known, so they are also asked for where
    // the sentence uses neither. An unknown comparator leaves a null string in its place.
    const QString comparator = titleForComparator(term.comparator());
    const QString plural = titleOfEntitiesWithResultType(term.resultType());
    switch (term.operation()) {
    case VKTComputationQueryOperationUndefined:
        return { ephemeralViewText("Undefined"), all };
    case VKTComputationQueryOperationIdentity:
        return { ephemeralViewFormat("Is %@", { titleForEntity(term.entity(), context) }), {} };
    case VKTComputationQueryOperationNumber:
        return { ephemeralViewFormat("Number %@ %lu", { comparator, unsignedText(term.number()) }),
                 {} };
    case VKTComputationQueryOperationName:
        return { ephemeralViewFormat("Name %@ \"%@\"", { comparator, stringText(term.string()) }),
                 {} };
    case VKTComputationQueryOperationComment:
        return {
            ephemeralViewFormat("Comment %@ \"%@\"", { comparator, stringText(term.string()) }), {}
        };
    case VKTComputationQueryOperationTextContent:
        return { ephemeralViewFormat("Text %@ \"%@\"", { comparator, stringText(term.string()) }),
                 {} };
    case VKTComputationQueryOperationRendererType:
        // The word is shown without quotes, since it is a translated type name and not text the
        // user entered.
        return { ephemeralViewFormat("Type %@ %@", { comparator, rendererTypeWord(term.string()) }),
                 {} };
    case VKTComputationQueryOperationCreationDate:
        return { ephemeralViewFormat("Creation date %@ \"%@\"",
                                     { comparator, dateText(term.date()) }),
                 {} };
    case VKTComputationQueryOperationModificationDate:
        return { ephemeralViewFormat("Modification date %@ \"%@\"",
                                     { comparator, dateText(term.date()) }),
                 {} };
    case VKTComputationQueryOperationHasQueryTerm:
        return { term.flag() ? ephemeralViewText("Is smart") : ephemeralViewText("Is not smart"),
                 {} };
    case VKTComputationQueryOperationHasComment:
        return { term.flag() ? ephemeralViewText("Has comment")
                             : ephemeralViewText("Has no comment"),
                 {} };
    case VKTComputationQueryOperationHasColor: {
        const std::optional<QString> name = ephemeralViewRegisteredName(term.color(), context);
        // No colour and a colour whose name cannot be read are different cases: the first reads
        // "Has no color", the second "Has color (null)".
        if (!term.color())
            return { ephemeralViewText("Has no color"), {} };
        return { ephemeralViewFormat("Has color %@", { name.value_or(u"(null)"_s) }), {} };
    }
    case VKTComputationQueryOperationSetComplement:
        // A complement is worded as matching none of its rules, which spares the reader a separate
        // negation line.
        return { ephemeralViewFormat("All %@ which must match none of the following rules",
                                     { plural }),
                 all };
    case VKTComputationQueryOperationSetIntersect:
        return { ephemeralViewFormat("All %@ which must match all of the following rules",
                                     { plural }),
                 all };
    case VKTComputationQueryOperationSetUnion:
        return { ephemeralViewFormat("All %@ which must match any of the following rules",
                                     { plural }),
                 all };
    case VKTComputationQueryOperationSetExactlyOne:
        return { ephemeralViewFormat("All %@ which must match exactly one of the following rules",
                                     { plural }),
                 all };
    case VKTComputationQueryOperationSetDifference:
        // The order of the sub-terms carries meaning here: the first is the set taken from and the
        // rest are removed. The lines below keep that order.
        return { ephemeralViewFormat("Difference %@ which must match the first of the following "
                                     "rules, but not remaining rules",
                                     { plural }),
                 all };
    case VKTComputationQueryOperationQuotationCooccurrence:
        return { ephemeralViewText("Quotation cooccurrence"), all };
    case VKTComputationQueryOperationQuotationEncloses:
        return { ephemeralViewText("Quotations enclosing quotations"), all };
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
        return { ephemeralViewText("Quotations being enclosed by quotations"), all };
    case VKTComputationQueryOperationQuotationOverlapAtStart:
        return { ephemeralViewText("Quotations overlapping at start"), all };
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
        return { ephemeralViewText("Quotations overlapping at end"), all };
    case VKTComputationQueryOperationQuotationFollows:
        // The number is the largest allowed distance; when it is unset the sentence shows 0.
        return { ephemeralViewFormat("Quotations following quotations with max. distance %lu",
                                     { unsignedText(term.number()) }),
                 all };
    case VKTComputationQueryOperationQuotationPrecedes:
        return { ephemeralViewFormat("Quotations preceding quotations with max. distance %lu",
                                     { unsignedText(term.number()) }),
                 all };
    case VKTComputationQueryOperationEmpty:
        return { ephemeralViewText("Empty"), all };
    case VKTComputationQueryOperationAll:
        return { ephemeralViewText("All"), all };
    default:
        // An operation without wording still passes on its sub-terms, so the readable part of the
        // tree below it is not lost.
        return { QString(u""_s), all };
    }
}

TermSentence sentenceOfTerm(const VKTEphemeralQueryTerm &term,
                            Platform::ManagedObjectContext *context)
{
    // The builders end in a default of their own: "Has relation" for relationships and "Siblings
    // of" for the code tree. An operation added to a group here needs its own case there too, or
    // it gets that wording.
    switch (term.operation()) {
    case VKTComputationQueryOperationMemberOfGroup:
    case VKTComputationQueryOperationGroupContains:
    case VKTComputationQueryOperationMemberOfDocument:
    case VKTComputationQueryOperationDocumentContains:
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
    case VKTComputationQueryOperationLinkSource:
    case VKTComputationQueryOperationLinkTarget:
    case VKTComputationQueryOperationRelation:
        return relationshipSentence(term, context);
    case VKTComputationQueryOperationHasLinkToTag:
    case VKTComputationQueryOperationHasLinkToQuotation:
    case VKTComputationQueryOperationHasLinkToMemo:
        return linkSentence(term, context);
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        return codeTreeSentence(term, context);
    default:
        return simpleSentence(term, context);
    }
}

} // namespace

namespace VKTEphemeralQueryTermView {

void enumerateStringsInContext(const VKTEphemeralQueryTerm &term,
                               Platform::ManagedObjectContext *context, const StringBlock &block)
{
    // Starts at depth 0, the level of the term passed in.
    enumerateStringsInContext(term, context, 0, block);
}

void enumerateStringsInContext(const VKTEphemeralQueryTerm &term,
                               Platform::ManagedObjectContext *context, quint64 depth,
                               const StringBlock &block)
{
    // The context is required because the group titles dereference it without a test.
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(block);
    const TermSentence sentence = sentenceOfTerm(term, context);
    // The block runs before the descent, so a parent's line comes ahead of its children's. An
    // intersection of two name rules on documents gives "All documents which must match all of the
    // following rules" at depth 0, then both name lines at depth 1.
    block(sentence.text, depth);
    for (const VKTEphemeralQueryTermPointer &next : sentence.continuation) {
        // Null entries are skipped without a line.
        if (next)
            enumerateStringsInContext(*next, context, depth + 1, block);
    }
}

QString titleForComparator(quint64 comparator)
{
    // These are the numbers that validateAt() in the restoring code refuses per operation, so the
    // two must agree on their meaning. Values without a case give a null string.
    switch (comparator) {
    case 0:
        return ephemeralViewText("is less than");
    case 1:
        return ephemeralViewText("is less than or equal to");
    case 2:
        return ephemeralViewText("is greater than");
    case 3:
        return ephemeralViewText("is greater than or equal to");
    case 4:
        return ephemeralViewText("is");
    case 5:
        return ephemeralViewText("is not");
    case 6:
        return ephemeralViewText("matches");
    case 7:
        return ephemeralViewText("like");
    case 8:
        return ephemeralViewText("begins with");
    case 9:
        return ephemeralViewText("ends with");
    case 99:
        return ephemeralViewText("contains");
    default:
        return QString();
    }
}

QString titleOfEntityChildCriterionForResultType(const VKTResultType &resultType)
{
    // The entity type is the index, so the order is fixed and a new name can just go at the end.
    // There are 14 names, for types 0 to 13.
    static const char *const names[]
        = { "Entity", "Project", "Medium", "Document", "User",  "Layer",   "Quotation",
            "Memo",   "Code",    "Link",   "Relation", "Group", "Network", "Query" };
    if (resultType.entityType < std::size(names))
        return ephemeralViewText(names[resultType.entityType]);
    // Types 14 and 15 are possible but have no title and raise the soft assertion; anything above
    // 15 gives a null string silently.
    if (resultType.entityType <= 15) {
        EPHEMERAL_VIEW_NOT_IMPLEMENTED();
    }
    return QString();
}

QString titleOfGroupChildCriterionForItemEntityType(quint64 itemEntityType)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return ephemeralViewText("Documents of group");
    case VKTEntityTypeUser:
        return ephemeralViewText("Users of group");
    case VKTEntityTypeMemo:
        return ephemeralViewText("Memos of group");
    case VKTEntityTypeTag:
        return ephemeralViewText("Codes of group");
    case VKTEntityTypeNetwork:
        return ephemeralViewText("Networks of group");
    default:
        // Item types up to 15 without wording of their own, including 0, share the general title,
        // with no assertion. Larger values give a null string.
        return itemEntityType <= 15 ? ephemeralViewText("Entities of group") : QString();
    }
}

QString titleOfQueryChildCriterionForItemEntityType(const VKTResultType &resultType)
{
    // Indexed by entity type in the same order as the singular names, and with the same treatment
    // of types beyond the table.
    static const char *const names[]
        = { "Entities of query", "Projects of query", "Media of query",      "Documents of query",
            "Users of query",    "Layers of query",   "Quotations of query", "Memos of query",
            "Codes of query",    "Links of query",    "Relations of query",  "Groups of query",
            "Networks of query", "Queries of query" };
    if (resultType.entityType < std::size(names))
        return ephemeralViewText(names[resultType.entityType]);
    if (resultType.entityType <= 15) {
        EPHEMERAL_VIEW_NOT_IMPLEMENTED();
    }
    return QString();
}

QString titleOfEntitiesWithResultType(const VKTResultType &resultType)
{
    // The three empty slots, 9 to 11, are links, relations and groups, whose plural depends on a
    // second type and is chosen in the switch below.
    static const char *const plain[]
        = { "entities", "projects", "media", "documents", "users", "layers",   "quotations",
            "memos",    "codes",    nullptr, nullptr,     nullptr, "networks", "queries" };
    // Indexed by link type: 2 gives "quotation quotation links". Slot 4 is empty because no such
    // link type exists, and the lookup tests for it so that a null pointer is not passed on.
    static const char *const links[]
        = { "links", "code code links", "quotation quotation links", "code quotation links",
            nullptr, "memo code links", "memo quotation links",      "memo memo links" };
    static const char *const relations[] = { "relations",
                                             "code code relations",
                                             "quotation quotation relations",
                                             "code quotation relations",
                                             nullptr,
                                             "memo code relations",
                                             "memo quotation relations",
                                             "memo memo relations" };
    switch (resultType.entityType) {
    case VKTEntityTypeLink:
        if (resultType.linkType < std::size(links) && links[resultType.linkType])
            return ephemeralViewText(links[resultType.linkType]);
        return QString();
    case VKTEntityTypeRelation:
        if (resultType.relationType < std::size(relations) && relations[resultType.relationType])
            return ephemeralViewText(relations[resultType.relationType]);
        return QString();
    case VKTEntityTypeGroup:
        switch (resultType.itemEntityType) {
        case VKTEntityTypeUser:
            return ephemeralViewText("user groups");
        case VKTEntityTypeMemo:
            return ephemeralViewText("memo groups");
        case VKTEntityTypeTag:
            return ephemeralViewText("code groups");
        case VKTEntityTypeNetwork:
            return ephemeralViewText("network groups");
        default:
            // Document groups and groups without an item type both end up here with the plain
            // word.
            return ephemeralViewText("groups");
        }
    default:
        // The bound is tested before the slot is read. Types 14 and 15 fall through to the soft
        // assertion, larger ones to the null string.
        if (resultType.entityType < std::size(plain) && plain[resultType.entityType])
            return ephemeralViewText(plain[resultType.entityType]);
        if (resultType.entityType <= 15) {
            EPHEMERAL_VIEW_NOT_IMPLEMENTED();
        }
        return QString();
    }
}

QString titleForEntity(const VKTEntity *entity, Platform::ManagedObjectContext *context)
{
    // The quotes belong to the title, so callers must not add their own. They also surround the
    // "(null)" shown for a missing object or name.
    return ephemeralViewFormat(
        "\"%@\"", { ephemeralViewRegisteredName(entity, context).value_or(u"(null)"_s) });
}

} // namespace VKTEphemeralQueryTermView
