/*
 * Builds the texts, icons, colour chips and drag images by which entities are shown.
 * attributedTitleForEntity picks the parts that suit the entity's kind, taking counts from the
 * query helpers, and attributedTitle joins them into one string; links are built from the titles
 * of their two ends. Images enter such strings as attachments, which a cache shared by the whole
 * process and guarded by one mutex hands out again while a title still holds them.
 * dragImageForEntities paints those same titles and gets each icon back from that cache through
 * imageOfAttachment, so a title has to stay alive while it is painted.
 */
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntity+VKTView_p.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/TextAttachment.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace VKTEntityView {

namespace {

// Pixels per point of the images made here. Drawing code works in points; only transparentImage
// converts.
constexpr qreal imagePixelRatio = 2.0;

VKTDocument *documentOfQuotation(const VKTQuotation *quotation)
{
    const VKTLayer *layer = quotation->layer();
    return layer ? layer->document() : nullptr;
}

// A quotation without layer or document counts as belonging to document 0, so its number reads
// "0:12" instead of failing. The quotation itself must not be null.
quint64 documentNumberOfQuotation(const VKTQuotation *quotation)
{
    const VKTDocument *document = documentOfQuotation(quotation);
    return document ? document->numberValue() : 0;
}

// An empty transparent image of \a width × \a height points.
QImage transparentImage(double width, double height)
{
    // Sizes are rounded up to whole pixels and kept at 1 or more, because a QImage without width
    // or height is null and cannot be painted on. 270 × 55 points become 540 × 110 pixels.
    QImage image(qMax(1, int(std::ceil(width * imagePixelRatio))),
                 qMax(1, int(std::ceil(height * imagePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before anyone draws on it or returns
    // it as it is.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(imagePixelRatio);
    return image;
}

// The colour shaded \a level towards black.
QColor shadow(const QColor &color, double level)
{
    // Each channel is scaled by 1 − level and the alpha is kept: with level 0.4, a red of 1.0
    // becomes 0.6.
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(float(rgb.redF() * (1.0 - level)), float(rgb.greenF() * (1.0 - level)),
                            float(rgb.blueF() * (1.0 - level)), rgb.alphaF());
}

// Two kinds of absence are kept apart: no colour object gives an invalid QColor, which is later
// drawn as nothing or replaced by the caller, while a colour object without a usable foreground
// gives white.
QColor chipColor(const VKTColor *color)
{
    if (!color)
        return {};
    const QColor foreground = color->foregroundNSColor();
    return foreground.isValid() ? foreground : VKTInterfaceColor::white();
}

// Attachments live as long as the titles that hold them: the cache keeps them weakly, and the
// last title to let one go takes its entry out. One image per colour and size is shared, so
// that titles of one colour share their attachment while any of them is alive.
struct AttachmentCache
{
    // Guards all three tables. It is not recursive, and the attachments' deleter locks it too, so
    // the last strong reference to an attachment must never be dropped while it is held.
    std::mutex mutex;
    struct Entry
    {
        std::weak_ptr<Platform::TextAttachment> attachment;
        QImage image;
    };
    // Finds the attachment for an image by QImage::cacheKey(), which copies of an image share
    // until one of them is changed.
    QHash<qint64, Entry> byImage;
    // The way back from an attachment to its image, by address. The address is only valid as a key
    // while the attachment lives, so the deleter removes the entry before it frees the memory.
    QHash<const Platform::TextAttachment *, QImage> images;
    // Chips by colour and size in 1/64 points. Unlike attachments they are held strongly and stay
    // for the life of the process, which keeps their cacheKey() stable for byImage.
    QHash<std::pair<QRgb, qint64>, QImage> chips;
};

AttachmentCache &attachmentCache()
{
    static AttachmentCache cache;
    return cache;
}

// The colour chip of \a color and \a size, drawn once.
QImage drawColorChip(const QColor &color, double size);

} // namespace

namespace Internal {

// One living attachment has an entry in both tables and so counts as 2. Chips are not counted, and
// the number returns to its earlier value once the titles are gone.
qsizetype attachmentCacheCount()
{
    AttachmentCache &cache = attachmentCache();
    const std::lock_guard lock(cache.mutex);
    return cache.byImage.size() + cache.images.size();
}

} // namespace Internal

// Any value other than small and mini, unknown ones included, gets the regular size of 13 points.
double systemFontSizeForControlSize(int controlSize)
{
    switch (controlSize) {
    case ControlSizeSmall:
        return 11.0;
    case ControlSizeMini:
        return 9.0;
    default:
        return 13.0;
    }
}

Platform::Font controlContentFont(int controlSize)
{
    return Platform::Font::systemFont(systemFontSizeForControlSize(controlSize));
}

QString humanReadableStringForEntityType(quint64 entityType)
{
    // The position in this table is the number of the entity type, so entries must not be
    // reordered or inserted in the middle. Numbers from 16 on give a null text.
    static const char *const names[]
        = { "Unknown",   "Project", "Medium",     "Document", "User",     "Layer",
            "Quotation", "Memo",    "Code",       "Link",     "Relation", "Group",
            "Network",   "Query",   "Transcript", "Timestamp" };
    if (entityType >= std::size(names))
        return {};
    const char *name = names[entityType];
    // The last two names are looked up under a prefixed key, for example
    // "VKTEntity+VKTView_.Transcript", but fall back to the bare name. The limit 14 is tied to
    // their place in the table.
    if (entityType >= 14)
        return VKTLocalization::VKTLocalizedString(
            QByteArray("VKTEntity+VKTView_.").append(name).constData(), QString::fromLatin1(name));
    return VKTLocalization::VKTLocalizedString(name, QString::fromLatin1(name));
}

QString titleForEntity(const VKTEntity *entity)
{
    if (!entity)
        return {};
    // Links are titled by their ends, recursively when an end is itself a link. Both titles go
    // into one arg() call, which replaces the two markers in a single pass; chained calls would
    // also replace a "%2" that happens to occur in the first title.
    if (const auto *link = dynamic_cast<const VKTLink *>(entity))
        return u"%1 → %2"_s.arg(titleForEntity(link->sourceEntity()),
                                titleForEntity(link->targetEntity()));
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return quotation->displayName();
    return entity->name();
}

QImage iconImageOfEntity(const VKTEntity *entity)
{
    // The key is checked before it is read, so an entity kind without an icon gives a null image.
    if (!entity || !VKTPresentationKeys::answersKey(*entity, u"iconImage"_s))
        return {};
    return VKTPresentationKeys::valueForKey(*entity, u"iconImage"_s).value<QImage>();
}

QImage disabledIconImageOfEntity(const VKTEntity *entity)
{
    if (entity && VKTPresentationKeys::answersKey(*entity, u"disabledIconImage"_s))
        return VKTPresentationKeys::valueForKey(*entity, u"disabledIconImage"_s).value<QImage>();
    // Kinds without a disabled icon of their own show the normal one; a null entity also ends here
    // and gives a null image.
    return iconImageOfEntity(entity);
}

// Only tags and relations have a colour. Null is returned both for other kinds and for a null
// entity, since dynamic_cast passes null through.
VKTColor *colorOfEntity(const VKTEntity *entity)
{
    if (const auto *tag = dynamic_cast<const VKTTag *>(entity))
        return tag->color();
    if (const auto *relation = dynamic_cast<const VKTRelation *>(entity))
        return relation->color();
    return nullptr;
}

// Has three outcomes: an invalid colour for kinds that cannot have one, the clear colour for a tag
// or relation without a usable one, and otherwise the foreground colour. chipColor differs in
// giving white for an unusable foreground.
QColor NSColorOfEntity(const VKTEntity *entity)
{
    if (!dynamic_cast<const VKTTag *>(entity) && !dynamic_cast<const VKTRelation *>(entity))
        return {};
    const VKTColor *color = colorOfEntity(entity);
    const QColor foreground = color ? color->foregroundNSColor() : QColor();
    return foreground.isValid() ? foreground : VKTInterfaceColor::clear();
}

QImage colorImageForEntity(const VKTEntity *entity)
{
    return imageForColor(colorOfEntity(entity));
}

QImage imageForColor(const VKTColor *color, double size)
{
    return imageForNSColor(chipColor(color), size);
}

QImage imageForNSColor(const QColor &color, double size)
{
    // Without a colour the result is an empty image of the requested size, so the layout stays the
    // same. It is made anew each time and is not shared.
    if (!color.isValid())
        return transparentImage(size, size);
    // Shared per colour and size: a title made again finds the same image, and so the same
    // attachment, instead of a new one each time.
    AttachmentCache &cache = attachmentCache();
    // The size is rounded to 1/64 point so that it can be compared exactly: 12.0 becomes 768.
    // Colours count as equal when their 8-bit channels are.
    const std::pair<QRgb, qint64> key { color.rgba(), qint64(std::llround(size * 64.0)) };
    {
        const std::lock_guard lock(cache.mutex);
        const auto found = cache.chips.constFind(key);
        if (found != cache.chips.constEnd())
            return *found;
    }
    // Drawn without holding the lock, so other threads are not kept waiting. Two threads may then
    // draw the same chip, and the later insert replaces the earlier one.
    const QImage image = drawColorChip(color, size);
    const std::lock_guard lock(cache.mutex);
    return *cache.chips.insert(key, image);
}

namespace {

QImage drawColorChip(const QColor &color, double size)
{
    QImage image = transparentImage(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the width of the outline, which is centred on the path: at size 12 the path
    // runs from 0.5 to 11.5 and the outline from 0 to 12, just inside the image.
    const QRectF ellipse(0.5, 0.5, size - 1.0, size - 1.0);
    painter.setBrush(color);
    painter.setPen(QPen(shadow(color, 0.4), 1.0));
    painter.drawEllipse(ellipse);
    painter.end();
    return image;
}

} // namespace

// The variant's type depends on the kind: a document gives its number, a quotation the text
// "document:quotation", such as "3:12", and everything else an invalid variant.
QVariant numberOfEntity(const VKTEntity *entity)
{
    if (const auto *document = dynamic_cast<const VKTDocument *>(entity))
        return QVariant::fromValue(document->numberValue());
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return u"%1:%2"_s.arg(documentNumberOfQuotation(quotation)).arg(quotation->numberValue());
    return {};
}

QVariant suffixForEntity(const VKTEntity *entity)
{
    // The query helpers take non-const pointers, hence the cast. Which count is shown depends on
    // the kind: quotations for documents, tags and memos, linked tags for quotations, members for
    // groups and nodes for networks.
    auto *mutableEntity = const_cast<VKTEntity *>(entity);
    if (auto *document = dynamic_cast<VKTDocument *>(mutableEntity))
        return QVariant::fromValue(VKTDocumentQueries::allQuotationsCount(document));
    if (auto *quotation = dynamic_cast<VKTQuotation *>(mutableEntity))
        return QVariant::fromValue(VKTQuotationQueries::linkedWithTagsCount(quotation));
    if (auto *tag = dynamic_cast<VKTTag *>(mutableEntity))
        return QVariant::fromValue(VKTTagQueries::linkedWithQuotationsCount(tag));
    if (auto *group = dynamic_cast<VKTEntityGroup *>(mutableEntity))
        return QVariant::fromValue(VKTEntityGroupQueries::allEntitiesCount(group));
    if (auto *memo = dynamic_cast<VKTMemo *>(mutableEntity))
        return QVariant::fromValue(VKTMemoQueries::linkedWithQuotationsCount(memo));
    if (auto *network = dynamic_cast<VKTNetwork *>(mutableEntity))
        return QVariant::fromValue(quint64(network->numberOfAllNodes()));
    return {};
}

// The query terms that stand behind the counts of suffixForEntity. A network's count is read from
// the network itself and has no term, so networks give an empty list.
QList<std::shared_ptr<VKTComputationQueryTerm>> suffixQueryTermsForEntity(const VKTEntity *entity)
{
    auto *mutableEntity = const_cast<VKTEntity *>(entity);
    if (const auto *link = dynamic_cast<const VKTLink *>(entity);
        link && entity->entityType() == VKTEntityTypeLink) {
        // A link shows the counts of both its ends, so it depends on the terms of both: one from a
        // quotation to a tag gives two. Ends that are links are skipped, which limits the
        // recursion to one level.
        QList<std::shared_ptr<VKTComputationQueryTerm>> ends;
        for (const VKTEntity *end : { link->sourceEntity(), link->targetEntity() }) {
            if (end && end->entityType() != VKTEntityTypeLink)
                ends.append(suffixQueryTermsForEntity(end));
        }
        return ends;
    }
    VKTComputationQueryTermPointer term;
    if (auto *document = dynamic_cast<VKTDocument *>(mutableEntity))
        term = VKTDocumentQueries::allQuotationsComputationQueryTerm(document);
    else if (auto *quotation = dynamic_cast<VKTQuotation *>(mutableEntity))
        term = VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation);
    else if (auto *tag = dynamic_cast<VKTTag *>(mutableEntity))
        term = VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag);
    else if (auto *group = dynamic_cast<VKTEntityGroup *>(mutableEntity))
        term = VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group);
    else if (auto *memo = dynamic_cast<VKTMemo *>(mutableEntity))
        term = VKTMemoQueries::linkedWithQuotationsComputationQueryTerm(memo);
    if (!term)
        return {};
    return { term };
}

QString suffixTooltipForEntity(const VKTEntity *entity)
{
    // The format is localised first and the number put in afterwards, so a translation can place
    // "%li" where it needs it. "Quotations: %li" with 12 gives "Quotations: 12".
    const auto line = [](const char *format, quint64 count) {
        return VKTLocalization::VKTLocalizedString(format, QString::fromLatin1(format))
            .replace(u"%li"_s, QString::number(qint64(count)));
    };
    // The first line is the entity's name, for quotations too, where titles use displayName().
    // Tags and memos get two count lines, the other kinds one.
    auto *mutableEntity = const_cast<VKTEntity *>(entity);
    if (auto *document = dynamic_cast<VKTDocument *>(mutableEntity))
        return document->name() + u'\n'
            + line("Quotations: %li", VKTDocumentQueries::allQuotationsCount(document));
    if (auto *quotation = dynamic_cast<VKTQuotation *>(mutableEntity))
        return quotation->name() + u'\n'
            + line("Codings: %li", VKTQuotationQueries::linkedWithTagsCount(quotation));
    if (auto *tag = dynamic_cast<VKTTag *>(mutableEntity))
        return tag->name() + u'\n'
            + line("Groundedness: %li", VKTTagQueries::linkedWithQuotationsCount(tag)) + u'\n'
            + line("Density: %li", VKTTagQueries::linkedWithTagsCount(tag));
    if (auto *group = dynamic_cast<VKTEntityGroup *>(mutableEntity))
        return group->name() + u'\n'
            + line("Members: %li", VKTEntityGroupQueries::allEntitiesCount(group));
    if (auto *memo = dynamic_cast<VKTMemo *>(mutableEntity))
        return memo->name() + u'\n'
            + line("Groundedness: %li", VKTMemoQueries::linkedWithQuotationsCount(memo)) + u'\n'
            + line("Density: %li", VKTMemoQueries::linkedWithTagsCount(memo));
    if (auto *network = dynamic_cast<VKTNetwork *>(mutableEntity))
        return network->name() + u'\n' + line("Nodes: %li", quint64(network->numberOfAllNodes()));
    return {};
}

// Returns a string that holds the image as its only content. Equal cache keys lead to the same
// attachment as long as some string still holds it; otherwise the image is encoded as PNG and
// entered anew.
Platform::AttributedString attributedStringWithImage(const QImage &image)
{
    AttachmentCache &cache = attachmentCache();
    const qint64 key = image.cacheKey();
    // Declared outside the locked block so that a reference obtained by lock() is released after
    // the mutex. If it turned out to be the last one, the deleter would otherwise wait for a mutex
    // its own thread holds.
    std::shared_ptr<Platform::TextAttachment> attachment;
    {
        const std::lock_guard lock(cache.mutex);
        const auto found = cache.byImage.constFind(key);
        if (found != cache.byImage.constEnd())
            attachment = found->attachment.lock();
    }
    if (!attachment) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The deleter runs when the last title lets the attachment go, outside the lock of any
        // caller here (every strong reference made under the lock is dropped after it).
        attachment = std::shared_ptr<Platform::TextAttachment>(
            new Platform::TextAttachment(bytes, u"public.png"_s),
            [key](Platform::TextAttachment *gone) {
                {
                    AttachmentCache &cache = attachmentCache();
                    const std::lock_guard lock(cache.mutex);
                    cache.images.remove(gone);
                    const auto found = cache.byImage.find(key);
                    // Another thread may have entered a newer attachment under the same key in the
                    // meantime. Only an expired entry is erased, so the newer one stays.
                    if (found != cache.byImage.end() && found->attachment.expired())
                        cache.byImage.erase(found);
                }
                // Freed after the tables have let go of the address, and after the lock is
                // released. In the other order a new attachment at the same address could be taken
                // for the old one.
                delete gone;
            });
        const std::lock_guard lock(cache.mutex);
        cache.images.insert(attachment.get(), image);
        cache.byImage.insert(key, { attachment, image });
    }
    return Platform::AttributedString::withAttachment(QVariant::fromValue(attachment));
}

// Works for attachments made by attributedStringWithImage that are still alive. A variant of
// another type or an unknown attachment gives a null image.
QImage imageOfAttachment(const QVariant &attachment)
{
    const auto pointer = attachment.value<Platform::TextAttachmentPointer>();
    if (!pointer)
        return {};
    AttachmentCache &cache = attachmentCache();
    const std::lock_guard lock(cache.mutex);
    return cache.images.value(pointer.get());
}

// Joins the parts in a fixed order: chip, icon, number, title, suffix. Chip and icon bring their
// own space, but number and suffix are inserted as given, so callers include the gap: "3:12 "
// before the title and " (4)" after it.
Platform::AttributedString attributedTitle(const QString &title, const QColor &color,
                                           const QImage &iconImage, const QString &number,
                                           const QString &suffix, int controlSize)
{
    Platform::AttributedString result;
    const auto fontAttributes = [controlSize] {
        return Platform::TextAttributes {
            { Platform::FontAttributeName, QVariant::fromValue(controlContentFont(controlSize)) }
        };
    };
    const QColor grey = VKTInterfaceColor::calibratedWhite_0_45_alpha_1_0();
    if (color.isValid()) {
        result.append(attributedStringWithImage(imageForNSColor(color)));
        result.append(u" "_s);
    }
    if (!iconImage.isNull()) {
        Platform::AttributedString icon = attributedStringWithImage(iconImage);
        // Lowers the icon against the text. The offset belongs to this string's one attachment
        // character and not to the shared attachment, so other titles with the same icon are
        // unaffected.
        icon.addAttribute(Platform::BaselineOffsetAttributeName, -4.0, Platform::Range(0, 1));
        result.append(icon);
        result.append(Platform::AttributedString(u" "_s));
    }
    // The checks are for null, not for empty: a null text means that the part was not asked for.
    // The number and suffix are grey, while the title has no colour of its own.
    if (!number.isNull()) {
        Platform::TextAttributes attributes = fontAttributes();
        attributes.insert(Platform::ForegroundColorAttributeName, grey);
        result.append(Platform::AttributedString(number, attributes));
    }
    if (!title.isNull())
        result.append(Platform::AttributedString(title, fontAttributes()));
    if (!suffix.isNull()) {
        Platform::TextAttributes attributes = fontAttributes();
        attributes.insert(Platform::ForegroundColorAttributeName, grey);
        result.append(Platform::AttributedString(suffix, attributes));
    }
    return result;
}

// Flags only take effect where the kind has the part: numbers for documents and quotations,
// colours for tags and relations, and no suffix for projects, users and relations. Kinds without a
// case get their plain title.
Platform::AttributedString attributedTitleForEntity(const VKTEntity *entity, bool withColor,
                                                    bool withIcon, bool withNumber, bool withSuffix,
                                                    int controlSize)
{
    if (!entity)
        return {};
    const VKTEntityType type = entity->entityType();
    // Links are handed over before the switch, since their title is made of two complete entity
    // titles.
    if (type == VKTEntityTypeLink)
        return attributedTitleForLink(entity, withColor, withIcon, withNumber, withSuffix,
                                      controlSize);
    auto *mutableEntity = const_cast<VKTEntity *>(entity);
    const auto *quotation = dynamic_cast<const VKTQuotation *>(entity);
    const QString title = quotation ? quotation->displayName() : entity->name();
    QColor color;
    QImage icon;
    QString number;
    QString suffix;
    // The leading space separates the count from the title, because attributedTitle adds none: 4
    // becomes " (4)".
    const auto count = [](quint64 value) { return u" (%1)"_s.arg(qint64(value)); };
    switch (type) {
    case VKTEntityTypeProject:
    case VKTEntityTypeUser:
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        break;
    case VKTEntityTypeDocument: {
        auto *document = static_cast<VKTDocument *>(mutableEntity);
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withNumber)
            number = u"%1 "_s.arg(document->numberValue());
        if (withSuffix)
            suffix = count(VKTDocumentQueries::allQuotationsCount(document));
        break;
    }
    case VKTEntityTypeQuotation: {
        auto *mutableQuotation = const_cast<VKTQuotation *>(quotation);
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withNumber)
            number = u"%1:%2 "_s.arg(documentNumberOfQuotation(quotation))
                         .arg(quotation->numberValue());
        if (withSuffix)
            suffix = count(VKTQuotationQueries::linkedWithTagsCount(mutableQuotation));
        break;
    }
    case VKTEntityTypeMemo:
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withSuffix)
            suffix = count(
                VKTMemoQueries::linkedWithQuotationsCount(static_cast<VKTMemo *>(mutableEntity)));
        break;
    case VKTEntityTypeTag:
    case VKTEntityTypeRelation:
        if (withColor) {
            // A tag or relation without a colour still gets a chip here, a white one, so that
            // titles in a list line up. colorImageForEntity shows the same entity with an empty
            // image.
            color = chipColor(colorOfEntity(entity));
            if (!color.isValid())
                color = VKTInterfaceColor::white();
        }
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withSuffix && type == VKTEntityTypeTag)
            suffix = count(
                VKTTagQueries::linkedWithQuotationsCount(static_cast<VKTTag *>(mutableEntity)));
        break;
    case VKTEntityTypeGroup:
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withSuffix)
            suffix = count(VKTEntityGroupQueries::allEntitiesCount(
                static_cast<VKTEntityGroup *>(mutableEntity)));
        break;
    case VKTEntityTypeNetwork:
        icon = withIcon ? iconImageOfEntity(entity) : QImage();
        if (withSuffix)
            suffix = count(quint64(static_cast<VKTNetwork *>(mutableEntity)->numberOfAllNodes()));
        break;
    default:
        break;
    }
    return attributedTitle(title, color, icon, number, suffix, controlSize);
}

