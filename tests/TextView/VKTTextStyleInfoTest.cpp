// Style infos: the page's style objects read into runs (families, weights, slant, colours,
// ranges), runs written back for the page, the flags the formatting controls show and the shared
// paragraph styles.

#include "TextView/VKTTextStyleInfo.h"

#include "TestSupport/TavrelTest.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using Platform::Font;
using Platform::TextAttributes;

namespace {

// Families of the machine's DejaVu fonts, which have bold and oblique members.
VKTWebFontPreferences preferences()
{
    VKTWebFontPreferences preferences;
    preferences.standardFontFamily = u"DejaVu Serif"_s;
    preferences.fixedFontFamily = u"DejaVu Sans Mono"_s;
    return preferences;
}

// Builds a style object as the page sends it. Colour, underline, alignment and range are fixed, so
// two of these styles differ only through the font arguments. The weight is a double because a
// case passes NaN.
QJsonObject singleStyle(const QString &family, double weight, double style = 0,
                        double pointSize = 12)
{
    return QJsonObject {
        { u"font"_s,
          QJsonObject { { u"family"_s, family },
                        { u"weight"_s, weight },
                        { u"style"_s, style },
                        { u"pointSize"_s, pointSize } } },
        { u"foregroundColor"_s,
          QJsonObject {
              { u"red"_s, 1 }, { u"green"_s, 0 }, { u"blue"_s, 0 }, { u"alpha"_s, 0.5 } } },
        { u"underline"_s, true },
        { u"paragraphStyle"_s, QJsonObject { { u"alignment"_s, 2 } } },
        { u"encodedDOMRanges"_s, QJsonArray { QJsonArray { 1, 0, 2, 1, 0, 5 } } },
    };
}

Font fontOf(const TextAttributes &attributes)
{
    // A run without a font gives a default Font here, so a missing attribute shows up as a wrong
    // font and not as a crash.
    return attributes.value(Platform::FontAttributeName).value<Font>();
}

// Builds a run from plain numbers: the alignment is cast to its enumeration and the underline is
// stored as the bare style value, where 0 means none.
TextAttributes run(const Font &font, const QVariant &color = {}, int alignment = 0,
                   int underline = 0)
{
    Platform::ParagraphStyle paragraphStyle;
    paragraphStyle.setAlignment(static_cast<Platform::TextAlignment>(alignment));
    TextAttributes attributes { { Platform::FontAttributeName, QVariant::fromValue(font) },
                                { Platform::UnderlineStyleAttributeName, underline },
                                { Platform::ParagraphStyleAttributeName,
                                  QVariant::fromValue(paragraphStyle) } };
    // Without a colour the key is left out altogether. The tests for uncoloured runs depend on
    // that, as a stored empty value would still count as an attribute present.
    if (color.isValid())
        attributes.insert(Platform::ForegroundColorAttributeName, color);
    return attributes;
}

QJsonObject writtenRun(const TextAttributes &attributes)
{
    return VKTTextStyleInfo::attributesForJSONFromAttributes(attributes);
}

} // namespace

