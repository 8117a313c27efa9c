// The two binding transformers and the colour conversions, as tables of input -> output.
// Transformer rows cover nil, the null value, each kind of binding marker, arrays (empty and
// not) and the wrong kinds of value that must raise; colour rows the truncation of components
// (0.5 -> 7f), the byte order of colour references, the lower-case text and the blending
// toward opaque white or black.

#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"
#include "Externals/WZFoundation/Common/WZFirstInArrayTransformer.h"
#include "Externals/WZFoundation/Common/WZNilOrNoTransformer.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

enum class Outcome { Value, Raises };

// One table row: the transformer is looked up by name and run in one direction on the input. For a
// row that raises, the expected value is not read and is left empty.
struct TransformCase
{
    const char *name;
    QString transformer;
    bool reverse;
    QVariant input;
    Outcome outcome;
    QVariant expected;
};

class TransformerTest : public ::testing::TestWithParam<TransformCase>
{
protected:
    // Registration at start-up happens only when the program links the transformers' files;
    // the application's launch registers them explicitly, as here.
    static void SetUpTestSuite()
    {
        // The tests find the transformers by registered name, so both must be registered before
        // the first case runs.
        WZFirstInArrayTransformer::registerTransformer();
        WZNilOrNoTransformer::registerTransformer();
    }
};

TEST_P(TransformerTest, TransformsAsRegisteredByName)
{
    const TransformCase &c = GetParam();
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(c.transformer);
    ASSERT_TRUE(transformer);
    // Picks the direction in one place, so the raising and the returning branch run the same call.
    const auto run = [&] {
        return c.reverse ? transformer->reverseTransformedValue(c.input)
                         : transformer->transformedValue(c.input);
    };
    if (c.outcome == Outcome::Raises) {
        try {
            run();
            // Reached only when nothing was raised. FAIL() records the failure and returns from
            // the test.
            FAIL() << "no exception";
        } catch (const Platform::InternalInconsistency &e) {
            // Only the start of the message is compared, so the row need not repeat how the value
            // is written out.
            EXPECT_TRUE(e.reason().startsWith(u"Cannot transform value ("_s));
        }
        return;
    }
    const QVariant result = run();
    // Markers are compared by their kind. The assertion comes first because reading the kind makes
    // sense only if the result is a marker too.
    if (Platform::isBindingMarker(c.expected)) {
        ASSERT_TRUE(Platform::isBindingMarker(result));
        EXPECT_EQ(Platform::bindingMarker(result), Platform::bindingMarker(c.expected));
    } else {
        EXPECT_EQ(result, c.expected);
    }
}

const QVariant multiple = Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
const QVariant noSelection = Platform::bindingMarkerVariant(Platform::BindingMarker::NoSelection);

// The reverse direction wraps and never unwraps: 5 becomes a list holding 5, and a list holding 1
// becomes a list within a list. A round trip therefore loses elements: 3, 4 gives 3, which goes
// back as a list of just 3. The other transformer turns nil and the null value into false, passes
// numbers such as 1.5 unchanged, and raises for a string. Row names become test names, so they
// must be unique and use plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformerTest,
    ::testing::Values(
        TransformCase { "FirstNil", WZFirstInArrayTransformerName, false, {}, Outcome::Value, {} },
        TransformCase { "FirstNull",
                        WZFirstInArrayTransformerName,
                        false,
                        Platform::nullValue(),
                        Outcome::Value,
                        {} },
        TransformCase { "FirstMarker", WZFirstInArrayTransformerName, false, multiple,
                        Outcome::Value, multiple },
        TransformCase { "FirstEmptyArray",
                        WZFirstInArrayTransformerName,
                        false,
                        QVariantList {},
                        Outcome::Value,
                        {} },
        TransformCase { "FirstOfArray", WZFirstInArrayTransformerName, false, QVariantList { 3, 4 },
                        Outcome::Value, 3 },
        TransformCase {
            "FirstOfString", WZFirstInArrayTransformerName, false, u"x"_s, Outcome::Raises, {} },
        TransformCase { "ReverseNil", WZFirstInArrayTransformerName, true, {}, Outcome::Value, {} },
        TransformCase { "ReverseMarker", WZFirstInArrayTransformerName, true, noSelection,
                        Outcome::Value, noSelection },
        TransformCase { "ReverseValue", WZFirstInArrayTransformerName, true, 5, Outcome::Value,
                        QVariantList { 5 } },
        TransformCase { "ReverseArray", WZFirstInArrayTransformerName, true, QVariantList { 1 },
                        Outcome::Value, QVariantList { QVariantList { 1 } } },
        TransformCase { "NilOrNoNull", WZNilOrNoTransformerName, false, Platform::nullValue(),
                        Outcome::Value, false },
        TransformCase { "NilOrNoNil", WZNilOrNoTransformerName, false, {}, Outcome::Value, false },
        TransformCase { "NilOrNoNumber", WZNilOrNoTransformerName, false, 1.5, Outcome::Value,
                        1.5 },
        TransformCase { "NilOrNoMarker", WZNilOrNoTransformerName, false, noSelection,
                        Outcome::Value, noSelection },
        TransformCase {
            "NilOrNoString", WZNilOrNoTransformerName, false, u"yes"_s, Outcome::Raises, {} }),
    [](const auto &info) { return std::string(info.param.name); });

