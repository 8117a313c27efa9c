/*
 * Builds the texts shown for merge changes: a title for one change, a title for a changed object,
 * and a counted heading for a kind of object. Titles that name an entity go through namedText,
 * which joins an English lead with the word for the entity type, looks the result up as a
 * translation key and then fills in the name from nameOfEntity. In titles that compare two states,
 * the change's target object supplies the old value and its source object the new one. An unknown
 * type or a missing object mostly ends in an empty string, so callers must accept empty titles.
 */
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/StringFormat.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using namespace VKTMergeProjectDetail;

namespace {

// Default and Merge select one of two translation contexts in titleLookup, while None skips
// translation and uses the English text as it is.
enum class TitleTable { Default, Merge, None };

// The word of each entity type in the common texts, and where those texts are looked up.
struct TitleWord
{
    // Lower case, because it lands in the middle of a key such as "Added document %@". Changing a
    // word changes the lookup key, so the translations must change with it.
    const char *word;
    TitleTable table;
};

// Returns a pointer into a static table, so the result stays valid and the caller must not free
// it.
const TitleWord *titleWordForEntityType(VKTEntityType entityType)
{
    // The position in the table is the numeric entity type, so rows may not be reordered or left
    // out. Type 3, for example, has to find "document" and type 8 "code", in step with the case
    // numbers in titleForResultType.
    static const TitleWord words[] = {
        { "entity", TitleTable::Default },    { "project", TitleTable::Default },
        { "medium", TitleTable::Default },    { "document", TitleTable::Default },
        { "user", TitleTable::Default },      { "layer", TitleTable::None },
        { "quotation", TitleTable::Default }, { "memo", TitleTable::Default },
        { "code", TitleTable::Default },      { "link", TitleTable::Default },
        { "relation", TitleTable::Default },  { "group", TitleTable::Default },
        { "network", TitleTable::Default },   { "query", TitleTable::Default },
        { "transcript", TitleTable::Merge },  { "timestamp", TitleTable::Merge },
    };
    // The table has 16 rows, so types 0 to 15 give a row and 16 or more gives null, which
    // namedText turns into an empty title.
    return entityType < std::size(words) ? &words[entityType] : nullptr;
}

// The English text is itself the key. QCoreApplication::translate returns the key when no
// translation is found, so an untranslated title still reads as English.
QString titleLookup(const QString &english, TitleTable table)
{
    // Held in a named variable because translate takes a bare char pointer, which must stay valid
    // for the whole call.
    const QByteArray key = english.toUtf8();
    switch (table) {
    case TitleTable::Default:
        return QCoreApplication::translate("Localizable", key.constData());
    case TitleTable::Merge:
        return QCoreApplication::translate("VKTMergeProjectAction_", key.constData());
    case TitleTable::None:
        break;
    }
    return VKTEntityView::VKTNonLocalizedString(english);
}

QString titleFormat(const QString &format, const QVariantList &arguments)
{
    return Platform::stringWithFormat(format, arguments);
}

// A value printed between quotes in a from-to title: the empty text when missing.
QString titleValueText(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

// Names arrive in titles already quoted by this helper, which is why formats filled from
// nameOfEntity carry no quotation marks, while the from-to formats filled with raw values have
// their own.
QString titleQuoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

} // namespace

// Tries one class after another and formats the first that fits. The tests for documents and
// quotations stand before the one for VKTEntity, so that these objects get their number prefix
// even though they may also pass as plain entities. A new special case for a kind of entity
// belongs above that general test too.
QString VKTMergeProjectAction::nameOfEntity(Platform::ManagedObject *object) const
{
    // A missing object (the end a broken link lacks) has no name.
    if (!object)
        return {};
    if (auto *color = dynamic_cast<VKTColor *>(object))
        return titleQuoted(color->name());
    // There is no space after the bracket: document 3 named Intro gives (3)"Intro", and a document
    // without a number gives ()"Intro".
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return u"("_s + titleValueText(document->number()) + u")"_s + titleQuoted(document->name());
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object)) {
        // A quotation reaches its document through its layer, and either may be absent. Quotation
        // 12 in document 3 gives (3:12) before the quoted name, and without a document the prefix
        // shrinks to (:12).
        VKTLayer *layer = quotation->layer();
        VKTDocument *document = layer ? layer->document() : nullptr;
        return u"("_s + (document ? titleValueText(document->number()) : QString()) + u":"_s
            + titleValueText(quotation->number()) + u")"_s + titleQuoted(quotation->displayName());
    }
    if (auto *entry = dynamic_cast<VKTSynchroListEntry *>(object)) {
        // A timestamp has no name, so its primary position stands in, without quotes. The shared
        // pointer is kept in a local so the locator lives while it is being turned into text.
        const VKTLocatorPtr locator = entry->primaryLocator();
        return locator ? VKTLocatorView::asString(locator.get()) : QString();
    }
    if (auto *entity = dynamic_cast<VKTEntity *>(object))
        return titleQuoted(entity->name());
    // A node borrows the name of the entity it represents by calling this method again, and is
    // nameless when it represents nothing.
    if (auto *node = dynamic_cast<VKTNode *>(object))
        return node->representedEntity() ? nameOfEntity(node->representedEntity()) : QString();
    if (auto *list = dynamic_cast<VKTWordList *>(object))
        return titleQuoted(list->name());
    if (auto *word = dynamic_cast<VKTWord *>(object))
        return titleQuoted(word->text());
    // Reached when none of the casts fits. The object is known to be non-null here, so its
    // description can be read for the message.
    TAVREL_SOFT_ASSERT_MSG(false, u"Unsuported case: %1"_s.arg(object->description()), return {});
    return {};
}

