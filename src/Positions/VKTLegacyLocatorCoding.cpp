/*
 * Converts locators to dictionaries of plain values and back. Writing starts in
 * archivedDataWithLocator, which wraps a copy of the locator; the archiver then calls
 * encodeWithCoder, and entriesOf picks the entries by exact dynamic type. Reading goes through the
 * callbacks that registerClasses installs: decodeArchivedLocator hands the dictionary to an
 * EntryReader, decodeLocator builds the object its class name calls for, and awakeAfterUsingCoder
 * may replace it afterwards. Type errors collect in the reader's flag, which is checked after the
 * entries are read, so a half-read locator is dropped. Registration runs during static
 * initialization and has to precede the first read.
 */
#include "Positions/VKTLegacyLocatorCoding.h"

#include "Positions/PositionsLogging.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextRangeRelations_p.h"
#include "Positions/VKTTimeLocator.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <QVariantMap>

#include <typeinfo>

using Platform::BoxedRange;
using Platform::BoxedRect;
using Platform::CodingPtr;
using Platform::KeyedUnarchiver;

namespace {

// Stands in the class hierarchy that is written and is the class name the reader asks for, so both
// sides have to keep using the same string.
const QString baseClassName = QStringLiteral("VKTLocator");

// Reads the entries of one archived dictionary. A missing entry reads as zero; an entry of the
// wrong type marks the dictionary as unreadable.
class EntryReader
{
public:
    explicit EntryReader(const QVariantMap &entries)
        : m_entries(entries)
    { }

    // Turns false at the first entry of a wrong type and never goes back, so a caller can read
    // several entries and ask once at the end. Until it has asked, a zero may mean an unreadable
    // entry.
    bool ok() const { return m_ok; }
    bool contains(const QString &key) const { return m_entries.contains(key); }

    // The detour through qint64 keeps all 64 bits: a stored 18446744073709551615 leaves integer()
    // as -1 and converts back to 18446744073709551615.
    quint64 unsignedValue(const QString &key) { return quint64(integer(key)); }
    qint64 signedValue(const QString &key) { return integer(key); }

    double doubleValue(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        if (!value.isValid())
            return 0;
        switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
            return value.toDouble();
        default:
            m_ok = false;
            return 0;
        }
    }

    Platform::Range range(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        if (!value.isValid())
            return { 0, 0 };
        // The stored type must be BoxedRange itself. Without this test, value() would answer a
        // default-constructed box for an unrelated type, and the error would pass for a real
        // range.
        if (value.metaType() != QMetaType::fromType<BoxedRange>()) {
            m_ok = false;
            return { 0, 0 };
        }
        return value.value<BoxedRange>().range;
    }

    Platform::Rect rect(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        if (!value.isValid())
            return {};
        if (value.metaType() != QMetaType::fromType<BoxedRect>()) {
            m_ok = false;
            return {};
        }
        return value.value<BoxedRect>().rect;
    }

    // The dictionary of \a key: empty when missing; std::nullopt (and unreadable) when the entry
    // is not a dictionary.
    std::optional<QVariantMap> dictionary(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        // A missing dictionary is no error: every later read from the empty map gives zero, and
        // ok() stays true.
        if (!value.isValid())
            return QVariantMap();
        if (value.metaType() != QMetaType::fromType<QVariantMap>()) {
            m_ok = false;
            return std::nullopt;
        }
        return value.toMap();
    }

