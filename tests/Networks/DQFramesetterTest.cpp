// The typesetting of node texts: the faces behind the fonts' names, the storage's styling, and
// the framesetter's line layout (baselines, leading, truncation) and drawing, which is rendered
// into an image and read back.

#include "Networks/DQCoreText/DQFramesetter.h"

#include "Networks/DQCoreText/DQFont.h"
#include "Networks/DQCoreText/DQTextStorage.h"
#include "Networks/DQCoreText/DQTypographyContext.h"

#include "TestSupport/TavrelTest.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Sets only the font and the leading; margins, alignment, colour and line break mode stay at the
// defaults that the last test of this file reads back.
DQTypographyContext contextOf(const QString &font, double size, double leading)
{
    DQTypographyContext context;
    context.setFont(DQFont(font, size));
    context.setLeading(leading);
    return context;
}

TEST(DQFont, NamesMapToTheCarriedFaces)
{
    struct Case
    {
        QString name;
        int weight;
        bool italic;
    };
    for (const Case &c : { Case { u"HelveticaNeue"_s, QFont::Normal, false },
                           Case { u"HelveticaNeue-Medium"_s, QFont::Medium, false },
                           Case { u"HelveticaNeue-Italic"_s, QFont::Normal, true },
                           Case { u"Helvetica"_s, QFont::Normal, false } }) {
        // QFontInfo describes the face that was really matched, whereas QFont repeats what was
        // asked for. A face that failed to load would therefore show up here as a foreign family,
        // weight or slant.
        const QFontInfo info(DQFont(c.name, 14).qFont());
        EXPECT_EQ(info.family(), u"Roboto"_s) << c.name.toStdString();
        EXPECT_EQ(info.weight(), c.weight) << c.name.toStdString();
        EXPECT_EQ(info.italic(), c.italic) << c.name.toStdString();
        // The size given to DQFont counts as pixels, not points, so 14 comes back as 14 whatever
        // the screen's resolution.
        EXPECT_EQ(info.pixelSize(), 14);
    }
}

TEST(DQFramesetter, EmptyStorageMeasuresNothingAndTouchesNothing)
{
    DQTextStorage storage;
    // Preset to the answer a fitting text would not give: if the framesetter wrote the flag for an
    // empty storage, the check below would fail.
    bool truncated = true;
    EXPECT_EQ(DQFramesetter::defaultFramesetter().sizeForTextStorage(storage, QSizeF(100, 100),
                                                                     &truncated),
              QSizeF(0, 0));
    EXPECT_TRUE(truncated);
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so both images must be filled before they can be
    // compared.
    image.fill(Qt::white);
    QPainter painter(&image);
    DQFramesetter::defaultFramesetter().drawTextStorage(storage, &painter, 0, QRectF(0, 0, 50, 50));
    // The painter has to finish before the image's pixels are read or compared.
    painter.end();
    QImage white(50, 50, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

// The first baseline lies one cap height below the top, about 9.95 for size 14 (14 × 1456 / 2048).
// A height of 5 cannot hold it, so no line is laid out. The size is zero as for an empty storage,
// but here the flag is written.
TEST(DQFramesetter, HeightBelowTheFirstBaselineTruncatesEverything)
{
    DQTextStorage storage(u"Joy"_s, contextOf(u"HelveticaNeue"_s, 14, 0));
    bool truncated = false;
    EXPECT_EQ(
        DQFramesetter::defaultFramesetter().sizeForTextStorage(storage, QSizeF(100, 5), &truncated),
        QSizeF(0, 0));
    EXPECT_TRUE(truncated);
}

TEST(DQFramesetter, OneLineMeasuresTheCapHeight)
{
    const DQTypographyContext context = contextOf(u"HelveticaNeue"_s, 14, 0);
    DQTextStorage storage(u"Joy"_s, context);
    bool truncated = true;
    const QSizeF size = DQFramesetter::defaultFramesetter().sizeForTextStorage(
        storage, QSizeF(200, 100), &truncated);
    // The block ends at its last baseline, so a single line is as high as its capitals; neither
    // the descender of the y nor any leading is added.
    EXPECT_EQ(size.height(), context.font().capHeight());
    EXPECT_GT(size.width(), 0);
    // The width is rounded up to a whole number, so the block is not narrower than its text.
    EXPECT_EQ(size.width(), std::ceil(size.width()));
    EXPECT_FALSE(truncated);
}

TEST(DQFramesetter, LeadingSetsTheStepBetweenBaselines)
{
    struct Case
    {
        double leading;
        double step;
    };
    // The step is the font size plus the leading: 14 + 2 = 16 and 14 + 0 = 14, while automatic
    // leading adds 0.2 × 14 = 2.8 and gives 16.8.
    for (const Case c : { Case { kDQLeadingAuto, 16.8 }, Case { 2.0, 16.0 }, Case { 0, 14.0 } }) {
        DQTextStorage storage(u"a\nb\nc"_s, contextOf(u"HelveticaNeue"_s, 14, c.leading));
        std::vector<float> baselines;
        // The unbounded height lets all three lines through whatever the step. The outputs that
        // are not wanted are passed as null.
        DQFramesetter::defaultFramesetter().sizeForTextStorage(
            storage, QSizeF(200, DQFramesetter::unbounded), nullptr, nullptr, &baselines, nullptr,
            nullptr);
        // The count is asserted, not just expected, because the next lines index the vector.
        ASSERT_EQ(baselines.size(), 3u);
        // The baselines are floats, so a step such as 16.8 is met only approximately.
        EXPECT_NEAR(baselines[1] - baselines[0], c.step, 1e-4) << c.leading;
        EXPECT_NEAR(baselines[2] - baselines[1], c.step, 1e-4) << c.leading;
    }
}

// Three lines of room for a text of many: the last line holds the rest, does not count towards
// the width, and is drawn cut with an ellipsis at its end.
TEST(DQFramesetter, TextThatDoesNotFitEndsInATruncatedLine)
{
    const QString text = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"_s;
    DQTextStorage storage(text, contextOf(u"HelveticaNeue"_s, 14, 2));
    std::vector<DQLine> lines;
    bool truncated = false;
    // Room for exactly three baselines: the first at about 9.95, then two steps of 14 + 2, about
    // 41.95 in all. A fourth would need another 16.
    const double height = storage.currentContext().font().capHeight() + 2 * 16.0;
    const QSizeF size = DQFramesetter::defaultFramesetter().sizeForTextStorage(
        storage, QSizeF(80, height), &truncated, &lines, nullptr, nullptr, nullptr);
    EXPECT_TRUE(truncated);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].truncated);
    // The cut line's range runs to the end of the text, not to the last character that is visible,
    // so the lines together still cover the whole string.
    EXPECT_EQ(lines[2].start + lines[2].length, text.size());
    EXPECT_EQ(size.width(), std::max(lines[0].width, lines[1].width));
    EXPECT_LE(size.width(), 80);

    // Drawn: ink reaches the right end of the last line (the ellipsis), never past the width.
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The 6 extra points are less than one step of 16, so drawing breaks the text into the same
    // three lines as measuring. The image is wider than the 80 points allowed, so ink past the
    // limit would be seen.
    DQFramesetter::defaultFramesetter().drawTextStorage(storage, &painter, 0,
                                                        QRectF(0, 0, 80, height + 6));
    painter.end();
    // Stays at -1 if nothing dark is drawn, which makes the lower bound below fail too.
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only clearly dark pixels count; the pale fringe of antialiased glyphs is passed
            // over.
            if (qGray(image.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
        }
    }
    EXPECT_GT(rightmost, 50);
    EXPECT_LE(rightmost, 80);
}

