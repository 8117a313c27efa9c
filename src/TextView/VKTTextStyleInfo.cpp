/*
 * Turns the page's JSON description of text styles into attribute dictionaries, writes such
 * dictionaries back as JSON, and sums up a list of them for formatting controls. On the way in,
 * fromStyleInfo hands each entry to attributesWithSingleStyleInfo, which resolves the font,
 * colour, underline, alignment and ranges and files the font under its family, while DistinctRuns
 * drops dictionaries already seen. On the way out, attributesForJSONFromAttributes builds the
 * object for one run, and both JSON writers and description() go through it. VKTTextStyleInfoFlags
 * makes its own single pass over the dictionaries. The one state shared between calls is the
 * process-wide paragraph style store, guarded by a mutex.
 */
#include "TextView/VKTTextStyleInfo.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Range.h"
#include "TextView/TextViewLogging.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

#include <cmath>
#include <list>

using namespace Qt::StringLiterals;
using Platform::Font;
using Platform::TextAttributes;

namespace {

// Every JSON member of a page object is required: a missing or mistyped member breaks the
// page's contract.
// The member \a name of \a object, which must have the type \a expected (\a message otherwise).
QJsonValue propertyOfType(const QJsonObject &object, const QString &name, QJsonValue::Type expected,
                          const QString &message)
{
    // An absent member reads as Undefined, which differs from each expected type, so the one
    // comparison catches both missing and mistyped members.
    const QJsonValue value = object.value(name);
    TAVREL_ASSERT(value.type() == expected, message);
    return value;
}

QJsonObject objectForProperty(const QJsonObject &object, const QString &name)
{
    return propertyOfType(object, name, QJsonValue::Object, u"JSValue must be an object"_s)
        .toObject();
}

// Arrays are the page's objects with a length and indexed elements.
QJsonArray arrayForProperty(const QJsonObject &object, const QString &name)
{
    return propertyOfType(object, name, QJsonValue::Array, u"JSValue must be an object"_s)
        .toArray();
}

bool booleanForProperty(const QJsonObject &object, const QString &name)
{
    return propertyOfType(object, name, QJsonValue::Bool, u"JSValue must be a boolean"_s).toBool();
}

QString stringForProperty(const QJsonObject &object, const QString &name)
{
    return propertyOfType(object, name, QJsonValue::String, u"JSValue must be a string"_s)
        .toString();
}

// The script engine's number conversion: a value that is no number converts to NaN, which (like
// an infinity) is read as 0 so that no size, weight or component is undefined.
double floatForProperty(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    TAVREL_ASSERT(value.isDouble(),
                  u"Failed to convert JSValue to number: %1"_s.arg(value.toVariant().toString()));
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0.0;
}

unsigned unsignedIntegerForProperty(const QJsonObject &object, const QString &name)
{
    // The fraction is dropped before the range checks: 2.9 gives 2, and -0.5 gives 0.
    const double number = std::trunc(floatForProperty(object, name));
    if (number <= 0)
        return 0;
    // Converting a double outside the unsigned range is undefined in C++, so both ends are clamped
    // before the cast. 4294967295 is exactly representable as a double, which makes the comparison
    // exact.
    return number >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(number);
}

bool familyIsInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The installed family of that name (fontconfig's aliases included), or nothing.
std::optional<QString> installedFamily(const QString &family)
{
    // An empty name counts as not installed. In attributesWithSingleStyleInfo an empty family that
    // matches no preference therefore ends at the standard family.
    if (family.isEmpty())
        return std::nullopt;
    // A direct match comes first, so a family that is present wins over a substitute registered
    // for its name. The database's own spelling is returned: "courier" gives "Courier" when that
    // is how the family is listed. The grouping key of the fonts then does not depend on how the
    // page wrote the name.
    const QStringList families = QFontDatabase::families();
    for (const QString &installed : families)
        if (installed.compare(family, Qt::CaseInsensitive) == 0)
            return installed;
    for (const QString &substitute : QFont::substitutes(family))
        if (familyIsInstalled(substitute))
            return substitute;
    return std::nullopt;
}

// A family the preferences name always gives a font: failing an installed family of that name,
// the one fontconfig matches for it ("Courier" a monospaced family, "HelveticaNeue" a sans-serif
// one).
QString preferredFamily(const QString &family)
{
    if (const auto installed = installedFamily(family))
        return *installed;
    // QFontInfo reports the font actually matched rather than the one asked for, so the result
    // names a family the system can draw with.
    return QFontInfo(QFont(family)).family();
}

bool isPreferencesFamily(const QString &family, const VKTWebFontPreferences &preferences)
{
    // The family passed in has already been through nonGenericFontFamilyFromCSSFontFamily, so this
    // cannot tell "monospace" from a page that names the fixed family itself; both are treated
    // alike.
    for (const QString *named : { &preferences.standardFontFamily, &preferences.serifFontFamily,
                                  &preferences.sansSerifFontFamily, &preferences.fixedFontFamily,
                                  &preferences.cursiveFontFamily, &preferences.fantasyFontFamily })
        if (named->compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Which traits the members of one family offer, gathered over its styles. VKTTextStyleInfoFlags
// uses it to decide whether a font can change boldness or slant, and attributesWithSingleStyleInfo
// to decide whether bold can be applied. A family for which the database lists no styles leaves
// all four false.
struct FamilyTraits
{
    bool hasBoldMember = false;
    bool hasItalicMember = false;
    // Members whose traits are not the bold (italic) trait alone.
    bool hasMemberOtherThanBoldAlone = false;
    bool hasMemberOtherThanItalicAlone = false;
};

FamilyTraits familyTraits(const QString &family)
{
    FamilyTraits traits;
    for (const QString &style : QFontDatabase::styles(family)) {
        Font::Traits memberTraits = 0;
        // Semi-bold faces and heavier count as bold, so a family whose heaviest member is DemiBold
        // still has a bold member.
        if (QFontDatabase::weight(family, style) >= QFont::DemiBold)
            memberTraits |= Font::BoldTrait;
        // Oblique faces count as italic, as in CSS.
        if (QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal)
            memberTraits |= Font::ItalicTrait;
        // The flags only accumulate, so the order of the styles does not matter. A "Bold Italic"
        // member sets all four, because its traits equal neither trait alone. A family of Regular
        // and Bold ends with hasBoldMember and both "other than" flags set, and hasItalicMember
        // clear.
        traits.hasBoldMember |= (memberTraits & Font::BoldTrait) != 0;
        traits.hasItalicMember |= (memberTraits & Font::ItalicTrait) != 0;
        traits.hasMemberOtherThanBoldAlone |= memberTraits != Font::BoldTrait;
        traits.hasMemberOtherThanItalicAlone |= memberTraits != Font::ItalicTrait;
    }
    return traits;
}

// A colour component as the page gave it: colours keep 16 bits a component, so 0.5 reads back as
// 0.500008; four decimals are finer than the page's 8 bits a component and give 0.5 again.
double component(double value)
{
    // For 0.500008 the product is 5000.08, which rounds to 5000 and gives 0.5.
    return std::round(value * 10000.0) / 10000.0;
}

// The name of the face the font is drawn in ("Book", "Bold Oblique"), as the family lists its
// members; a composed name ("Normal", "Bold Italic") only when the database names none.
QString faceName(const Font &font)
{
    const QString matched = QFontInfo(font.toQFont()).styleName();
    if (!matched.isEmpty())
        return matched;
    const QString style = QFontDatabase::styleString(font.toQFont());
    return style.isEmpty() ? u"Regular"_s : style;
}

// A hash that agrees with the dictionaries' equality: it reads only the keys, the fonts and the
// first encoded range of a range list, and equal dictionaries have equal ones of each.
size_t attributesHash(const TextAttributes &attributes)
{
    size_t seed = 0;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        // Each step feeds the previous seed back in. Colours, underlines and paragraph styles add
        // only their key, so runs that differ in nothing else share a hash, and the comparison in
        // DistinctRuns::add tells them apart. A value whose equality could hold while its hashed
        // parts differ must not be added here, or duplicates would slip through.
        seed = qHashMulti(seed, it.key());
        const QVariant &value = it.value();
        if (value.metaType() == QMetaType::fromType<Font>()) {
            const Font font = value.value<Font>();
            seed = qHashMulti(seed, font.family(), font.pointSize(), font.traits());
        } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            const QVariantList list = value.toList();
            seed = qHashMulti(seed, list.size());
            if (!list.isEmpty()
                && list.first().metaType() == QMetaType::fromType<VKTEncodedDOMRange>()) {
                const auto range = list.first().value<VKTEncodedDOMRange>();
                seed = qHashMulti(seed, range.startElementID, range.startTextNodeIndex,
                                  range.startOffset, range.endElementID, range.endTextNodeIndex,
                                  range.endOffset);
            }
        }
    }
    return seed;
}

// Appends dictionaries not yet in \a runs, finding equal ones by hash: a document's thousands of
// distinct runs are not compared with one another.
class DistinctRuns
{
public:
    // The list is borrowed and must outlive this object. It has to be empty at the start and be
    // appended to only through add(), since the stored indexes refer to positions in it and
    // entries put there by other means would not be recognised as duplicates.
    explicit DistinctRuns(QList<TextAttributes> &runs)
        : m_runs(runs)
    { }

    // Whether \a attributes was new.
    bool add(const TextAttributes &attributes)
    {
        // A missing hash gets an empty bucket here, so a new hash and a collision take the same
        // path below.
        QList<qsizetype> &bucket = m_indexesByHash[attributesHash(attributes)];
        for (const qsizetype index : bucket)
            if (m_runs.at(index) == attributes)
                return false;
        // The size before the append is the index the new run is about to get, so the bucket must
        // be updated before the list.
        bucket.append(m_runs.size());
        m_runs.append(attributes);
        return true;
    }

private:
    QList<TextAttributes> &m_runs;
    QHash<size_t, QList<qsizetype>> m_indexesByHash;
};

} // namespace

// --- Building ---

std::optional<VKTTextStyleInfo>
VKTTextStyleInfo::fromStyleInfo(const QJsonValue &styleInfo,
                                const VKTWebFontPreferences &preferences)
{
    if (!styleInfo.isObject()) {
        TAVREL_LOG(lcTextView, Warning) << "Failed to get multipleStyleInfoJSObject";
        return std::nullopt;
    }
    VKTTextStyleInfo info;
    const QJsonArray styleInfos = arrayForProperty(styleInfo.toObject(), u"styleInfos"_s);
    DistinctRuns runs(info.m_allAttributes);
    // An entry that is not an object is skipped and the others are kept. The font of each
    // converted run is filed during the conversion, even for a run that turns out to be a
    // duplicate; this adds nothing twice, because addFontToFamilyIfNeeded checks for an equal
    // font.
    for (const QJsonValue &single : styleInfos)
        if (const auto attributes = info.attributesWithSingleStyleInfo(single, preferences))
            runs.add(*attributes);
    return info;
}

VKTTextStyleInfo::VKTTextStyleInfo(const QList<TextAttributes> &allAttributes)
{
    DistinctRuns runs(m_allAttributes);
    // Only new runs need their font filed: an equal dictionary holds an equal font, which is
    // already there.
    for (const TextAttributes &attributes : allAttributes)
        if (runs.add(attributes))
            addFontOf(attributes);
}

VKTTextStyleInfo::VKTTextStyleInfo(const TextAttributes &attributes)
{
    m_allAttributes.append(attributes);
    addFontOf(attributes);
}

void VKTTextStyleInfo::addFontOf(const TextAttributes &attributes)
{
    const QVariant font = attributes.value(Platform::FontAttributeName);
    // A dictionary without a font is allowed here and simply files none. VKTTextStyleInfoFlags is
    // stricter and asserts that each run has one.
    if (font.canConvert<Font>())
        addFontToFamilyIfNeeded(font.value<Font>());
}

void VKTTextStyleInfo::addFontToFamilyIfNeeded(const Font &font)
{
    // Checked before the lookup, because operator[] creates the family's entry; an invalid font
    // would otherwise risk leaving a family behind that hasMultipleFonts counts.
    if (!font.isValid()) {
        TAVREL_LOG(lcTextView, Warning) << "Font must not be nil";
        return;
    }
    QList<Font> &fonts = m_fontsByFamily[font.family()];
    if (!fonts.contains(font))
        fonts.append(font);
}

TextAttributes VKTTextStyleInfo::typingAttributes() const
{
    return m_allAttributes.isEmpty() ? TextAttributes() : m_allAttributes.first();
}

bool VKTTextStyleInfo::hasMultipleFonts() const
{
    // Counting families is enough when there are several, since a family is entered only together
    // with its first font.
    return m_fontsByFamily.size() > 1
        || (m_fontsByFamily.size() == 1 && m_fontsByFamily.first().size() > 1);
}

std::optional<TextAttributes>
VKTTextStyleInfo::attributesWithSingleStyleInfo(const QJsonValue &styleInfo,
                                                const VKTWebFontPreferences &preferences)
{
    // Not static although it returns its result: it also files the run's font in this object, so
    // calling it changes fontsByFamily() but not allAttributes().
    if (!styleInfo.isObject()) {
        TAVREL_LOG(lcTextView, Warning) << "styleInfoJSObject must not be NULL";
        return std::nullopt;
    }
    const QJsonObject style = styleInfo.toObject();

    const QJsonObject fontObject = objectForProperty(style, u"font"_s);
    const QString cssFamily = stringForProperty(fontObject, u"family"_s);
    const unsigned cssWeight = unsignedIntegerForProperty(fontObject, u"weight"_s);
    // Only the value 1 means italic; every other number is read as upright.
    const bool italic = unsignedIntegerForProperty(fontObject, u"style"_s) == 1;
    // A negative size becomes 0 instead of reaching the font.
    const double pointSize = std::max(0.0, floatForProperty(fontObject, u"pointSize"_s));

    const QString family = nonGenericFontFamilyFromCSSFontFamily(cssFamily, preferences);
    // A family the page names must be installed, else the standard family stands in; the
    // generic families resolve through fontconfig like the standard family.
    QString resolved;
    // With the default preferences, "monospace" has become "Courier" by now; if that is not
    // installed, the font system's match for "Courier" is used. A family that is neither installed
    // nor named in the preferences goes to the match for "Times" instead, so the page's unknown
    // name is not kept.
    if (const auto installed = installedFamily(family))
        resolved = *installed;
    else
        resolved = preferredFamily(
            isPreferencesFamily(family, preferences) ? family : preferences.standardFontFamily);
    Font font(resolved, pointSize);
    // Taken from the font as named, before any trait is added, so that the comparison below is
    // with what the family gives by itself.
    const unsigned namedWeight = platformFontWeight(font);
    if (italic && !font.isItalic())
        font = font.withTraits(font.traits() | Font::ItalicTrait);

    // Only a heavier weight is applied, and only when the family has a bold member; a lighter one
    // leaves the named font.
    const unsigned requestedWeight = platformFontWeightFromCSSFontWeight(cssWeight);
    // Weight 600 maps to 8, which exceeds the regular 5, so bold is added if the family has a bold
    // member. Weight 500 maps to 6 but stays regular because of the 600 limit. For a font that is
    // already bold (9), 700 maps to 9 and changes nothing.
    if (cssWeight >= 600 && requestedWeight > namedWeight && familyTraits(resolved).hasBoldMember)
        font = font.withTraits(font.traits() | Font::BoldTrait);
    // Must come after both trait changes, so that the font filed under the family equals the one
    // put into the dictionary.
    addFontToFamilyIfNeeded(font);

    const QJsonObject colorObject = objectForProperty(style, u"foregroundColor"_s);
    // Inside this method the name means this lambda, which reads and clamps a page value, and not
    // the rounding function above. A component of 1.2 is read as 1 and a negative one as 0.
    const auto component = [&](const QString &name) {
        return std::clamp(floatForProperty(colorObject, name), 0.0, 1.0);
    };
    const QColor color = QColor::fromRgbF(component(u"red"_s), component(u"green"_s),
                                          component(u"blue"_s), component(u"alpha"_s));

    const int underline = booleanForProperty(style, u"underline"_s) ? 1 : 0;

    const QJsonObject paragraphObject = objectForProperty(style, u"paragraphStyle"_s);
    const unsigned alignment = unsignedIntegerForProperty(paragraphObject, u"alignment"_s);
    Platform::ParagraphStyle paragraphStyle;
    // The range check comes before the cast, so numbers above 4 become Natural and do not turn
    // into an enumerator that does not exist.
    paragraphStyle.setAlignment(alignment <= 4 ? static_cast<Platform::TextAlignment>(alignment)
                                               : Platform::TextAlignment::Natural);
    // The store answers null only for a null argument, so the result can be dereferenced here. The
    // dictionary gets a copy of the stored style, not the pointer.
    paragraphStyle
        = *VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(&paragraphStyle);

    QVariantList ranges;
    // An entry that is not an array still adds a range, the "none" one, so the list keeps the
    // page's length and positions.
    for (const QJsonValue &range : arrayForProperty(style, u"encodedDOMRanges"_s))
        ranges.append(QVariant::fromValue(range.isArray() ? VKTEncodedDOMRangeFromJSObject(range)
                                                          : VKTEncodedDOMRangeMakeNone()));

    // All five keys are present in a dictionary made here, even when the list of ranges is empty.
    // Dictionaries given to the constructors may lack some, which is why the writing side tests
    // each one.
    return TextAttributes {
        { Platform::FontAttributeName, QVariant::fromValue(font) },
        { Platform::ForegroundColorAttributeName, color },
        { Platform::UnderlineStyleAttributeName, underline },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraphStyle) },
        { VKTEncodedDOMRangesAttributeName, ranges },
    };
}