    // The locators of a list entry, each of exactly the class T: std::nullopt for a missing
    // entry or the null marker; an element of another class, or an entry that is not a list,
    // marks the dictionary as unreadable.
    template<typename T> std::optional<std::vector<T>> list(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        if (!value.isValid() || Platform::isNullMarker(value))
            return std::nullopt;
        if (value.metaType() != QMetaType::fromType<QVariantList>()) {
            m_ok = false;
            return std::nullopt;
        }
        // Holds copies, so the result does not depend on the wrappers in the archive. One bad
        // element discards the whole list, not just itself.
        std::vector<T> elements;
        for (const QVariant &element : value.toList()) {
            // An element that holds no CodingPtr yields a null pointer here, and so does a coding
            // object of another class. Both are refused by the null test below.
            const auto coding
                = std::dynamic_pointer_cast<VKTLegacyLocatorCoding>(element.value<CodingPtr>());
            const VKTLocator *locator = coding ? coding->locator().get() : nullptr;
            // The exact type match makes the static_cast below valid. It also turns away
            // subclasses of T, which the copy into the vector would slice.
            if (!locator || typeid(*locator) != typeid(T)) {
                m_ok = false;
                return std::nullopt;
            }
            elements.push_back(static_cast<const T &>(*locator));
        }
        return elements;
    }

private:
    qint64 integer(const QString &key)
    {
        const QVariant value = m_entries.value(key);
        if (!value.isValid())
            return 0;
        switch (value.metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            return value.toLongLong();
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            // A value above the qint64 range wraps to a negative number. unsignedValue() undoes
            // the wrap; signedValue() hands the negative number out.
            return qint64(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            // A plain cast of a double outside the qint64 range is undefined in C++, so stored
            // reals go through the conversion helper instead.
            return VKTDoubleConversion::truncatedSigned(value.toDouble());
        default:
            m_ok = false;
            return 0;
        }
    }

    // The reader keeps its own map and does not depend on the lifetime of the one passed in.
    // QVariantMap is implicitly shared, so the copy is cheap.
    const QVariantMap m_entries;
    bool m_ok = true;
};

// Callers have to cast narrower integers themselves: with just a quint64 and a qint64 overload, a
// quint32 or int argument is ambiguous and does not compile.
QVariant number(quint64 value)
{
    return QVariant::fromValue(value);
}

QVariant number(qint64 value)
{
    return QVariant::fromValue(value);
}

// The box gives the range the one type that EntryReader::range() accepts; boxedRect() does the
// same for EntryReader::rect().
QVariant boxedRange(Platform::Range range)
{
    return QVariant::fromValue(BoxedRange { range });
}

QVariant boxedRect(const Platform::Rect &rect)
{
    return QVariant::fromValue(BoxedRect { rect });
}

// The wrapper gets its own copy, so the caller's locator may go away before the archive is
// written. The variant holds the base type CodingPtr, because both list() and
// locatorWithArchivedData() ask for exactly that type.
QVariant codingOf(const VKTLocator &locator)
{
    return QVariant::fromValue(CodingPtr(
        std::make_shared<VKTLegacyLocatorCoding>(std::shared_ptr<VKTLocator>(locator.copy()))));
}

// Keeps a missing list apart from an empty one: the first becomes the null marker, which list()
// reads back as std::nullopt, the second an empty QVariantList. Each element is wrapped as an
// archived object of its own and so passes through encodeWithCoder in turn.
template<typename List> QVariant listEntry(const std::optional<List> &list)
{
    if (!list)
        return Platform::nullMarker();
    QVariantList elements;
    for (const auto &element : *list)
        elements.append(codingOf(element));
    return elements;
}

// The dictionary an encodable locator writes; std::nullopt for the current PDF kinds.
std::optional<QVariantMap> entriesOf(const VKTLocator &locator)
{
    // Compares exact dynamic types, so an object of a subclass matches none of the branches below
    // and counts as not encodable.
    const std::type_info &type = typeid(locator);
    if (type == typeid(VKTTextLocator)) {
        const auto &text = static_cast<const VKTTextLocator &>(locator);
        // Element IDs are written unsigned and offsets signed; decodeTextLocator reads them back
        // with the matching accessors, so a negative offset survives the round trip.
        const VKTHTMLRange html = text.HTMLRange();
        return QVariantMap {
            { QStringLiteral("HTMLRange"),
              QVariantMap {
                  { QStringLiteral("HTMLRangeStartElementID"),
                    number(quint64(html.startLocation._elementID)) },
                  { QStringLiteral("HTMLRangeStartOffsetValue"),
                    number(qint64(html.startLocation._offsetValue)) },
                  { QStringLiteral("HTMLRangeEndElementID"),
                    number(quint64(html.endLocation._elementID)) },
                  { QStringLiteral("HTMLRangeEndOffsetValue"),
                    number(qint64(html.endLocation._offsetValue)) },
              } },
            { QStringLiteral("naturalRange"),
              QVariantMap {
                  { QStringLiteral("naturalRangeLocation"), number(text.naturalRange().location) },
                  { QStringLiteral("naturalRangeLength"), number(text.naturalRange().length) },
              } },
        };
    }
    // The key is the same "range" that marks an old text locator. The two do not collide, because
    // decodeTextLocator looks for it only under the class name VKTTextLocator.
    if (type == typeid(VKTQHTML1TextLocator))
        return QVariantMap {
            { QStringLiteral("range"),
              boxedRange(VKTRangeFromNaturalRange(
                  static_cast<const VKTQHTML1TextLocator &>(locator).naturalRange())) }
        };
    if (type == typeid(VKTCodeUnitTextLocator))
        return QVariantMap {
            { QStringLiteral("codeUnitRange"),
              boxedRange(static_cast<const VKTCodeUnitTextLocator &>(locator).codeUnitRange()) }
        };
    if (type == typeid(VKTImageRectLocator)) {
        const auto &image = static_cast<const VKTImageRectLocator &>(locator);
        return QVariantMap { { QStringLiteral("pageIndex"), number(image.pageIndex()) },
                             { QStringLiteral("rect"), boxedRect(image.rect()) } };
    }
    // The scales are widened to 64 bits for number(); decodeLocator narrows them to qint32 again.
    if (type == typeid(VKTTimeLocator)) {
        const auto &time = static_cast<const VKTTimeLocator &>(locator);
        return QVariantMap {
            { QStringLiteral("startTimeValue"), number(time.startTimeValue()) },
            { QStringLiteral("startTimeScale"), number(qint64(time.startTimeScale())) },
            { QStringLiteral("durationTimeValue"), number(time.durationTimeValue()) },
            { QStringLiteral("durationTimeScale"), number(qint64(time.durationTimeScale())) },
        };
    }
    // The altitude mode alone goes through number() and is read back as an integer; the other six
    // values are stored directly and read with doubleValue().
    if (type == typeid(VKTGeoLocator)) {
        const auto &geo = static_cast<const VKTGeoLocator &>(locator);
        return QVariantMap {
            { QStringLiteral("latitude"), geo.latitude() },
            { QStringLiteral("longitude"), geo.longitude() },
            { QStringLiteral("targetAltitude"), geo.targetAltitude() },
            { QStringLiteral("targetAltitudeMode"), number(geo.targetAltitudeMode()) },
            { QStringLiteral("heading"), geo.heading() },
            { QStringLiteral("distance"), geo.distance() },
            { QStringLiteral("pitch"), geo.pitch() },
        };
    }
    if (type == typeid(VKTLegacyPDFTextLocator)) {
        const auto &run = static_cast<const VKTLegacyPDFTextLocator &>(locator);
        return QVariantMap { { QStringLiteral("pageIndex"), number(run.pageIndex()) },
                             { QStringLiteral("range"), boxedRange(run.range()) } };
    }
    if (type == typeid(VKTLegacyPDFRectLocator)) {
        const auto &rect = static_cast<const VKTLegacyPDFRectLocator &>(locator);
        return QVariantMap { { QStringLiteral("pageIndex"), number(rect.pageIndex()) },
                             { QStringLiteral("rect"), boxedRect(rect.rect()) } };
    }
    if (type == typeid(VKTLegacyPDFLocator)) {
        const auto &composite = static_cast<const VKTLegacyPDFLocator &>(locator);
        return QVariantMap {
            { QStringLiteral("textLocators"), listEntry(composite.textLocators()) },
            { QStringLiteral("rectLocators"), listEntry(composite.rectLocators()) },
        };
    }
    // Any class not matched above ends here too, and encodeWithCoder turns the missing dictionary
    // into a failed archive.
    return std::nullopt;
}

// Decodes either form of the text locator. Null means that a nested dictionary, or a value inside
// one, had the wrong type.
std::unique_ptr<VKTLocator> decodeTextLocator(EntryReader &entries)
{
    // The old form wins even when the newer entries are present. Only a flag is set here and the
    // ranges stay empty; awakeAfterUsingCoder reads the range itself and checks its type.
    if (entries.contains(VKTLegacyLocatorCoding::legacyRangeKey())) {
        auto text = std::make_unique<VKTTextLocator>(VKTHTMLRange {}, VKTNaturalRange {});
        text->setLegacyRangeDetected(true);
        return text;
    }
    const std::optional<QVariantMap> html = entries.dictionary(QStringLiteral("HTMLRange"));
    if (!html)
        return nullptr;
    const std::optional<QVariantMap> natural = entries.dictionary(QStringLiteral("naturalRange"));
    if (!natural)
        return nullptr;
    // Each nested dictionary has its own reader and thus its own error flag. The flag of the outer
    // reader does not cover them, which is why both are tested before the locator is built.
    EntryReader htmlEntries(*html);
    EntryReader naturalEntries(*natural);
    VKTHTMLRange range;
    // The value is read as 64 bits and then cut to 32, so a stored 4294967298 becomes element ID
    // 2.
    range.startLocation._elementID
        = quint32(htmlEntries.unsignedValue(QStringLiteral("HTMLRangeStartElementID")));
    range.startLocation._offsetValue
        = qint32(htmlEntries.signedValue(QStringLiteral("HTMLRangeStartOffsetValue")));
    range.endLocation._elementID
        = quint32(htmlEntries.unsignedValue(QStringLiteral("HTMLRangeEndElementID")));
    range.endLocation._offsetValue
        = qint32(htmlEntries.signedValue(QStringLiteral("HTMLRangeEndOffsetValue")));
    const VKTNaturalRange naturalRange
        = VKTNaturalRangeMake(naturalEntries.unsignedValue(QStringLiteral("naturalRangeLocation")),
                              naturalEntries.unsignedValue(QStringLiteral("naturalRangeLength")));
    if (!htmlEntries.ok() || !naturalEntries.ok())
        return nullptr;
    return std::make_unique<VKTTextLocator>(range, naturalRange);
}

std::unique_ptr<VKTLocator> decodeLegacyComposite(EntryReader &entries)
{
    auto runs = entries.list<VKTLegacyPDFTextLocator>(QStringLiteral("textLocators"));
    auto rects = entries.list<VKTLegacyPDFRectLocator>(QStringLiteral("rectLocators"));
    // Both lists are read before the test, so one wrong element in either rejects the composite.
    // Missing lists and null markers are no error and pass.
    if (!entries.ok())
        return nullptr;
    auto composite = std::make_unique<VKTLegacyPDFLocator>(std::move(runs), std::move(rects));
    // A composite without a single run or rectangle is logged but still returned, so callers have
    // to cope with empty ones.
    const bool hasRuns = composite->textLocators() && !composite->textLocators()->empty();
    const bool hasRects = composite->rectLocators() && !composite->rectLocators()->empty();
    if (!hasRuns && !hasRects)
        TAVREL_LOG(lcPositions, Warning).noquote()
            << "Invalid legacy PDF locator:" << composite->description();
    return composite;
}

// Picks the layout by archived class name and reads each entry through the shared reader. A
// locator built from unreadable entries may exist for a moment, but the test at the end keeps it
// from being returned.
std::unique_ptr<VKTLocator> decodeLocator(const QString &className, EntryReader &entries)
{
    const auto page = [&] { return entries.unsignedValue(QStringLiteral("pageIndex")); };
    std::unique_ptr<VKTLocator> locator;
    if (className == QLatin1String("VKTTextLocator")) {
        locator = decodeTextLocator(entries);
    } else if (className == QLatin1String("VKTQHTML1TextLocator")) {
        locator = VKTQHTML1TextLocator::locatorWithNaturalRange(
            VKTNaturalRangeFromRange(entries.range(QStringLiteral("range"))));
    } else if (className == QLatin1String("VKTCodeUnitTextLocator")) {
        locator = VKTCodeUnitTextLocator::locatorWithCodeUnitRange(
            entries.range(QStringLiteral("codeUnitRange")));
    } else if (className == QLatin1String("VKTImageRectLocator")) {
        locator
            = std::make_unique<VKTImageRectLocator>(page(), entries.rect(QStringLiteral("rect")));
    } else if (className == QLatin1String("VKTTimeLocator")) {
        // Each of the four fields is overwritten, so one that is missing from the archive ends up
        // as 0 and not as the default of the media time range.
        auto time = std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange());
        time->setStartTimeValue(entries.signedValue(QStringLiteral("startTimeValue")));
        time->setStartTimeScale(qint32(entries.signedValue(QStringLiteral("startTimeScale"))));
        time->setDurationTimeValue(entries.signedValue(QStringLiteral("durationTimeValue")));
        time->setDurationTimeScale(
            qint32(entries.signedValue(QStringLiteral("durationTimeScale"))));
        locator = std::move(time);
    } else if (className == QLatin1String("VKTGeoLocator")) {
        locator = std::make_unique<VKTGeoLocator>(
            entries.doubleValue(QStringLiteral("latitude")),
            entries.doubleValue(QStringLiteral("longitude")),
            entries.doubleValue(QStringLiteral("targetAltitude")),
            entries.signedValue(QStringLiteral("targetAltitudeMode")),
            entries.doubleValue(QStringLiteral("heading")),
            entries.doubleValue(QStringLiteral("distance")),
            entries.doubleValue(QStringLiteral("pitch")));
    } else if (className == QLatin1String("VKTLegacyPDFTextLocator")) {
        locator = std::make_unique<VKTLegacyPDFTextLocator>(page(),
                                                            entries.range(QStringLiteral("range")));
    } else if (className == QLatin1String("VKTLegacyPDFRectLocator")) {
        locator = std::make_unique<VKTLegacyPDFRectLocator>(page(),
                                                            entries.rect(QStringLiteral("rect")));
    } else if (className == QLatin1String("VKTLegacyPDFLocator")) {
        locator = decodeLegacyComposite(entries);
    } else {
        // The current PDF kinds: the entries tell which legacy locator the archive held.
        const bool composite = className == QLatin1String("VKTPDFLocator")
            && (entries.contains(QStringLiteral("textLocators"))
                || entries.contains(QStringLiteral("rectLocators")));
        // One of the two keys is enough. VKTPDFTextLocator with only pageIndex 4 becomes a legacy
        // run on page 4 with range {0, 0}; with neither key it is refused below.
        const bool run = className == QLatin1String("VKTPDFTextLocator")
            && (entries.contains(QStringLiteral("pageIndex"))
                || entries.contains(QStringLiteral("range")));
        const bool rect = className == QLatin1String("VKTPDFRectLocator")
            && (entries.contains(QStringLiteral("pageIndex"))
                || entries.contains(QStringLiteral("rect")));
        // The recursion is one level deep, since each of the three legacy names passed on has its
        // own branch above.
        if (composite)
            return decodeLocator(QStringLiteral("VKTLegacyPDFLocator"), entries);
        if (run)
            return decodeLocator(QStringLiteral("VKTLegacyPDFTextLocator"), entries);
        if (rect)
            return decodeLocator(QStringLiteral("VKTLegacyPDFRectLocator"), entries);
        // Reached by a current PDF kind without any legacy entry and by class names that have no
        // branch above.
        TAVREL_LOG(lcPositions, Warning).noquote()
            << "Unsupported decoding for"
            << VKTTextRangeRelations::defaultDescription(className, nullptr);
        return nullptr;
    }
    // The flag has to be tested after the reads above, because unreadable entries have gone into
    // the locator as zeros.
    return entries.ok() ? std::move(locator) : nullptr;
}

