/*
 * Collects helpers that several entity presentations share: sorting by descriptors, joining group
 * titles, counting query results, formatting entity numbers and finding a colour by UUID. Sorting
 * wraps the objects in variants, lets the platform's sorter read their keys through a small access
 * class, and unwraps them again. The entity overload and joinedTitles() both build on that one
 * path, so a change to sortedObjects() reaches them too.
 */
#include "Presentation/VKTPresentationSupport_p.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"

#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

using namespace Qt::StringLiterals;

namespace {

// Reads keys through the object's own key-value coding, so that derived keys (a quotation's
// "sortableObject", a group's "name") sort as the lists read them.
class PresentationSupportKeyValueAccess : public Platform::KeyValueAccess
{
public:
    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        // A variant that does not hold an object reads as an invalid value instead of being
        // dereferenced.
        Platform::Object *target = Platform::objectCast<Platform::Object>(object);
        return target ? target->valueForKey(key) : QVariant();
    }
};

} // namespace

namespace VKTPresentationSupport {

QString currentTextDialectType()
{
    return u"com.tavrel.qhtml2"_s;
}

QList<VKTEntity *> sortedEntities(const QList<VKTEntity *> &entities,
                                  const QList<Platform::SortDescriptor> &descriptors)
{
    // The list is rebuilt with base class pointers because QList<VKTEntity *> does not convert to
    // QList<Platform::Object *>.
    const QList<Platform::Object *> sorted
        = sortedObjects(QList<Platform::Object *>(entities.begin(), entities.end()), descriptors);
    QList<VKTEntity *> result;
    result.reserve(sorted.size());
    // The static cast is valid because only VKTEntity pointers went in and sorting merely reorders
    // them.
    for (Platform::Object *object : sorted)
        result.append(static_cast<VKTEntity *>(object));
    return result;
}

QList<Platform::Object *> sortedObjects(const QList<Platform::Object *> &objects,
                                        const QList<Platform::SortDescriptor> &descriptors)
{
    QVariantList values;
    values.reserve(objects.size());
    for (Platform::Object *object : objects) {
        // Null entries are dropped, so the result can be shorter than the input and positions in
        // the two lists need not correspond.
        if (object)
            values.append(Platform::objectVariant(object));
    }
    // The access object has no state, so one shared instance serves all calls.
    static const PresentationSupportKeyValueAccess access;
    Platform::SortDescriptor::sortObjects(values, descriptors, access);
    QList<Platform::Object *> sorted;
    sorted.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        sorted.append(Platform::objectCast<Platform::Object>(value));
    return sorted;
}

QString joinedTitles(const QSet<VKTEntity *> &groups, VKTEntityType itemEntityType)
{
    // A result type without a default order sorts with an empty descriptor list. Groups that
    // compare equal keep the set's iteration order, which QSet does not define.
    const QList<Platform::SortDescriptor> order
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(
              VKTResultTypeWithItemEntityType(itemEntityType))
              .value_or(QList<Platform::SortDescriptor>());
    QStringList titles;
    for (const VKTEntity *group : sortedEntities(groups, order)) {
        const QString title = VKTEntityView::titleForEntity(group);
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles.join(u", "_s);
}

quint64 validCount(const VKTComputationQueryTermPointer &term)
{
    return term ? quint64(term->validResultIDs().size()) : 0;
}

QString paddedEntityNumber(quint64 number)
{
    // 42 becomes two figure spaces and "42", while 12345 stays as it is. A figure space is as wide
    // as a digit in fonts with equal-width digits, so short numbers line up on the right.
    return QString::number(number).rightJustified(4, QChar(0x2007));
}

Platform::AttributedString attributedNumberAndName(const QString &numberPart, const QString &name)
{
    Platform::ParagraphStyle style;
    style.setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
    Platform::TextAttributes attributes {
        { Platform::FontAttributeName,
          QVariant::fromValue(VKTEntityView::controlContentFont(VKTEntityView::ControlSizeSmall)) },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(style) },
    };
    // Copied before the colour is added, so only the number is dimmed and the name gets no
    // explicit colour.
    Platform::TextAttributes numberAttributes = attributes;
    QColor dimmed = VKTInterfaceColor::text();
    dimmed.setAlphaF(0.6f);
    numberAttributes.insert(Platform::ForegroundColorAttributeName, dimmed);

    Platform::AttributedString result(numberPart, numberAttributes);
    // With an empty name the result is the number part alone.
    if (!name.isEmpty())
        result.append(Platform::AttributedString(name, attributes));
    return result;
}

VKTColor *colorWithUUID(Platform::ManagedObjectContext *context, const QUuid &uuid)
{
    if (!context)
        return nullptr;
    // toRfc4122() gives the UUID's bytes in big-endian order, and the stored attribute has to use
    // the same order to match. The cast turns a result of another class into null.
    return dynamic_cast<VKTColor *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
        *context, u"Color"_s, u"uuidData"_s, uuid.toRfc4122()));
}

} // namespace VKTPresentationSupport