TEST(VKTTextStyleInfo, PageFontsResolveToInstalledFamiliesAndOnlyHeavierWeights)
{
    // Quotes around a name are dropped, generic and unknown names go through the preferences, and
    // a weight can only make the font heavier: 600 and 700 give the bold member, while 300, NaN
    // and 650, which has no mapping of its own, leave the regular one. Of the style values only 1
    // slants the font.
    const struct
    {
        const char *name;
        QString family;
        double weight;
        double style;
        Font expected;
    } cases[] = {
        { "bare name", u"DejaVu Sans"_s, 400, 0, Font(u"DejaVu Sans"_s, 12) },
        { "single quotes", u"'DejaVu Sans'"_s, 400, 0, Font(u"DejaVu Sans"_s, 12) },
        { "double quotes", u"\"DejaVu Sans\""_s, 400, 0, Font(u"DejaVu Sans"_s, 12) },
        { "monospace", u"monospace"_s, 400, 0, Font(u"DejaVu Sans Mono"_s, 12) },
        { "a family the system lacks", u"No Such Family Anywhere"_s, 400, 0,
          Font(u"DejaVu Serif"_s, 12) },
        { "700 on a regular font", u"DejaVu Sans"_s, 700, 0,
          Font(u"DejaVu Sans"_s, 12, Font::BoldTrait) },
        { "600 is bold", u"DejaVu Sans"_s, 600, 0, Font(u"DejaVu Sans"_s, 12, Font::BoldTrait) },
        { "650 maps to 2 and keeps the font", u"DejaVu Sans"_s, 650, 0,
          Font(u"DejaVu Sans"_s, 12) },
        { "300 keeps the font", u"DejaVu Sans"_s, 300, 0, Font(u"DejaVu Sans"_s, 12) },
        { "NaN weight", u"DejaVu Sans"_s, std::nan(""), 0, Font(u"DejaVu Sans"_s, 12) },
        { "style 1 is italic", u"DejaVu Sans"_s, 400, 1,
          Font(u"DejaVu Sans"_s, 12, Font::ItalicTrait) },
        { "style 2 is upright", u"DejaVu Sans"_s, 400, 2, Font(u"DejaVu Sans"_s, 12) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, because reading a style also records its font; a shared one
        // would collect the fonts of earlier cases.
        VKTTextStyleInfo info;
        const auto attributes = info.attributesWithSingleStyleInfo(
            singleStyle(c.family, c.weight, c.style), preferences());
        ASSERT_TRUE(attributes);
        EXPECT_EQ(fontOf(*attributes), c.expected);
        // Reading the style has a side effect: the resolved font is filed under its real family
        // name, not under the name the page used.
        EXPECT_EQ(info.fontsByFamily().value(c.expected.family()), QList<Font> { c.expected });
    }
}

TEST(VKTTextStyleInfo, TheStandardPreferencesResolveTheGenericFamiliesThroughFontconfig)
{
    // The standard preferences name families this machine may lack ("Times", "HelveticaNeue",
    // "Courier"); each still resolves to a family of its kind, not to the standard one.
    const auto familyFor = [](const QString &cssFamily) {
        // The empty preferences passed below select the standard ones, and a style that cannot be
        // read becomes an empty family name.
        VKTTextStyleInfo info;
        const auto attributes = info.attributesWithSingleStyleInfo(singleStyle(cssFamily, 400), {});
        return attributes ? fontOf(*attributes).family() : QString();
    };
    const QString serif = familyFor(u"serif"_s);
    const QString monospace = familyFor(u"monospace"_s);
    // The comparisons that follow mean little if nothing was resolved, so an empty name ends the
    // test.
    ASSERT_FALSE(serif.isEmpty());
    // The installed fonts differ from machine to machine, so the test asks for the kind of family
    // and not for a name.
    EXPECT_TRUE(QFontDatabase::isFixedPitch(monospace)) << monospace.toStdString();
    EXPECT_FALSE(QFontDatabase::isFixedPitch(serif)) << serif.toStdString();
    EXPECT_NE(familyFor(u"sans-serif"_s), serif);
    EXPECT_EQ(familyFor(u"'Courier'"_s), monospace);
    // A named family the system lacks still gives the standard family.
    EXPECT_EQ(familyFor(u"No Such Family Anywhere"_s), familyFor(u"Times"_s));
}

TEST(VKTTextStyleInfo, EqualRunsCountOnceWhateverTheirNumber)
{
    const Font font(u"DejaVu Sans"_s, 12);
    // The runs built here are alike except for their ranges, so the ranges alone decide whether
    // two runs are equal.
    const auto withRanges = [&](const QList<VKTEncodedDOMRange> &ranges) {
        TextAttributes attributes = run(font);
        QVariantList boxed;
        // The attribute holds a list of variants, each with one range; comparing two runs compares
        // these lists element by element.
        for (const VKTEncodedDOMRange &range : ranges)
            boxed.append(QVariant::fromValue(range));
        attributes.insert(VKTEncodedDOMRangesAttributeName, boxed);
        return attributes;
    };
    const VKTEncodedDOMRange first { 1, 0, 0, 1, 0, 4 };
    const VKTEncodedDOMRange second { 2, 0, 0, 2, 0, 4 };
    // The same first range with another second one is another run.
    const QList<TextAttributes> runs { withRanges({ first }), withRanges({ first, second }),
                                       withRanges({ first }), withRanges({ second }),
                                       withRanges({ first, second }) };
    const VKTTextStyleInfo info(runs);
    // The first of several equal runs keeps its place: the third repeats the first and the fifth
    // repeats the second, which leaves runs 0, 1 and 3.
    EXPECT_EQ(info.allAttributes(), (QList<TextAttributes> { runs[0], runs[1], runs[3] }));
    // Fonts are counted separately from runs: three distinct runs share this one font.
    EXPECT_EQ(info.fontsByFamily().value(font.family()), QList<Font> { font });

    // Each of the 3000 runs has its own element id, and then the first is added again at the very
    // end. Comparing neighbours only would miss that repeat and give 3001.
    QList<TextAttributes> many;
    for (qint64 id = 1; id <= 3000; ++id)
        many.append(withRanges({ { id, 0, 0, id, 0, 1 } }));
    many.append(many.first());
    EXPECT_EQ(VKTTextStyleInfo(many).allAttributes().size(), 3000);
}

TEST(VKTTextStyleInfo, ThePageObjectGivesOneRunPerDistinctStyleAndIsWrittenBack)
{
    // The third style repeats the first, so four styles become three runs: Sans regular, Sans bold
    // and Serif regular.
    const QJsonObject page {
        { u"styleInfos"_s,
          QJsonArray { singleStyle(u"DejaVu Sans"_s, 400), singleStyle(u"DejaVu Sans"_s, 700),
                       singleStyle(u"DejaVu Sans"_s, 400), singleStyle(u"DejaVu Serif"_s, 400) } },
    };
    const auto info = VKTTextStyleInfo::fromStyleInfo(page, preferences());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->allAttributes().size(), 3);
    EXPECT_TRUE(info->hasMultipleFonts());
    EXPECT_TRUE(info->hasMultipleStyles());
    // The regular and the bold member are two fonts of one family.
    EXPECT_EQ(info->fontsByFamily().value(u"DejaVu Sans"_s).size(), 2);

    // The written text is parsed again and compared as JSON, so the order of keys and the spacing
    // do not matter.
    const QJsonArray written
        = QJsonDocument::fromJson(info->multipleStyleInfoJSON()->toUtf8()).array();
    ASSERT_EQ(written.size(), 3);
    // Index 1 is the bold run. What is written differs from what was read in one place: the page
    // sends a list under encodedDOMRanges, and a single range goes back under encodedDOMRange.
    EXPECT_EQ(
        written[1].toObject(),
        (QJsonObject {
            { u"font"_s,
              QJsonObject { { u"family"_s, u"DejaVu Sans"_s },
                            { u"weight"_s, 700 },
                            { u"style"_s, 0 },
                            { u"pointSize"_s, 12 } } },
            { u"foregroundColor"_s,
              QJsonObject {
                  { u"red"_s, 1 }, { u"green"_s, 0 }, { u"blue"_s, 0 }, { u"alpha"_s, 0.5 } } },
            { u"underline"_s, true },
            { u"paragraphStyle"_s, QJsonObject { { u"alignment"_s, 2 } } },
            { u"encodedDOMRange"_s, QJsonArray { 1, 0, 2, 1, 0, 5 } },
        }));
    // The single form is one object, of the typing attributes.
    EXPECT_EQ(QJsonDocument::fromJson(info->singleStyleInfoJSON()->toUtf8()).object(),
              written[0].toObject());

    // A page value that is no object gives no result at all, for the whole answer as well as for a
    // single style.
    EXPECT_FALSE(VKTTextStyleInfo::fromStyleInfo(QJsonValue(), preferences()));
    EXPECT_FALSE(VKTTextStyleInfo().attributesWithSingleStyleInfo(QJsonValue(3), preferences()));
}