// The shared callback behind every registered class name: fetches the dictionary, decodes it and
// wraps the result.
CodingPtr decodeArchivedLocator(const QString &className, KeyedUnarchiver &coder)
{
    // A missing dictionary leaves the entries empty. VKTImageRectLocator then decodes with page 0
    // and the default rectangle, while a current PDF kind is refused. Only a dictionary entry of
    // another type fails at once.
    const QVariant dictionary = coder.decodeObjectForKey(VKTLegacyLocatorCoding::dictionaryKey());
    QVariantMap entries;
    if (dictionary.isValid()) {
        if (dictionary.metaType() != QMetaType::fromType<QVariantMap>())
            return nullptr;
        entries = dictionary.toMap();
    }
    EntryReader reader(entries);
    std::unique_ptr<VKTLocator> locator = decodeLocator(className, reader);
    if (!locator)
        return nullptr;
    return std::make_shared<VKTLegacyLocatorCoding>(
        std::shared_ptr<VKTLocator>(std::move(locator)));
}

} // namespace

// The locator may be null: awakeAfterUsingCoder builds such a wrapper to report a failed decoding,
// so users of locator() have to test it.
VKTLegacyLocatorCoding::VKTLegacyLocatorCoding(std::shared_ptr<VKTLocator> locator)
    : m_locator(std::move(locator))
{ }