// --- Writing for the page ---

QJsonObject VKTTextStyleInfo::attributesForJSONFromAttributes(const TextAttributes &attributes)
{
    QJsonObject json;
    if (const QVariant value = attributes.value(Platform::FontAttributeName);
        value.canConvert<Font>()) {
        // The weight passes through platformFontWeight, which knows only bold and not bold, so the
        // page is sent 700 or 400. A run read with 600 and made bold is written as 700.
        const Font font = value.value<Font>();
        json.insert(u"font"_s,
                    QJsonObject { { u"family"_s, font.family() },
                                  { u"weight"_s,
                                    static_cast<qint64>(CSSFontWeightFromPlatformFontWeight(
                                        platformFontWeight(font))) },
                                  { u"style"_s, font.isItalic() ? 1 : 0 },
                                  { u"pointSize"_s, font.pointSize() } });
    }
    if (const QVariant value = attributes.value(Platform::ForegroundColorAttributeName);
        value.canConvert<QColor>()) {
        QColor color = value.value<QColor>();
        // The page expects red, green and blue, so a colour held in another model, such as HSV, is
        // converted first. An invalid colour is not converted and leaves the key out altogether.
        if (color.isValid() && color.spec() != QColor::Rgb && color.spec() != QColor::ExtendedRgb) {
            const QColor converted = color.toRgb();
            TAVREL_LOG(lcTextView, Info).noquote()
                << u"%1  Converted foregroundColor %2 to RGB color %3"_s.arg(
                       QString::fromLatin1(Q_FUNC_INFO), color.name(QColor::HexArgb),
                       converted.name(QColor::HexArgb));
            color = converted;
        }
        if (color.isValid())
            json.insert(u"foregroundColor"_s,
                        QJsonObject { { u"red"_s, component(color.redF()) },
                                      { u"green"_s, component(color.greenF()) },
                                      { u"blue"_s, component(color.blueF()) },
                                      { u"alpha"_s, component(color.alphaF()) } });
    }
    // A missing attribute leaves the key out rather than writing false, so the page can tell "not
    // given" from "not underlined".
    if (const QVariant value = attributes.value(Platform::UnderlineStyleAttributeName);
        value.isValid())
        json.insert(u"underline"_s, value.toInt() == Platform::UnderlineStyle::Single);
    if (const QVariant value = attributes.value(Platform::ParagraphStyleAttributeName);
        value.canConvert<Platform::ParagraphStyle>())
        json.insert(u"paragraphStyle"_s,
                    QJsonObject { { u"alignment"_s,
                                    static_cast<qint64>(
                                        value.value<Platform::ParagraphStyle>().alignment()) } });
    if (const QVariant value = attributes.value(VKTEncodedDOMRangesAttributeName);
        value.isValid()) {
        const QVariantList ranges = value.toList();
        // Only the first range is written. An empty list yields a default-constructed range, so
        // the array has six numbers in either case, start before end.
        const VKTEncodedDOMRange first
            = ranges.isEmpty() ? VKTEncodedDOMRange {} : ranges.first().value<VKTEncodedDOMRange>();
        json.insert(u"encodedDOMRange"_s,
                    QJsonArray { first.startElementID, first.startTextNodeIndex, first.startOffset,
                                 first.endElementID, first.endTextNodeIndex, first.endOffset });
    }
    return json;
}

