#include "ModelKit/Model/VKTQuotation.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTSortedLinks.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTEntityNumberMap.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/StringFormat.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTLocatorType.h"
#include "Positions/VKTTimeLocator.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <atomic>
#include <charconv>

using namespace Qt::StringLiterals;

namespace {

const bool quotationValidatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTQuotation>(u"number"_s,
                                                                &VKTQuotation::validateNumber);
    return true;
}();

// The number of the quotation's document; 0 without layer or document.
quint64 quotationDocumentNumber(const VKTQuotation *quotation)
{
    const VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    const VKTDocument *document = layer ? layer->document() : nullptr;
    return document ? document->numberValue() : 0;
}

// True when removing the line breaks of \a excerpt and trimming its white space would leave it
// as it is: no line break inside, no white space at either end.
bool excerptIsClean(const QString &excerpt)
{
    const Platform::CharacterSet &newlines = Platform::CharacterSet::newlines();
    const Platform::CharacterSet &blanks = Platform::CharacterSet::whitespaceAndNewlines();
    const QStringView view(excerpt);
    if (view.isEmpty())
        return false;
    qsizetype last = view.size() - 1;
    if (last > 0 && view.at(last).isLowSurrogate() && view.at(last - 1).isHighSurrogate())
        --last;
    if (blanks.contains(Platform::codePointAt(view, 0))
        || blanks.contains(Platform::codePointAt(view, last)))
        return false;
    // The line breaks all lie in the Basic Multilingual Plane.
    return std::none_of(view.cbegin(), view.cend(),
                        [&](QChar c) { return newlines.contains(c.unicode()); });
}

// Lists name thousands of quotations by their numbers in one go: the format of those names is
// looked up in the translations once until they change. The application is told of every
// translation put in or taken out (a language change event); while that is watched, each
// thread keeps the format it looked up last, else it looks it up at every call. The watch
// starts with the application itself: put in later, from a call that may come while the
// application hands an event to its filters, it would shift them and one would see the event
// twice.
class TranslationsWatch final : public QObject
{
public:
    // The number of the translations as they stand while watched; 0 while not watched. Numbers
    // are never given twice (an application made again starts no count over).
    static inline std::atomic<quint64> generation { 0 };

    explicit TranslationsWatch(QCoreApplication *application)
        : QObject(application)
    {
        application->installEventFilter(this);
        generation.store(++s_issued);
    }
    ~TranslationsWatch() override { generation.store(0); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
            generation.store(++s_issued);
        return false;
    }

private:
    static inline std::atomic<quint64> s_issued { 0 };
};

void watchTranslations()
{
    new TranslationsWatch(QCoreApplication::instance());
}

QString quotationNumberNameFormat(const QString &english)
{
    const quint64 generation = TranslationsWatch::generation.load();
    thread_local quint64 lookedUpAt = 0;
    thread_local QString lookedUp;
    if (generation != 0 && generation == lookedUpAt)
        return lookedUp;
    QString format = VKTModelErrors::localized(english);
    if (generation != 0) {
        lookedUp = format;
        lookedUpAt = generation;
    }
    return format;
}

int compareQuotationNumbers(quint64 a, quint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

const QStringList quotationSortedLinksKeys { u"sortedLinksFromTags"_s, u"sortedLinksFromMemos"_s,
                                             u"sortedLinksFromQuotations"_s,
                                             u"sortedLinksToQuotations"_s };
const QStringList quotationLinksKeys { u"linksFromTags"_s, u"linksFromMemos"_s,
                                       u"linksFromQuotations"_s, u"linksToQuotations"_s };

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchTranslations)

const Platform::ObjectClass &VKTQuotation::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQuotation>(u"VKTQuotation"_s)
              .property(u"displayName"_s, &VKTQuotation::displayName, &VKTQuotation::setDisplayName)
              .add(u"sortedLinksFromTags"_s,
                   VKTSortedLinks::listGetter<VKTQuotation>(&VKTQuotation::sortedLinksFromTags), {},
                   false)
              .add(u"sortedLinksFromMemos"_s,
                   VKTSortedLinks::listGetter<VKTQuotation>(&VKTQuotation::sortedLinksFromMemos),
                   {}, false)
              .add(u"sortedLinksFromQuotations"_s,
                   VKTSortedLinks::listGetter<VKTQuotation>(
                       &VKTQuotation::sortedLinksFromQuotations),
                   {}, false)
              .add(u"sortedLinksToQuotations"_s,
                   VKTSortedLinks::listGetter<VKTQuotation>(&VKTQuotation::sortedLinksToQuotations),
                   {}, false)
              .build();
    return info;
}

