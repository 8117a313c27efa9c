// WZView's look and its change checks. Drawing cases paint into an image and read pixels: the
// dirty rectangle limits the fill only without a corner radius; a corner radius leaves the
// corners clear; the border width is counted in window points, so a view whose bounds magnify
// it twice strokes half as many of its own units. Setters are checked for redrawing only on a
// real change, which is what keeps observers and repaint storms quiet. Archiving is checked for
// the keys written (no colour keys without colours), a round trip, and archived colours that
// are not readable refusing the archive.

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/ArchivedColor.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Re-exports lineWidthInViewUnits() as public and adds a way to run drawRect() without a window or
// a paint event, so that the tests read exactly what the view's own drawing code produced.
class ExposedView : public WZView
{
public:
    using WZView::lineWidthInViewUnits;
    using WZView::WZView;

    // Runs one drawRect() pass with the given dirty rectangle, in view coordinates, and returns
    // the pixels. The image is sized by width() and height() rather than by the bounds, so it
    // stays 40 by 40 after the bounds are shrunk to 20 by 20.
    QImage paint(const Platform::Rect &dirty)
    {
        QImage image(int(width()), int(height()), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Starting from full transparency makes alpha 0 mean
        // "not painted", which the checks for clear areas rely on.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Maps view coordinates to image pixels, including the turn of the y axis for an unflipped
        // view and any magnification by the bounds.
        painter.setTransform(boundsTransform());
        drawRect(painter, dirty);
        return image;
    }
};

TEST(WZViewDrawing, WithoutCornerRadiusOnlyTheDirtyRectangleIsFilled)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBackgroundColor(Qt::red);
    const QImage image = view.paint(Platform::Rect(0, 0, 10, 10));
    // Unflipped: the dirty rectangle (0, 0, 10, 10) is the bottom-left corner.
    EXPECT_EQ(image.pixelColor(5, 35), QColor(Qt::red));
    // Image row 5 is near the top, about 35 units up in the unflipped view, so the pixel lies
    // outside the dirty rectangle both across and upwards.
    EXPECT_EQ(image.pixelColor(30, 5).alpha(), 0);
}

TEST(WZViewDrawing, WithCornerRadiusTheRoundedPathCoversTheWholeBounds)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBackgroundColor(Qt::red);
    view.setCornerRadius(10);
    const QImage image = view.paint(Platform::Rect(0, 0, 10, 10));
    // The same pixel and the same dirty rectangle as in the case without a radius, with the
    // opposite result.
    EXPECT_EQ(image.pixelColor(30, 5), QColor(Qt::red)) << "fills beyond the dirty rectangle";
    // The corner arc has its centre at (10, 10). Even the nearest edge of pixel (0, 0) is about
    // 12.7 away from it, more than the radius of 10, so not even antialiasing may tint the pixel.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners stay clear";
}

TEST(WZViewDrawing, BorderWidthIsCountedInWindowPoints)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBorderWidth(2);
    // Frame and bounds have the same size here, so one view unit is one window point.
    EXPECT_DOUBLE_EQ(view.lineWidthInViewUnits(), 2);
    view.setBoundsSize(Platform::Size(20, 20)); // everything shows at twice the size
    // 40 points now show 20 units, a scale of 2, so a border of 2 points is 2 / 2 = 1 unit wide.
    EXPECT_DOUBLE_EQ(view.lineWidthInViewUnits(), 1);
    view.setBorderWidth(0);
    view.setBorderColor(Qt::blue);
    // No background colour is set, so blue at the middle of the top edge can only come from the
    // stroke.
    const QImage image = view.paint(view.bounds());
    EXPECT_EQ(image.pixelColor(20, 0).blue(), 255) << "width 0 still strokes the thinnest line";
}

TEST(WZViewDrawing, SettersRedrawOnlyOnChange)
{
    WZView view;
    view.setBackgroundColor(Qt::red);
    view.setBorderColor(Qt::blue);
    view.setBorderWidth(1);
    view.setCornerRadius(3);
    // The count is 4 only if the view starts at 0 and each of the four values above differs from
    // its default. A default changed to one of these values would break this case.
    const int after = view.redrawRequestCount();
    EXPECT_EQ(after, 4);
    // Spelled differently from Qt::red but equal as a QColor, so the setter has to compare colours
    // by value.
    view.setBackgroundColor(QColor(255, 0, 0));
    view.setBorderColor(Qt::blue);
    view.setBorderWidth(1);
    view.setCornerRadius(3);
    EXPECT_EQ(view.redrawRequestCount(), after);
}

TEST(WZViewDrawing, CopyKeepsLookButNotSubviews)
{
    WZView view(Platform::Rect(1, 2, 30, 40));
    view.setFlipped(true);
    view.setOpaque(true);
    view.setBackgroundColor(Qt::green);
    view.setBorderWidth(2.5);
    view.setCornerRadius(4);
    view.addSubview(new WZView);
    // copy() returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<WZView> copy(view.copy());
    EXPECT_EQ(copy->frame(), view.frame());
    EXPECT_TRUE(copy->isFlipped());
    EXPECT_TRUE(copy->isOpaque());
    EXPECT_EQ(copy->backgroundColor(), QColor(Qt::green));
    // No border colour was set on the source, and the copy must keep it unset instead of taking on
    // some concrete colour.
    EXPECT_FALSE(copy->borderColor().isValid());
    EXPECT_EQ(copy->borderWidth(), 2.5);
    EXPECT_EQ(copy->cornerRadius(), 4);
    EXPECT_TRUE(copy->subviews().isEmpty());
}