std::optional<QString> VKTTextStyleInfo::JSONStringFromAttributesForJSON(const QJsonValue &value)
{
    // A JSON document holds an array or an object at its top level, so a bare number, string,
    // boolean or null is refused with a warning.
    QJsonDocument document;
    if (value.isArray())
        document = QJsonDocument(value.toArray());
    else if (value.isObject())
        document = QJsonDocument(value.toObject());
    else {
        TAVREL_LOG(lcTextView, Warning).noquote()
            << u"Attributes are not valid for JSON: %1"_s.arg(value.toVariant().toString());
        return std::nullopt;
    }
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// The result is a bare array, "[]" for an empty set. It is not input for fromStyleInfo, which
// expects an object with a "styleInfos" member and a list of ranges in each run.
std::optional<QString> VKTTextStyleInfo::multipleStyleInfoJSON() const
{
    QJsonArray array;
    for (const TextAttributes &attributes : m_allAttributes)
        array.append(attributesForJSONFromAttributes(attributes));
    return JSONStringFromAttributesForJSON(array);
}

std::optional<QString> VKTTextStyleInfo::singleStyleInfoJSON() const
{
    // For an empty set the typing attributes are empty as well, and the result is "{}" rather than
    // nothing.
    return JSONStringFromAttributesForJSON(attributesForJSONFromAttributes(typingAttributes()));
}

QString VKTTextStyleInfo::description() const
{
    QStringList runs;
    for (const TextAttributes &attributes : m_allAttributes)
        runs.append(QString::fromUtf8(QJsonDocument(attributesForJSONFromAttributes(attributes))
                                          .toJson(QJsonDocument::Compact)));
    QStringList families;
    for (auto it = m_fontsByFamily.cbegin(); it != m_fontsByFamily.cend(); ++it) {
        QStringList fonts;
        for (const Font &font : it.value())
            fonts.append(font.description());
        // Both texts go into one arg() call, which fills the places in a single pass; a "%1" or
        // "%2" inside a family name or font description is then not taken for a placeholder. The
        // same holds for the call below.
        families.append(u"    %1 = (%2);"_s.arg(it.key(), fonts.join(u", "_s)));
    }
    return u"<VKTTextStyleInfo>\nallAttributes: {(\n    %1\n)}\nfontsByFamily: {\n%2\n}"_s.arg(
        runs.join(u",\n    "_s), families.join(u'\n'));
}

// --- Families and weights ---

QString
VKTTextStyleInfo::nonGenericFontFamilyFromCSSFontFamily(const QString &family,
                                                        const VKTWebFontPreferences &preferences)
{
    // Outer spaces go first, as they would hide the quotation marks from the loops below. With
    // surrounding spaces and double quotes, "Courier" comes out as the bare name, while monospace
    // without quotes gives preferences.fixedFontFamily.
    QString name = family.trimmed();
    while (!name.isEmpty() && (name.front() == u'"' || name.front() == u'\''))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u'"' || name.back() == u'\''))
        name.chop(1);
    if (name == u"serif"_s)
        return preferences.serifFontFamily;
    if (name == u"sans-serif"_s)
        return preferences.sansSerifFontFamily;
    if (name == u"cursive"_s)
        return preferences.cursiveFontFamily;
    if (name == u"fantasy"_s)
        return preferences.fantasyFontFamily;
    if (name == u"monospace"_s)
        return preferences.fixedFontFamily;
    return name;
}