VKTLocatorPtr VKTQuotation::locatorFromRecord(const QVariant &record)
{
    if (record.typeId() != QMetaType::QByteArray)
        return {};
    return VKTLocatorDataTransformer::locatorFromRecord(record.toByteArray());
}

VKTLocatorPtr VKTQuotation::locatorObject() const
{
    const QByteArray record = locator();
    if (record.isEmpty())
        return {};
    return VKTLocatorDataTransformer::locatorFromRecord(record);
}

void VKTQuotation::setLocatorObject(const VKTLocator *locator)
{
    setLocator(VKTLocatorDataTransformer::recordForLocator(locator));
}

QString VKTQuotation::displayName() const
{
    const QString ownName = name();
    if (!ownName.isEmpty())
        return ownName;
    const QString excerpt = truncatedTextContent();
    if (!excerpt.isEmpty()) {
        const QString cleaned = excerptIsClean(excerpt)
            ? excerpt
            : VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(excerpt);
        if (cleaned.isEmpty())
            return VKTModelErrors::localized(u"[empty quotation]"_s);
        return truncatedTextContentIsTruncatedValue() ? cleaned + QChar(0x2026) : cleaned;
    }
    // Only a time range or a position names the quotation: the record's type byte tells,
    // without a locator made for every quotation of a list.
    const QByteArray record = locator();
    const VKTLocatorType type = VKTLocatorDataTransformer::locatorTypeOfRecord(record);
    if (type == VKTLocatorTypeTime || type == VKTLocatorTypeGeo) {
        const std::unique_ptr<VKTLocator> located
            = VKTLocatorDataTransformer::locatorFromRecord(record);
        if (const auto *time = dynamic_cast<const VKTTimeLocator *>(located.get())) {
            const Platform::MediaTimeRange range = time->timeRange();
            const Platform::MediaTime end = range.end();
            // The time texts drop whole hours when told to leave them out, so an end of one
            // hour or more needs them: an end of exactly one hour would read as no time at all.
            const bool includeHours = end.seconds() >= 3600.0;
            return u"%1 \u2013 %2"_s.arg(
                VKTAdditions::vkt_stringForTime(range.start(), includeHours, true),
                VKTAdditions::vkt_stringForTime(end, includeHours, true));
        }
        if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(located.get()))
            return VKTGeoLocator::localizedDegreesMinutesSecondsStringForLatitude(geo->latitude(),
                                                                                  geo->longitude());
    }
    static const QString english = u"Quotation %@:%@"_s;
    const QString format = quotationNumberNameFormat(english);
    const quint64 documentNumber = quotationDocumentNumber(this);
    // Lists name thousands of quotations this way: the untranslated text is put together
    // directly, as the format would fill it.
    if (format == english) {
        char digits[48];
        char *end = std::to_chars(digits, digits + 24, documentNumber).ptr;
        *end++ = ':';
        end = std::to_chars(end, digits + sizeof digits, numberValue()).ptr;
        const QLatin1StringView numbers(digits, end - digits);
        QString text;
        text.reserve(10 + numbers.size());
        text.append(u"Quotation "_s).append(numbers);
        return text;
    }
    return Platform::stringWithFormat(format, { documentNumber, numberValue() });
}

void VKTQuotation::setDisplayName(const QString &text)
{
    QString value = text;
    // The stored excerpt itself (not its cleaned display form) means "no name".
    const QString excerpt = truncatedTextContent();
    if (!value.isNull() && !excerpt.isNull() && value == excerpt)
        value = QString();
    const QString current = name();
    if (current.isNull() || value.isNull() || current != value)
        setName(value);
}

int VKTQuotation::compare(const VKTEntity &other) const
{
    const auto *quotation = dynamic_cast<const VKTQuotation *>(&other);
    if (!quotation)
        return _VKTQuotation::compare(other);
    if (const int order = compareQuotationNumbers(quotationDocumentNumber(this),
                                                  quotationDocumentNumber(quotation)))
        return order;
    return compareQuotationNumbers(numberValue(), quotation->numberValue());
}