// Applies the same flags to both ends and puts a localised arrow between them. An entity that is
// no link has no ends to show and leaves just the arrow.
Platform::AttributedString attributedTitleForLink(const VKTEntity *link, bool withColor,
                                                  bool withIcon, bool withNumber, bool withSuffix,
                                                  int controlSize)
{
    const Platform::TextAttributes attributes {
        { Platform::FontAttributeName, QVariant::fromValue(controlContentFont(controlSize)) }
    };
    const auto *typed = dynamic_cast<const VKTLink *>(link);
    const auto end = [&](const VKTEntity *entity) {
        // A link whose end is itself a link does not recurse into the link form.
        Platform::AttributedString title = entity && entity->entityType() != VKTEntityTypeLink
            ? attributedTitleForEntity(entity, withColor, withIcon, withNumber, withSuffix,
                                       controlSize)
            : Platform::AttributedString();
        // An end without an attributed title falls back to plain text. This covers ends that are
        // links, which titleForEntity writes out as "A → B", as well as missing ends, which stay
        // empty.
        return title.isEmpty() ? Platform::AttributedString(titleForEntity(entity), attributes)
                               : title;
    };
    Platform::AttributedString result = end(typed ? typed->sourceEntity() : nullptr);
    result.append(Platform::AttributedString(VKTLocalization::VKTLocalizedString(" → ", u" → "_s),
                                             attributes));
    result.append(end(typed ? typed->targetEntity() : nullptr));
    return result;
}