struct HexCase
{
    const char *name;
    QColor color;
    QString expected;
};

// Adds nothing of its own; it ties the row type to the parameterized test.
class HexTest : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(HexTest, ComponentsAreTruncatedToLowerCaseHex)
{
    EXPECT_EQ(WZAdditions::hexadecimalValue(GetParam().color), GetParam().expected);
}

// Half gives 0.5 * 255 = 127.5, which is cut to 127, or 7f; rounding would give 80. The alpha of
// 0.2 leaves no trace in the text, and an invalid colour gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexTest,
    ::testing::Values(HexCase { "PureRed", QColor::fromRgbF(1, 0, 0), u"#ff0000"_s },
                      HexCase { "HalfRed", QColor::fromRgbF(0.5f, 0, 0), u"#7f0000"_s },
                      HexCase { "AlphaIgnored", QColor::fromRgbF(0, 0.5f, 1, 0.2f), u"#007fff"_s },
                      HexCase { "Invalid", QColor(), QString() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NSColorWZAdditions, MovesEveryComponentTowardOpaqueWhiteOrBlack)
{
    const QColor color = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    // Each component moves by the level's share of its distance to 1: red 0.2 + 0.8 * 0.5 = 0.6,
    // and alpha 0.5 + 0.5 * 0.5 = 0.75.
    const QColor half = WZAdditions::highlightWithLevel(color, 0.5);
    // Compared with a tolerance because QColor stores its components as integers, so the fractions
    // do not come back exactly.
    EXPECT_NEAR(half.redF(), 0.6, 1e-3);
    EXPECT_NEAR(half.greenF(), 0.7, 1e-3);
    EXPECT_NEAR(half.blueF(), 0.8, 1e-3);
    EXPECT_NEAR(half.alphaF(), 0.75, 1e-3);
    // The colour parts shrink toward 0 while alpha still grows toward 1: red 0.2 * 0.7 = 0.14,
    // blue 0.6 * 0.7 = 0.42, alpha 0.5 + 0.5 * 0.3 = 0.65.
    const QColor shadow = WZAdditions::shadowWithLevel(color, 0.3);
    EXPECT_NEAR(shadow.redF(), 0.14, 1e-3);
    EXPECT_NEAR(shadow.blueF(), 0.42, 1e-3);
    EXPECT_NEAR(shadow.alphaF(), 0.65, 1e-3);
    EXPECT_EQ(WZAdditions::highlightWithLevel(color, 0.0), color);
    EXPECT_EQ(WZAdditions::shadowWithLevel(color, 1.0), QColor::fromRgbF(0, 0, 0, 1));
    // A level above 1 acts as 1. Unlimited, red would come out as 0.2 + 0.8 * 7 = 5.8, outside the
    // range of a component.
    EXPECT_EQ(WZAdditions::highlightWithLevel(color, 7.0), QColor::fromRgbF(1, 1, 1, 1));
    // An invalid colour stays invalid and does not turn into a shade of white.
    EXPECT_FALSE(WZAdditions::highlightWithLevel(QColor(), 0.5).isValid());
}

TEST(NSColorWZAdditions, ReferencesPackRedInTheLowestByte)
{
    EXPECT_EQ(WZAdditions::colorForReference(0x0000FF, 1).toRgb(), QColor(255, 0, 0));
    EXPECT_EQ(WZAdditions::colorForReference(0xFF0000, 1).toRgb(), QColor(0, 0, 255));
    // The top byte, AB, has no effect; the opacity comes from the second argument alone.
    EXPECT_EQ(WZAdditions::colorForReference(0xAB00FF00, 0.5).toRgb(),
              QColor::fromRgbF(0, 1, 0, 0.5f).toRgb());
}

TEST(NSColorWZSwatch, TranslucentColourShowsOverWhiteAndBlack)
{
    // Starts out fully transparent, so the pixels read below get their colour from the swatch.
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read or filled again.
        QPainter painter(&image);
        WZSwatch::drawSwatch(painter, QColor::fromRgbF(1, 0, 0, 0.5f), QRectF(0, 0, 20, 20));
    }
    // The black triangle is (x0, y0), (x0, y1), (x1, y0): the upper-left half here.
    EXPECT_NE(image.pixelColor(4, 4), image.pixelColor(15, 15));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::black)) << "framed";

    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Opaque blue hides both halves of the background, so the same two pixels must now match.
        WZSwatch::drawSwatch(painter, QColor(Qt::blue), QRectF(0, 0, 20, 20));
    }
    EXPECT_EQ(image.pixelColor(4, 4), image.pixelColor(15, 15)) << "an opaque colour is flat";
}

} // namespace