// The entity is used to find its type and the word for it, and then for the name. The lead is the
// English start of the sentence, such as "Added" or "Changed node for", and must belong to a text
// that the tables know as a whole.
QString VKTMergeProjectAction::namedText(Platform::ManagedObject *entity, const QString &lead) const
{
    const VKTResultType resultType = VKTResultTypeFromEntity(entity);
    const TitleWord *word = titleWordForEntityType(resultType.entityType);
    if (!word)
        return {};
    // Only the lead and the type word go into the key, and the name stays a placeholder. The key
    // is therefore the same for every object of a type and can be translated; with the name joined
    // in, no lookup would match.
    const QString english = lead + u" "_s + QLatin1StringView(word->word) + u" %@"_s;
    // A link is described by its two ends instead of its own name, as in: Added link "A" -> "B".
    // The longer text is a key of its own, so the arrow is added before the lookup. An end that is
    // missing comes out empty.
    if (resultType.entityType == VKTEntityTypeLink) {
        const QString format = titleLookup(english + u" -> %@"_s, word->table);
        return titleFormat(
            format,
            { nameOfEntity(entity->toOne(u"source"_s)), nameOfEntity(entity->toOne(u"target"_s)) });
    }
    return titleFormat(titleLookup(english, word->table), { nameOfEntity(entity) });
}