bool entityIsAdHocNetwork(const Platform::Object *object)
{
    const auto *network = dynamic_cast<const VKTNetwork *>(object);
    return network && network->entityType() == VKTEntityTypeNetwork && network->adHocValue();
}

// Never longer than four characters, which dragBadgeExtraWidth and the fixed image width rely on:
// 999 stays "999" and 1000 becomes "999+".
QString dragBadgeText(qsizetype count)
{
    return count >= 1000 ? u"999+"_s : QString::number(count);
}

// Extra width over the round 18-point badge. Three characters give a pill of 28 points and four
// one of 38; one or two fit the disc.
double dragBadgeExtraWidth(const QString &countText)
{
    if (countText.size() == 3)
        return 10.0;
    if (countText.size() == 4)
        return 20.0;
    return 0.0;
}

// Paints up to five overlapping cards and, from two entities on, a badge with the full count. The
// image has the same size in every case; an empty list gives it fully transparent.
QImage dragImageForEntities(const QList<VKTEntity *> &entities)
{
    constexpr double width = 270.0;
    constexpr double height = 55.0;
    QImage image = transparentImage(width, height);
    if (entities.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing's origin is at the lower left: y grows upwards.
    const auto flipped = [](const QRectF &rect) {
        // Converts from upward coordinates to the painter's downward ones: the badge at y 0 with
        // height 18 lands at 55 − 0 − 18 = 37, the bottom of the image.
        return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
    };
    const qsizetype cards = std::min<qsizetype>(entities.size(), 5);
    // Each card lies 2 points to the right of and 4 below the one before and is painted over it.
    // The tops are at 18, 22, 26, 30 and 34, so the last card is fully visible.
    for (qsizetype i = 0; i < cards; ++i) {
        const QRectF card
            = flipped(QRectF(45.0 + 2.0 * double(i), 18.0 - 4.0 * double(i), 180.0, 19.0));
        // The shadow: offset (1, −1) in the drawing's upward coordinates, blurred by 3.
        for (int spread = 3; spread >= 1; --spread)
            painter.fillRect(card.translated(1.0, 1.0).adjusted(-spread, -spread, spread, spread),
                             QColor::fromRgbF(0, 0, 0, float(0.3 / 3.0 / spread)));
        painter.fillRect(card, Qt::white);
        // Without chip and count, to save room on the card. This local string also keeps the
        // icon's attachment alive, without which imageOfAttachment would find nothing.
        const Platform::AttributedString title
            = attributedTitleForEntity(entities.at(i), false, true, true, false, ControlSizeSmall);
        const QRectF text = card.adjusted(2.0, 1.0, -2.0, -1.0);
        double x = text.x();
        // Paints the title run by run, with x moving on by the width of each. Icons are centred
        // vertically in the card and the baseline offset is not used.
        title.enumerateAttributes(
            Platform::Range(0, title.length()), 0,
            [&](const Platform::TextAttributes &attributes, Platform::Range range, bool &) {
                const QVariant attachment = attributes.value(Platform::AttachmentAttributeName);
                if (attachment.isValid()) {
                    const QImage icon = imageOfAttachment(attachment);
                    const QSizeF size = icon.deviceIndependentSize();
                    painter.drawImage(
                        QRectF(QPointF(x, text.center().y() - size.height() / 2.0), size), icon);
                    x += size.width();
                    return;
                }
                const QFont font = attributes.value(Platform::FontAttributeName)
                                       .value<Platform::Font>()
                                       .toQFont();
                const QString part = title.string().mid(range.location, range.length);
                painter.setFont(font);
                const QColor color
                    = attributes.value(Platform::ForegroundColorAttributeName).value<QColor>();
                painter.setPen(color.isValid() ? color : QColor(Qt::black));
                // The width is kept from going negative once earlier runs have used up the card,
                // as happens with long titles.
                const QRectF box(x, text.y(), std::max(0.0, text.right() - x), text.height());
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part);
                x += QFontMetricsF(font).horizontalAdvance(part);
            });
    }
    if (entities.size() >= 2) {
        const QString badge = dragBadgeText(entities.size());
        const double extra = dragBadgeExtraWidth(badge);
        // A line of width 18 with round caps from (234, 9) to (234 + extra, 9): a disc of
        // diameter 18 widened into a pill. Drawn as the rounded rectangle it covers, since a
        // zero-length line draws nothing.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Qt::red));
        // The radius is half the height, so the ends are round: with no extra width this is a disc
        // from x 225 to 243, and with 20 more it ends at 263, still inside the 270 points.
        painter.drawRoundedRect(flipped(QRectF(234.0 - 9.0, 0.0, 18.0 + extra, 18.0)), 9.0, 9.0);
        Platform::Font bold
            = Platform::Font::systemFont(11.0).withTraits(Platform::Font::BoldTrait);
        const QFont font = bold.toQFont();
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(badge);
        const double textHeight = metrics.height();
        // Centres the text in the badge from its left edge at 225: a text 14 points wide in the
        // plain disc starts at 225 + (18 − 14) / 2 = 227.
        const double x = 225.0 + std::abs((extra + 18.0 - textWidth) / 2.0);
        const double y = std::abs(18.0 - textHeight) / 2.0;
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(flipped(QRectF(x, y, textWidth, textHeight)),
                         Qt::AlignLeft | Qt::AlignVCenter, badge);
    }
    return image;
}

// Leaves 40 points to the right of the tab stop: a width of 270 gives 230. Widths under 40 give 0
// rather than a negative position.
double rightTabStopLocation(double width)
{
    return std::max(0.0, width - 40.0);
}

} // namespace VKTEntityView