bool VKTQuotation::validateNumber(QVariant &value, Platform::Error *error)
{
    Q_UNUSED(quotationValidatorsRegistered);
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (!context || !value.isValid() || value.isNull()
        || !VKTModel::useExtendedValidations(context))
        return true;
    // A save checks a quotation's number only when the quotation is new or its number or its
    // document (its layer) changed since the last save: the numbers the store holds were checked
    // when they were saved, so a quotation that is saved again only because a link to it came or
    // went keeps a number known to be unique and costs no count.
    if (VKTModel::isSaving(context) && !isInserted() && !hasChangedValueForKey(u"number"_s)
        && !hasChangedValueForKey(u"layer"_s) && value == primitiveValue(u"number"_s))
        return true;
    // A quotation's number is its place in its document: the quotations of its layer count,
    // saved or not; other documents number their own.
    if (!VKTEntityNumberCounts::anotherCarriesNumber(*this, quint64(value.toLongLong()),
                                                     u"layer"_s))
        return true;
    if (error)
        *error = VKTModelErrors::nonUniqueQuotationNumber(name());
    return false;
}

QList<VKTLink *> VKTQuotation::sortedLinksFromTags() const
{
    return VKTSortedLinks::sorted(
        linksFromTags(),
        { &VKTSortedLinks::compareSourceNames, &VKTSortedLinks::compareCreatingUserNames });
}

QList<VKTLink *> VKTQuotation::sortedLinksFromMemos() const
{
    return VKTSortedLinks::sorted(
        linksFromMemos(),
        { &VKTSortedLinks::compareSourceNames, &VKTSortedLinks::compareCreatingUserNames });
}

QList<VKTLink *> VKTQuotation::sortedLinksFromQuotations() const
{
    const auto source = [](const VKTLink *link) {
        return dynamic_cast<const VKTQuotation *>(link->sourceEntity());
    };
    return VKTSortedLinks::sorted(
        linksFromQuotations(),
        { [&](const VKTLink *a, const VKTLink *b) {
             return compareQuotationNumbers(quotationDocumentNumber(source(a)),
                                            quotationDocumentNumber(source(b)));
         },
          [&](const VKTLink *a, const VKTLink *b) {
              const VKTQuotation *first = source(a);
              const VKTQuotation *second = source(b);
              return compareQuotationNumbers(first ? first->numberValue() : 0,
                                             second ? second->numberValue() : 0);
          },
          &VKTSortedLinks::compareCreatingUserNames });
}

QList<VKTLink *> VKTQuotation::sortedLinksToQuotations() const
{
    return VKTSortedLinks::sorted(linksToQuotations(), { &VKTSortedLinks::compareCreationDates });
}

VKTLink::DirectedLinks VKTQuotation::sortedDirectedLinksFromTags()
{
    return m_fromTags.directedLinks(sortedLinksFromTags(), this);
}

VKTLink::DirectedLinks VKTQuotation::sortedDirectedLinksFromMemos()
{
    return m_fromMemos.directedLinks(sortedLinksFromMemos(), this);
}

VKTLink::DirectedLinks VKTQuotation::sortedDirectedLinksFromQuotations()
{
    return m_fromQuotations.directedLinks(sortedLinksFromQuotations(), this);
}

VKTLink::DirectedLinks VKTQuotation::sortedDirectedLinksToQuotations()
{
    return m_toQuotations.directedLinks(sortedLinksToQuotations(), this);
}

QStringList VKTQuotation::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = _VKTQuotation::keyPathsForValuesAffectingValueForKey(key);
    if (key == u"locatorObject"_s) {
        keys.append(VKTQuotationAttributes::locator());
    } else if (key == u"displayName"_s) {
        // The last form shows the quotation's number and its document's.
        keys << VKTQuotationAttributes::name() << VKTQuotationAttributes::truncatedTextContent()
             << VKTQuotationAttributes::locator() << VKTQuotationAttributes::number()
             << u"layer.document.number"_s;
    } else {
        keys << VKTSortedLinks::keysAffectingSortedLinks(key, quotationSortedLinksKeys,
                                                         quotationLinksKeys);
    }
    return keys;
}