TEST(VKTTextStyleInfo, RunsWrittenForThePage)
{
    const Font font(u"DejaVu Sans"_s, 12);
    // The written form has only true and false for the underline, and a double one is written as
    // false with its key still present. The flags for the formatting controls count the same run
    // as underlined.
    TextAttributes doubleUnderline = run(font, {}, 0, Platform::UnderlineStyle::Double);
    // An attribute that is present but empty is not the same as a missing one: the empty list is
    // written as a range of six zeros.
    TextAttributes emptyRanges = run(font);
    emptyRanges.insert(VKTEncodedDOMRangesAttributeName, QVariantList());
    // Hue 0 at full saturation and value is pure red. The colour must be converted to RGB before
    // its parts are written, or the page would get hue and saturation as red and green.
    const TextAttributes hsv = run(font, QColor::fromHsvF(0.0, 1.0, 1.0, 0.25));

    EXPECT_FALSE(writtenRun(doubleUnderline).value(u"underline"_s).toBool());
    EXPECT_TRUE(writtenRun(doubleUnderline).contains(u"underline"_s));
    EXPECT_EQ(writtenRun(emptyRanges).value(u"encodedDOMRange"_s).toArray(),
              (QJsonArray { 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(writtenRun(hsv).value(u"foregroundColor"_s).toObject(),
              (QJsonObject {
                  { u"red"_s, 1 }, { u"green"_s, 0 }, { u"blue"_s, 0 }, { u"alpha"_s, 0.25 } }));
    // Only the attributes present are written.
    EXPECT_EQ(writtenRun(TextAttributes {}), QJsonObject {});
    EXPECT_FALSE(writtenRun(run(font)).contains(u"foregroundColor"_s));
    EXPECT_EQ(writtenRun(run(Font(u"DejaVu Sans"_s, 9.5, Font::BoldTrait | Font::ItalicTrait)))
                  .value(u"font"_s)
                  .toObject(),
              (QJsonObject { { u"family"_s, u"DejaVu Sans"_s },
                             { u"weight"_s, 700 },
                             { u"style"_s, 1 },
                             { u"pointSize"_s, 9.5 } }));
    // A bare string is neither of the two forms that are written, an object or an array, so there
    // is no text for it.
    EXPECT_FALSE(VKTTextStyleInfo::JSONStringFromAttributesForJSON(QJsonValue(u"x"_s)));
}

TEST(VKTTextStyleInfo, WeightsMapBothWays)
{
    // Only the hundreds from 100 to 900 have a weight of their own; 0, 650 and 950 all fall to 2,
    // the value for 100. Both 200 and 300 give 3.
    const std::pair<unsigned, unsigned> cssToPlatform[] = {
        { 100, 2 }, { 200, 3 }, { 300, 3 },  { 400, 5 },  { 500, 6 }, { 600, 8 },
        { 650, 2 }, { 700, 9 }, { 800, 10 }, { 900, 11 }, { 950, 2 }, { 0, 2 },
    };
    for (const auto &[css, platform] : cssToPlatform)
        EXPECT_EQ(VKTTextStyleInfo::platformFontWeightFromCSSFontWeight(css), platform) << css;
    // The way back is not an exact inverse: 3 always gives 300, so a CSS weight of 200 returns as
    // 300. Several platform weights share a CSS value, such as 6 and 7 for 500, and 11 to 15 stay
    // at 900, but 16 falls back to 400 instead of the heaviest.
    const std::pair<unsigned, unsigned> platformToCSS[] = {
        { 0, 100 }, { 2, 100 }, { 3, 300 },  { 4, 400 },  { 5, 400 },  { 6, 500 },  { 7, 500 },
        { 8, 600 }, { 9, 700 }, { 10, 800 }, { 11, 900 }, { 15, 900 }, { 16, 400 },
    };
    for (const auto &[platform, css] : platformToCSS)
        EXPECT_EQ(VKTTextStyleInfo::CSSFontWeightFromPlatformFontWeight(platform), css) << platform;
}

TEST(VKTTextStyleInfoFlags, SummariseRunsForTheFormattingControls)
{
    // Three faces in two families and two sizes, so that families, sizes and faces each give a
    // different picture of the same runs.
    const Font regular(u"DejaVu Sans"_s, 12);
    const Font bold(u"DejaVu Sans"_s, 12, Font::BoldTrait);
    const Font big(u"DejaVu Serif"_s, 14, Font::ItalicTrait);
    const QColor red(Qt::red);

    const VKTTextStyleInfoFlags empty(QList<TextAttributes> {});
    // Without runs each of these flags is false. "All" is not taken to hold for an empty list, or
    // the controls would show bold and italic as switched on with nothing selected.
    EXPECT_FALSE(empty.allBold() || empty.allBoldFlippable() || empty.allItalic()
                 || empty.allItalicFlippable() || empty.allUnderlined() || empty.allSameAligned());
    EXPECT_TRUE(empty.usedFontFamilies().isEmpty());
    EXPECT_EQ(empty.foregroundColorState(), VKTTextStyleInfoFlags::ColorState::None);
    // Alignment values start at 0, so the absence of one needs a marker outside their range.
    EXPECT_EQ(empty.alignment(), Platform::NotFound);

    // The single run is bold, red, aligned 1 and underlined with the value 9.
    const auto one = VKTTextStyleInfoFlags::withSingleAttributes(run(bold, red, 1, 9));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->allBold());
    EXPECT_TRUE(one->allBoldFlippable());
    EXPECT_FALSE(one->allItalic());
    // Flippable is a different question from the trait itself: the run is not italic, but its
    // family has an italic member to change to.
    EXPECT_TRUE(one->allItalicFlippable());
    EXPECT_TRUE(one->allUnderlined()); // a double underline counts
    EXPECT_TRUE(one->allSameAligned());
    EXPECT_EQ(one->alignment(), 1);
    EXPECT_EQ(one->foregroundColor(), red);
    EXPECT_FALSE(VKTTextStyleInfoFlags::withSingleAttributes(std::nullopt));

    // Four runs with three different fonts, since the first and the last are alike. They give two
    // families, the sizes 12 and 14, and three faces, listed in the order of first use.
    const VKTTextStyleInfoFlags mixed(
        { run(regular, {}, 0), run(bold, red, 2), run(big, red, 2), run(regular, {}, 2) });
    EXPECT_EQ(mixed.usedFontFamilies(), (QStringList { u"DejaVu Sans"_s, u"DejaVu Serif"_s }));
    EXPECT_EQ(mixed.usedFontSizes(), (QList<double> { 12, 14 }));
    EXPECT_EQ(mixed.usedFontFaces().size(), 3);
    EXPECT_FALSE(mixed.allBold());
    EXPECT_FALSE(mixed.allSameAligned());
    // The alignments are 0, 2, 2 and 2, and the answer is not the first run's 0. A caller
    // therefore has to look at allSameAligned before taking this value for the whole selection.
    EXPECT_EQ(mixed.alignment(), 2);
    // Red, then a run without colour: mixed. A run without colour first leaves red.
    EXPECT_EQ(mixed.foregroundColorState(), VKTTextStyleInfoFlags::ColorState::Multiple);
    // The same kinds of run in the other order: the colour state depends on which comes first.
    const VKTTextStyleInfoFlags uncolouredFirst({ run(regular), run(bold, red) });
    EXPECT_EQ(uncolouredFirst.foregroundColorState(), VKTTextStyleInfoFlags::ColorState::Single);
    EXPECT_EQ(uncolouredFirst.foregroundColor(), red);
}

TEST(VKTParagraphStyleStorage, EqualStylesShareOneStoredStyle)
{
    Platform::ParagraphStyle a;
    a.setAlignment(Platform::TextAlignment::Center);
    // Equal in value but at another address, so the lookup below can only succeed by comparing
    // contents.
    Platform::ParagraphStyle b = a;
    Platform::ParagraphStyle c;
    c.setAlignment(Platform::TextAlignment::Right);
    // The result is a pointer to the stored style, not to the argument. Two runs with equal styles
    // can thus be compared by address.
    const auto *storedA = VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(&a);
    EXPECT_EQ(VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(&b), storedA);
    EXPECT_NE(VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(&c), storedA);
    // Sharing must not change the content: the stored style still equals the one passed in.
    EXPECT_EQ(*storedA, a);
    // Null is accepted and gives null, so a caller without a paragraph style needs no check of its
    // own.
    EXPECT_EQ(VKTParagraphStyleStorage::storedParagraphStyleForParagraphStyle(nullptr), nullptr);
}