// Encodes the view directly into the archiver rather than as a nested object, so its keys end up
// at the top level, where topKeys() looks. Errors are reported with EXPECT because ASSERT cannot
// be used in a function that returns a value.
QByteArray archive(const WZView &view)
{
    Platform::KeyedArchiver archiver;
    view.encodeWithCoder(archiver);
    Platform::Error error;
    const QByteArray data = archiver.encodedData(&error);
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    return data;
}

// Lists the keys below "$top". QMap returns its keys sorted, so expected lists must be in
// alphabetical order, whatever order they were encoded in.
QStringList topKeys(const QByteArray &data)
{
    return Platform::PropertyList::fromData(data).toMap().value(u"$top"_s).toMap().keys();
}

TEST(WZViewArchiving, WithoutColoursNoColourKeysAreWrittenAndNoneComeBack)
{
    WZView view;
    view.setFlipped(true);
    view.setCornerRadius(4);
    const QByteArray data = archive(view);
    // The opaque flag and the border width were never set, yet their keys are expected: these
    // values are written even at their defaults, unlike colours.
    EXPECT_EQ(topKeys(data),
              (QStringList { u"WZBorderWidthKey"_s, u"WZCornerRadiusKey"_s, u"WZIsFlippedKey"_s,
                             u"WZOpaqueKey"_s }));
    Platform::KeyedUnarchiver coder(data);
    const WZView decoded(coder);
    EXPECT_TRUE(coder.error().isNull());
    EXPECT_TRUE(decoded.isFlipped());
    EXPECT_EQ(decoded.cornerRadius(), 4);
    EXPECT_FALSE(decoded.backgroundColor().isValid());
    EXPECT_FALSE(decoded.borderColor().isValid());
}

TEST(WZViewArchiving, ColoursAndWidthsMakeTheRoundTrip)
{
    WZView view;
    view.setOpaque(true);
    // Components that fall between 8-bit steps (0.5 is 127.5 of 255), with a partial alpha. A
    // coder that rounded to bytes would not give back an equal colour.
    view.setBackgroundColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f, 0.5f));
    view.setBorderColor(Qt::red);
    view.setBorderWidth(1.5);
    const QByteArray data = archive(view);
    Platform::KeyedUnarchiver coder(data);
    // Must be set before the view is decoded, since decoding happens in the constructor on the
    // next line.
    coder.setRequiresSecureCoding(true);
    const WZView decoded(coder);
    EXPECT_TRUE(coder.error().isNull()) << coder.error().localizedDescription().toStdString();
    EXPECT_TRUE(decoded.isOpaque());
    EXPECT_EQ(decoded.backgroundColor(), view.backgroundColor());
    EXPECT_EQ(decoded.borderColor(), QColor(Qt::red));
    EXPECT_EQ(decoded.borderWidth(), 1.5);
}

// One malformed colour: the name becomes the test's suffix, and the other two fields are written
// to the archive as they stand.
struct BadColourCase
{
    const char *name;
    qint64 space;
    QByteArray components;
};

class BadColourTest : public ::testing::TestWithParam<BadColourCase>
{
};

// Poses as an archived NSColor through its class name, but writes the numbers of the case without
// checking them. This yields archives that encoding a real colour would not.
class RawColour : public Platform::Coding
{
public:
    explicit RawColour(const BadColourCase &c)
        : m_case(c)
    { }
    QString classNameForKeyedArchiver() const override { return u"NSColor"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        coder.encodeInteger(m_case.space, u"NSColorSpace"_s);
        coder.encodeBytes(m_case.components, u"NSRGB"_s);
    }

private:
    BadColourCase m_case;
};

TEST_P(BadColourTest, RefusesTheArchive)
{
    Platform::KeyedArchiver archiver;
    // Stored at the top level under the key that WZView reads for its background, so the decoder
    // meets the bad colour on its normal path.
    archiver.encodeObject(
        QVariant::fromValue(Platform::CodingPtr(std::make_shared<RawColour>(GetParam()))),
        u"WZBackgroundColorKey"_s);
    const QByteArray data = archiver.encodedData();
    Platform::KeyedUnarchiver coder(data);
    const WZView decoded(coder);
    // The constructor has no return value to signal failure, so the refusal is read from the coder
    // afterwards.
    EXPECT_EQ(coder.error().code(), Platform::CoderReadCorruptError);
    EXPECT_FALSE(decoded.backgroundColor().isValid());
}

// Each row has one defect. "UnknownSpace" keeps well-formed components and changes only the space,
// while the others keep space 1 and spoil the components: a word that is no number, two or five
// values instead of a usable count, 2 or infinity as a component, or no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadColourTest,
    ::testing::Values(BadColourCase { "UnknownSpace", 7, QByteArrayLiteral("1 0 0") },
                      BadColourCase { "NotANumber", 1, QByteArrayLiteral("1 x 0") },
                      BadColourCase { "TooFew", 1, QByteArrayLiteral("1 0") },
                      BadColourCase { "TooMany", 1, QByteArrayLiteral("1 0 0 1 1") },
                      BadColourCase { "OutOfRange", 1, QByteArrayLiteral("2 0 0") },
                      BadColourCase { "Infinite", 1, QByteArrayLiteral("inf 0 0") },
                      BadColourCase { "Empty", 1, QByteArray() }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