// Works in two stages. Insertions and deletions need just one of the two objects and are settled
// first; the remaining types compare both states and are handled after the check that both exist.
// Types without a text give an empty title.
QString VKTMergeProjectAction::titleForChange(const VKTObjectChange &change) const
{
    Platform::ManagedObject *source = change.sourceObject();
    Platform::ManagedObject *target = change.targetObject();
    // Serves insertion and deletion alike, with the flag choosing the verb. A null object fails
    // every dynamic_cast and so runs down to the assertion, which prints "nil" for it and leaves
    // the title empty.
    const auto objectTitle = [this](Platform::ManagedObject *object, bool added) -> QString {
        if (auto *color = dynamic_cast<VKTColor *>(object))
            return titleFormat(added ? localized("Added color %@") : localized("Deleted color %@"),
                               { nameOfEntity(color) });
        if (dynamic_cast<VKTEntity *>(object))
            return namedText(object, added ? u"Added"_s : u"Deleted"_s);
        // The title names the represented entity with its type, for example: Added node for code
        // "X". Without such an entity there is nothing to name, and the title stays empty.
        if (auto *node = dynamic_cast<VKTNode *>(object)) {
            if (!node->representedEntity())
                return {};
            return namedText(node->representedEntity(),
                             added ? u"Added node for"_s : u"Deleted node for"_s);
        }
        if (dynamic_cast<VKTWordList *>(object))
            return titleFormat(added ? localized("Added stop or go list %@")
                                     : localized("Deleted stop or go list %@"),
                               { nameOfEntity(object) });
        if (dynamic_cast<VKTWord *>(object))
            return titleFormat(added ? localized("Added word %@") : localized("Deleted word %@"),
                               { nameOfEntity(object) });
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"Unsupported source object: %1"_s.arg(object ? object->description() : u"nil"_s),
            return {});
        return {};
    };
    // Reads the same key from both objects, old value from the target and new value from the
    // source. With name A on the target and B on the source the title is: Changed name from "A" to
    // "B". It dereferences both pointers, so it may be called only below the null check.
    const auto fromTo = [&](const char *format, const QString &key) {
        return titleFormat(
            localized(format),
            { titleValueText(target->valueForKey(key)), titleValueText(source->valueForKey(key)) });
    };
    // Follows a to-one relation and returns the name at its far end, or an empty text when the
    // relation is not set, so a color that was newly assigned reads as a change from "" to its
    // name.
    const auto relatedName = [](Platform::ManagedObject *object, const QString &key) {
        Platform::ManagedObject *related = object ? object->toOne(key) : nullptr;
        return related ? titleValueText(related->valueForKey(u"name"_s)) : QString();
    };

    switch (change.type()) {
    case VKTObjectChangeTypeInsertion:
        return objectTitle(source, true);
    case VKTObjectChangeTypeDeletion:
        return objectTitle(target, false);
    default:
        break;
    }
    // Everything below reads values from one or both objects without testing them again, so this
    // check has to stay ahead of the second switch.
    if (!source || !target)
        return {};
    switch (change.type()) {
    case VKTObjectChangeTypeName:
        return fromTo("Changed name from \"%@\" to \"%@\"", u"name"_s);
    case VKTObjectChangeTypeNumber:
        return titleFormat(localized("Changed number from %@ to %@"),
                           { titleValueText(target->valueForKey(u"number"_s)),
                             titleValueText(source->valueForKey(u"number"_s)) });
    case VKTObjectChangeTypeContent:
        return localized("Changed content");
    case VKTObjectChangeTypeComment:
        return localized("Changed comment");
    case VKTObjectChangeTypeGeoLocation:
        return localized("Changed geo location");
    case VKTObjectChangeTypeLocator:
    case VKTObjectChangeTypeNodeLayout:
        return localized("Changed position");
    case VKTObjectChangeTypeFirstLocator:
        return localized("Changed primary position");
    case VKTObjectChangeTypeSecondLocator:
        return localized("Changed secondary position");
    case VKTObjectChangeTypeColor:
        return titleFormat(localized("Changed color from \"%@\" to \"%@\""),
                           { relatedName(target, u"color"_s), relatedName(source, u"color"_s) });
    case VKTObjectChangeTypeQuery:
        return localized("Changed query");
    case VKTObjectChangeTypeMembers:
        return localized("Changed members");
    case VKTObjectChangeTypeRelation:
        return titleFormat(
            localized("Changed relation from \"%@\" to \"%@\""),
            { relatedName(target, u"relation"_s), relatedName(source, u"relation"_s) });
    case VKTObjectChangeTypeDirection:
        return localized("Changed direction");
    case VKTObjectChangeTypeLayoutDirection:
        return localized("Changed layout direction");
    case VKTObjectChangeTypeLineStyle:
        return localized("Changed line style");
    case VKTObjectChangeTypeLineWidth:
        return localized("Changed line width");
    case VKTObjectChangeTypeShortName:
        return fromTo("Changed short name from \"%@\" to \"%@\"", u"shortName"_s);
    case VKTObjectChangeTypeSymbolicName:
        return fromTo("Changed symbolic name from \"%@\" to \"%@\"", u"symbolicName"_s);
    case VKTObjectChangeTypeFormalType:
        return localized("Changed formal type");
    case VKTObjectChangeTypeWordListType:
        // Only the new state counts. Type 2 is announced as a go list and any other value,
        // including a missing one that converts to 0, as a stop list.
        return titleFormat(localized("Changed to %@"),
                           { source->valueForKey(u"type"_s).toULongLong() == 2
                                 ? localized("Go List")
                                 : localized("Stop List") });
    case VKTObjectChangeTypeWordEnabled:
        // The title states the result, not the transition, so the new value alone decides between
        // the two texts.
        return source->valueForKey(u"enabled"_s).toBool() ? localized("Enabled Word")
                                                          : localized("Disabled Word");
    case VKTObjectChangeTypeWordText:
        return fromTo("Changed word from \"%@\" to \"%@\"", u"text"_s);
    case VKTObjectChangeTypeRegularExpression:
        return source->valueForKey(u"regularExpression"_s).toBool()
            ? localized("Changed to regular expression")
            : localized("Changed to word");
    case VKTObjectChangeTypeWordComment:
        return fromTo("Changed comment from \"%@\" to \"%@\"", u"plainTextComment"_s);
    default:
        return {};
    }
}