// The archived name is that of the wrapped locator and not of the wrapper, since decodeLocator
// later chooses its branch by this string.
QString VKTLegacyLocatorCoding::classNameForKeyedArchiver() const
{
    return m_locator ? m_locator->className() : baseClassName;
}

// Runs from the most specific name to the root. NSObject is Cocoa's root class and closes the
// chain.
QStringList VKTLegacyLocatorCoding::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), baseClassName, QStringLiteral("NSObject") };
}

void VKTLegacyLocatorCoding::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    const std::optional<QVariantMap> entries
        = m_locator ? entriesOf(*m_locator) : std::optional<QVariantMap>();
    // Reached by a wrapper without a locator and by a kind that entriesOf does not know. Nothing
    // is written under the dictionary key in either case.
    if (!entries) {
        const QString message = QStringLiteral("Unsupported encoding for %1")
                                    .arg(VKTTextRangeRelations::defaultDescription(
                                        classNameForKeyedArchiver(), m_locator.get()));
        TAVREL_SOFT_ASSERT_MSG(false, message, (void)0);
        coder.failWithError(Platform::Error(Platform::CocoaErrorDomain,
                                            Platform::CoderInvalidValueError,
                                            { { QStringLiteral("NSDebugDescription"), message } }));
        return;
    }
    coder.encodeObject(*entries, dictionaryKey());
}

