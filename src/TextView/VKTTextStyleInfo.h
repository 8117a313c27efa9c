#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Positions/VKTEncodedDOMRange.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The attribute carrying the encoded DOM ranges (a QVariantList of VKTEncodedDOMRange) that one
// style run applies to.
inline const QString VKTEncodedDOMRangesAttributeName = QStringLiteral("VKTEncodedDOMRanges");

/*!
    \brief The families a page resolves the CSS generic families to, and its standard family.
    The defaults are the engine's: "Times" for the standard and serif families, "HelveticaNeue"
    for sans-serif, "Courier" for monospace; fontconfig resolves each to an installed family.
*/
struct VKTWebFontPreferences
{
    QString standardFontFamily = QStringLiteral("Times");
    QString serifFontFamily = QStringLiteral("Times");
    QString sansSerifFontFamily = QStringLiteral("HelveticaNeue");
    QString fixedFontFamily = QStringLiteral("Courier");
    QString cursiveFontFamily = QStringLiteral("Apple Chancery");
    QString fantasyFontFamily = QStringLiteral("Papyrus");
};

/*!
    \brief The style of a stretch of text: one attribute dictionary per distinct style run, and
    the fonts of the runs grouped by family.

    A dictionary (Platform::TextAttributes) may hold FontAttributeName (Platform::Font),
    ForegroundColorAttributeName (QColor), UnderlineStyleAttributeName (int: 0 none, 1 single),
    ParagraphStyleAttributeName (Platform::ParagraphStyle; only its alignment counts) and
    VKTEncodedDOMRangesAttributeName. Equal dictionaries count once; allAttributes() keeps the
    order in which they were first given.

    The page's form is a JSON object: {"styleInfos": [single style, …]}, each single style with
    "font" {"family", "weight" (CSS), "style" (1 italic), "pointSize"}, "foregroundColor"
    {"red", "green", "blue", "alpha"}, "underline" (bool), "paragraphStyle" {"alignment"} and
    "encodedDOMRanges" (arrays of six numbers). The form written for the page
    (singleStyleInfoJSON, multipleStyleInfoJSON) has the keys of the attributes present and one
    range "encodedDOMRange"; its "family" is the font's family name (the page's CSS resolves
    family names, not PostScript names).

    A value; not changed once made. Fonts need a QGuiApplication (the font database).
*/
class VKTTextStyleInfo
{
public:
    VKTTextStyleInfo() = default;
    // The page's style object; nothing (with a warning) when it is not an object. Members of the
    // wrong type break the page's contract (assertions); a number that is not finite reads as 0.
    [[nodiscard]] static std::optional<VKTTextStyleInfo>
    fromStyleInfo(const QJsonValue &styleInfo, const VKTWebFontPreferences &preferences = {});
    explicit VKTTextStyleInfo(const QList<Platform::TextAttributes> &allAttributes);
    explicit VKTTextStyleInfo(const Platform::TextAttributes &attributes);

    const QList<Platform::TextAttributes> &allAttributes() const { return m_allAttributes; }
    const QMap<QString, QList<Platform::Font>> &fontsByFamily() const { return m_fontsByFamily; }
    // One dictionary of the set (the first); empty for an empty set.
    Platform::TextAttributes typingAttributes() const;
    // Several families, or one family with several fonts.
    bool hasMultipleFonts() const;
    bool hasMultipleStyles() const { return m_allAttributes.size() > 1; }

    std::optional<QString> multipleStyleInfoJSON() const;
    std::optional<QString> singleStyleInfoJSON() const;
    QString description() const;

    // One single style object of the page as a dictionary; the run's font is filed under its
    // family. Nothing (with a warning) when it is not an object.
    std::optional<Platform::TextAttributes>
    attributesWithSingleStyleInfo(const QJsonValue &styleInfo,
                                  const VKTWebFontPreferences &preferences);
    void addFontToFamilyIfNeeded(const Platform::Font &font);

    // The JSON-ready form of one run.
    [[nodiscard]] static QJsonObject
    attributesForJSONFromAttributes(const Platform::TextAttributes &attributes);
    [[nodiscard]] static std::optional<QString>
    JSONStringFromAttributesForJSON(const QJsonValue &value);

    // A CSS family value without its quotation marks, generic families resolved.
    [[nodiscard]] static QString
    nonGenericFontFamilyFromCSSFontFamily(const QString &family,
                                          const VKTWebFontPreferences &preferences);
    // CSS weight (100–900) ↔ the platform's weight scale (0–15; 5 regular, 9 bold).
    [[nodiscard]] static unsigned platformFontWeightFromCSSFontWeight(unsigned weight);
    [[nodiscard]] static unsigned CSSFontWeightFromPlatformFontWeight(unsigned weight);
    // The platform weight of a font: 9 bold, else 5.
    [[nodiscard]] static unsigned platformFontWeight(const Platform::Font &font);

    friend bool operator==(const VKTTextStyleInfo &, const VKTTextStyleInfo &) = default;

private:
    void addFontOf(const Platform::TextAttributes &attributes);

    QList<Platform::TextAttributes> m_allAttributes;
    QMap<QString, QList<Platform::Font>> m_fontsByFamily;
};

/*!
    \brief What the formatting controls show of a set of style runs: the families, faces and
    sizes used (first seen first, no repeats), whether every run is bold, italic, underlined,
    equally aligned, whether every run's font can change its boldness or slant within its
    family, and the common colour.

    Runs are visited in the order given, which for a style info is document order.
*/
class VKTTextStyleInfoFlags
{
public:
    enum class ColorState { None, Single, Multiple };

    explicit VKTTextStyleInfoFlags(const QList<Platform::TextAttributes> &multipleAttributes);
    [[nodiscard]] static std::optional<VKTTextStyleInfoFlags>
    withSingleAttributes(const std::optional<Platform::TextAttributes> &attributes);

    const QStringList &usedFontFamilies() const { return m_usedFontFamilies; }
    const QStringList &usedFontFaces() const { return m_usedFontFaces; }
    const QList<double> &usedFontSizes() const { return m_usedFontSizes; }
    bool allBold() const { return m_allBold; }
    bool allBoldFlippable() const { return m_allBoldFlippable; }
    bool allItalic() const { return m_allItalic; }
    bool allItalicFlippable() const { return m_allItalicFlippable; }
    bool allUnderlined() const { return m_allUnderlined; }
    // None: no run has a colour; Multiple: the runs' colours differ (foregroundColor() invalid).
    ColorState foregroundColorState() const { return m_colorState; }
    QColor foregroundColor() const { return m_foregroundColor; }
    // The last run's alignment; NotFound without runs.
    qint64 alignment() const { return m_alignment; }
    bool allSameAligned() const { return m_allSameAligned; }

private:
    QStringList m_usedFontFamilies;
    QStringList m_usedFontFaces;
    QList<double> m_usedFontSizes;
    bool m_allBold = false;
    bool m_allBoldFlippable = false;
    bool m_allItalic = false;
    bool m_allItalicFlippable = false;
    bool m_allUnderlined = false;
    ColorState m_colorState = ColorState::None;
    QColor m_foregroundColor;
    qint64 m_alignment = 0;
    bool m_allSameAligned = false;
};

/*!
    \brief One shared paragraph style per distinct style, for the whole process: equal styles
    answer the same stored object. Thread-safe; the store only grows.
*/
class VKTParagraphStyleStorage
{
public:
    [[nodiscard]] static const Platform::ParagraphStyle *
    storedParagraphStyleForParagraphStyle(const Platform::ParagraphStyle *paragraphStyle);
};