// Chooses a plural heading by entity type and, for links, relations and groups, by the matching
// subtype. The count is filled in as given: link type 3 with a count of 12 gives "Codings (12)".
// Combinations without a text return an empty string.
QString VKTMergeProjectAction::titleForResultType(const VKTResultType &resultType,
                                                  quint64 count) const
{
    const auto heading = [count](const QString &format) {
        return titleFormat(format, { QVariant::fromValue(count) });
    };
    switch (resultType.entityType) {
    case 0:
        return heading(localized("Entity (%lu)"));
    case 1:
        return heading(localized("Projects (%lu)"));
    case 2:
        return heading(localized("Media (%lu)"));
    case 3:
        return heading(localized("Documents (%lu)"));
    case 4:
        return heading(localized("Users (%lu)"));
    case 5:
        // Layers bypass translation here just as they do in the word table, where their row is
        // marked None.
        return heading(VKTEntityView::VKTNonLocalizedString(u"Layers (%lu)"_s));
    case 6:
        return heading(localized("Quotations (%lu)"));
    case 7:
        return heading(localized("Memos (%lu)"));
    case 8:
        return heading(localized("Codes (%lu)"));
    case 9:
        // Within links the link type picks the heading, and 0 is the general one. There is no case
        // for 4, so it ends in the empty default, as it does for relations below.
        switch (resultType.linkType) {
        case 0:
            return heading(localized("Links (%lu)"));
        case 1:
            return heading(localized("Code Code Links (%lu)"));
        case 2:
            return heading(localized("Quotation Quotation Links (%lu)"));
        case 3:
            return heading(localized("Codings (%lu)"));
        case 5:
            return heading(localized("Memo Code Links (%lu)"));
        case 6:
            return heading(localized("Quotation Memo Links (%lu)"));
        case 7:
            return heading(localized("Memo Memo Links (%lu)"));
        default:
            return {};
        }
    case 10:
        switch (resultType.relationType) {
        case 0:
            return heading(localized("Relations (%lu)"));
        case 1:
            return heading(localized("Code Code Relations (%lu)"));
        case 2:
            return heading(localized("Quotation Quotation Relations (%lu)"));
        case 3:
            return heading(localized("Code Quotation Relations (%lu)"));
        case 5:
            return heading(localized("Memo Code Relations (%lu)"));
        case 6:
            return heading(localized("Memo Quotation Relations (%lu)"));
        case 7:
            return heading(localized("Memo Memo Relations (%lu)"));
        default:
            return {};
        }
    case 11:
        // A group is named after the type of its members, using the same numbers as the outer
        // switch: 8 means codes in both places.
        switch (resultType.itemEntityType) {
        case 3:
            return heading(localized("Document Groups (%lu)"));
        case 4:
            return heading(localized("User Groups (%lu)"));
        case 7:
            return heading(localized("Memo Groups (%lu)"));
        case 8:
            return heading(localized("Code Groups (%lu)"));
        case 12:
            return heading(localized("Network Groups (%lu)"));
        default:
            // Member types up to 15 without a heading of their own fall back to the general
            // "Groups"; beyond that range the title is empty.
            return resultType.itemEntityType <= 15 ? heading(localized("Groups (%lu)")) : QString();
        }
    case 12:
        return heading(localized("Networks (%lu)"));
    case 13:
        return heading(localized("Queries (%lu)"));
    case 14:
        // Transcripts and timestamps are looked up in the merge table, matching their rows in the
        // word table above.
        return heading(localizedInMergeTable("Transcripts (%lu)"));
    case 15:
        return heading(localizedInMergeTable("Timestamps (%lu)"));
    default:
        return {};
    }
}

// Heading for an object whose changes are listed beneath it, such as: Changed document (3)"Intro".
// The count is accepted but not shown, and a null entity gives an empty title.
QString VKTMergeProjectAction::titleForEntity(Platform::ManagedObject *entity, quint64) const
{
    return entity ? namedText(entity, u"Changed"_s) : QString();
}

// Takes the represented entity, not the node, since the sentence names what the node stands for.
QString VKTMergeProjectAction::titleForNodeEntity(Platform::ManagedObject *entity, quint64) const
{
    return entity ? namedText(entity, u"Changed node for"_s) : QString();
}

// A null list is allowed, because nameOfEntity returns an empty text for it; the sentence then
// simply ends without a name.
QString VKTMergeProjectAction::titleForWordList(VKTWordList *wordList, quint64) const
{
    return titleFormat(localized("Changed stop or go list %@"), { nameOfEntity(wordList) });
}

QString VKTMergeProjectAction::titleForWord(VKTWord *word, quint64) const
{
    return titleFormat(localized("Changed word %@"), { nameOfEntity(word) });
}