unsigned VKTTextStyleInfo::platformFontWeightFromCSSFontWeight(unsigned weight)
{
    switch (weight) {
    case 200:
    case 300:
        return 3;
    case 400:
        return 5;
    case 500:
        return 6;
    case 600:
        return 8;
    case 700:
        return 9;
    case 800:
        return 10;
    case 900:
        return 11;
    // CSS weight 100 arrives here along with every value not listed above.
    default:
        return 2;
    }
}

unsigned VKTTextStyleInfo::CSSFontWeightFromPlatformFontWeight(unsigned weight)
{
    // Indexed by platform weight. The listed CSS weights from 300 to 900 survive a round trip, for
    // example 600 to 8 and back to 600, but 200 shares 3 with 300 and comes back as 300. Keep this
    // table and the switch above in step.
    static constexpr unsigned table[16]
        = { 100, 100, 100, 300, 400, 400, 500, 500, 600, 700, 800, 900, 900, 900, 900, 900 };
    // A weight beyond the table is answered with the regular 400 instead of being read out of
    // bounds.
    return weight < 16 ? table[weight] : 400;
}

unsigned VKTTextStyleInfo::platformFontWeight(const Font &font)
{
    return font.isBold() ? 9 : 5;
}

// --- Flags ---

std::optional<VKTTextStyleInfoFlags>
VKTTextStyleInfoFlags::withSingleAttributes(const std::optional<TextAttributes> &attributes)
{
    // Lets the result of attributesWithSingleStyleInfo be passed on directly: nothing in gives
    // nothing out, while an empty dictionary counts as a run and so must satisfy the font
    // assertion.
    if (!attributes)
        return std::nullopt;
    return VKTTextStyleInfoFlags(QList<TextAttributes> { *attributes });
}