TEST(DQTextStorage, StylingAppendingAndContexts)
{
    DQTextStorage storage;
    // The line feed goes in front of the appended text, even when the storage is still empty.
    storage.appendLineWithString(u"next"_s);
    EXPECT_EQ(storage.attributedString().string, u"\nnext"_s);
    // Valid indexes end at length - 1; the length itself gives no context instead of that of the
    // last character.
    EXPECT_FALSE(storage.typographyContextForIndex(storage.length()).has_value());
    EXPECT_TRUE(storage.typographyContextForIndex(0).has_value());

    DQTextStorage colored(u"ab"_s, contextOf(u"HelveticaNeue"_s, 14, kDQLeadingAuto));
    colored.appendStringWithTextColor(u"cd"_s, Qt::red);
    // Index 3 is the d of the appended part. The colour applies to that part alone, and the a at
    // index 0 keeps the default black.
    EXPECT_EQ(colored.typographyContextForIndex(3)->textColor(), QColor(Qt::red));
    EXPECT_EQ(colored.typographyContextForIndex(0)->textColor(), QColor(Qt::black));
    // Auto leading is stored as 0.2 times the size once it styles text.
    EXPECT_NEAR(colored.typographyContextForIndex(0)->leading(), 2.8, 1e-9);
    EXPECT_EQ(colored.firstFont(), DQFont(u"HelveticaNeue"_s, 14));

    // Asking for the typesetter clears the dirty flag; setting a string further down raises it
    // again.
    colored.typesetter();
    EXPECT_FALSE(colored.isDirty());
    colored.setString(QString());
    EXPECT_EQ(colored.length(), 0);
    colored.appendString(u"lost"_s);
    EXPECT_EQ(colored.length(), 0); // nothing is appended to a removed text
    // Setting a string, unlike appending one, works after the text was removed.
    colored.setString(u"back"_s);
    EXPECT_EQ(colored.length(), 4);
    EXPECT_TRUE(colored.isDirty());
    EXPECT_NE(colored.truncationToken(), nullptr);
}

TEST(DQTypographyContext, DefaultsAndAttributesReadBack)
{
    const DQTypographyContext plain;
    EXPECT_EQ(plain.font(), DQFont(u"Helvetica"_s, 10));
    EXPECT_EQ(plain.lineBreakMode(), DQLineBreakByTruncatingTail);
    EXPECT_EQ(plain.alignment(), DQTextAlignmentLeft);
    EXPECT_EQ(plain.textColor(), QColor(Qt::black));

    // The values differ from one another where they could be mixed up, such as 5 for the margin
    // and 7 for the indent, so a swapped attribute would be noticed.
    DQTypographyContext context = contextOf(u"HelveticaNeue-Italic"_s, 12, 2);
    context.setRightMargin(5);
    context.setFirstLineIndent(7);
    context.setAlignment(DQTextAlignmentCenter);
    // Built from the attributes alone, so whatever is read here has survived the conversion in
    // both directions.
    const DQTypographyContext read(context.attributes());
    EXPECT_EQ(read.font(), context.font());
    EXPECT_EQ(read.rightMargin(), 5);
    EXPECT_EQ(read.firstLineIndent(), 7);
    EXPECT_EQ(read.alignment(), DQTextAlignmentCenter);
    EXPECT_EQ(read.leading(), 2);
    // Line height is font size plus leading: 12 + 2.
    EXPECT_EQ(read.lineHeight(), 14);
}

} // namespace