// Second step for the old text form that decodeTextLocator only flagged. A null result means no
// replacement is needed, which is the normal case; a range {5, 3} in the dictionary yields a
// VKTQHTML1TextLocator built from that range.
CodingPtr VKTLegacyLocatorCoding::awakeAfterUsingCoder(KeyedUnarchiver &coder)
{
    // The cast also gives null for a wrapper without a locator, so that case leaves here as well.
    const auto *text = dynamic_cast<const VKTTextLocator *>(m_locator.get());
    if (!text || !text->legacyRangeDetected())
        return nullptr;
    // The old text locator of a single character range: the first-dialect locator of that range.
    const QVariant dictionary = coder.decodeObjectForKey(dictionaryKey());
    EntryReader entries(dictionary.toMap());
    const Platform::Range range = entries.range(legacyRangeKey());
    // A wrapper around null, not a null pointer, because null would mean no replacement and leave
    // the flagged locator with its empty ranges in place. locatorWithArchivedData and
    // EntryReader::list() both refuse a wrapper whose locator is null.
    if (!entries.ok())
        return std::make_shared<VKTLegacyLocatorCoding>(nullptr);
    return std::make_shared<VKTLegacyLocatorCoding>(std::shared_ptr<VKTLocator>(
        VKTQHTML1TextLocator::locatorWithNaturalRange(VKTNaturalRangeFromRange(range))));
}