VKTTextStyleInfoFlags::VKTTextStyleInfoFlags(const QList<TextAttributes> &multipleAttributes)
    : m_alignment(Platform::NotFound)
{
    const bool nonEmpty = !multipleAttributes.isEmpty();
    // With runs, the flags start true and each run can only clear them; a single regular run is
    // enough to make allBold false. Without runs they stay false, so an empty selection is not
    // reported as all bold.
    m_allBold = m_allBoldFlippable = m_allItalic = m_allItalicFlippable = m_allUnderlined
        = m_allSameAligned = nonEmpty;
    bool first = true;
    // Runs share a few families; asking the font database for a family's members once keeps the
    // summary of a long document's runs linear in the runs.
    QHash<QString, FamilyTraits> traitsByFamily;
    for (const TextAttributes &attributes : multipleAttributes) {
        const QVariant fontValue = attributes.value(Platform::FontAttributeName);
        TAVREL_ASSERT(fontValue.canConvert<Font>(), u"font must not be nil"_s);
        const Font font = fontValue.value<Font>();
        if (!m_usedFontFamilies.contains(font.family()))
            m_usedFontFamilies.append(font.family());
        if (const QString face = faceName(font); !m_usedFontFaces.contains(face))
            m_usedFontFaces.append(face);
        if (!m_usedFontSizes.contains(font.pointSize()))
            m_usedFontSizes.append(font.pointSize());

        auto known = traitsByFamily.constFind(font.family());
        if (known == traitsByFamily.cend())
            known = traitsByFamily.insert(font.family(), familyTraits(font.family()));
        const FamilyTraits family = *known;
        // In a family of Regular and Bold, a regular font is flippable because a bold member
        // exists, and a bold one because Regular has other traits than bold alone. In a family
        // with only a Bold member, a bold font is not flippable.
        const bool boldFlippable
            = font.isBold() ? family.hasMemberOtherThanBoldAlone : family.hasBoldMember;
        const bool italicFlippable
            = font.isItalic() ? family.hasMemberOtherThanItalicAlone : family.hasItalicMember;
        // A run without the attribute reads as 0, hence not underlined.
        const bool underlined = attributes.value(Platform::UnderlineStyleAttributeName).toInt() > 0;

        // Once a colour is set, a run with another colour or with none mixes them (runs are
        // visited in document order, so the answer does not depend on how the set was built).
        const QVariant colorValue = attributes.value(Platform::ForegroundColorAttributeName);
        const QColor color
            = colorValue.canConvert<QColor>() ? colorValue.value<QColor>() : QColor();
        // Runs of red, red and blue go from None to Single, stay there, then become Multiple,
        // which is final: no later run changes the state or brings a colour back.
        if (m_colorState == ColorState::None) {
            if (color.isValid()) {
                m_colorState = ColorState::Single;
                m_foregroundColor = color;
            }
        } else if (m_colorState == ColorState::Single && color != m_foregroundColor) {
            m_colorState = ColorState::Multiple;
            m_foregroundColor = QColor();
        }

        const QVariant paragraphValue = attributes.value(Platform::ParagraphStyleAttributeName);
        const qint64 alignment = paragraphValue.canConvert<Platform::ParagraphStyle>()
            ? static_cast<qint64>(paragraphValue.value<Platform::ParagraphStyle>().alignment())
            : 0;
        // The first run is exempt because m_alignment still holds NotFound. After that, comparing
        // neighbours is enough, since any difference in the sequence shows up between two adjacent
        // runs: 0, 0, 2 clears the flag and leaves 2 as the alignment.
        if (!first && alignment != m_alignment)
            m_allSameAligned = false;
        m_alignment = alignment;
        first = false;

        m_allBold = m_allBold && font.isBold();
        m_allBoldFlippable = m_allBoldFlippable && boldFlippable;
        m_allItalic = m_allItalic && font.isItalic();
        m_allItalicFlippable = m_allItalicFlippable && italicFlippable;
        m_allUnderlined = m_allUnderlined && underlined;
    }
}

// --- Paragraph styles ---

const Platform::ParagraphStyle *VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(
    const Platform::ParagraphStyle *paragraphStyle)
{
    if (!paragraphStyle)
        return nullptr;
    static QMutex mutex;
    // A list keeps its elements in place, so every answer stays valid for the process.
    static std::list<Platform::ParagraphStyle> stored;
    // The lock spans both the search and the insertion, so two threads asking for the same new
    // style cannot each store one. Callers use the returned pointer after the lock is released, so
    // stored styles must not be changed or removed.
    const QMutexLocker locker(&mutex);
    for (const Platform::ParagraphStyle &style : stored)
        if (style == *paragraphStyle)
            return &style;
    return &stored.emplace_back(*paragraphStyle);
}