// Part of the stored format: existing archives are readable only while this string stays as it is.
// The writer and both decoding steps share it.
QString VKTLegacyLocatorCoding::dictionaryKey()
{
    return QStringLiteral("VKTUnmanagedModelObjectDictionaryValue");
}

QString VKTLegacyLocatorCoding::legacyRangeKey()
{
    return QStringLiteral("range");
}

// A name listed here needs a branch in decodeLocator, or its archives are refused with a warning.
// The three current PDF names are included for reading, although entriesOf writes none of them.
QStringList VKTLegacyLocatorCoding::classNames()
{
    return { QStringLiteral("VKTTextLocator"),          QStringLiteral("VKTQHTML1TextLocator"),
             QStringLiteral("VKTCodeUnitTextLocator"),  QStringLiteral("VKTImageRectLocator"),
             QStringLiteral("VKTTimeLocator"),          QStringLiteral("VKTGeoLocator"),
             QStringLiteral("VKTPDFLocator"),           QStringLiteral("VKTPDFTextLocator"),
             QStringLiteral("VKTPDFRectLocator"),       QStringLiteral("VKTLegacyPDFTextLocator"),
             QStringLiteral("VKTLegacyPDFRectLocator"), QStringLiteral("VKTLegacyPDFLocator") };
}

void VKTLegacyLocatorCoding::registerClasses()
{
    // The callback captures the name by value, because it runs long after the loop variable is
    // gone.
    for (const QString &name : classNames())
        KeyedUnarchiver::registerClass(name, { baseClassName }, [name](KeyedUnarchiver &coder) {
            return decodeArchivedLocator(name, coder);
        });
}

// The locator is copied into a temporary wrapper that serves as the root object, so the argument
// is left unchanged.
QByteArray VKTLegacyLocatorCoding::archivedDataWithLocator(const VKTLocator &locator,
                                                           Platform::Error *error)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(codingOf(locator), true, error);
}

std::unique_ptr<VKTLocator> VKTLegacyLocatorCoding::locatorWithArchivedData(const QByteArray &data,
                                                                            Platform::Error *error)
{
    const QVariant root = KeyedUnarchiver::unarchivedObject(data, true, { baseClassName }, error);
    // A failed unarchiving leaves no CodingPtr in the root, so it ends in the same null result as
    // a root of another class or a wrapper without a locator.
    const auto coding = std::dynamic_pointer_cast<VKTLegacyLocatorCoding>(root.value<CodingPtr>());
    if (!coding || !coding->locator())
        return nullptr;
    // The wrapper shares ownership of its locator and cannot release it into a unique_ptr, so the
    // caller gets a copy.
    return coding->locator()->copy();
}

namespace {

// After the constants above, which the registration reads.
[[maybe_unused]] const bool registered = (VKTLegacyLocatorCoding::registerClasses(), true);

} // namespace
