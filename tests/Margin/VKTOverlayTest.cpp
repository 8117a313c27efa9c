// Overlay records: the defaults of each kind and the shared fills, the boxed natural range and
// its observation, and the descriptions.

#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include "TestSupport/TavrelTest.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Keeps the key paths in the order they were announced and ignores the values, so a repeated or
// missing announcement shows up as a different list.
class Recorder : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        keyPaths.append(keyPath);
    }
    QStringList keyPaths;
};

TEST(Overlay, DefaultsOfEachKind)
{
    VKTTextOverlay text;
    VKTRectOverlay rect;
    VKTSynchroListEntryTextOverlay timestamp;
    // Goes through the base class pointer, so the checks cover what the three kinds share; the
    // trace names the kind that failed.
    for (VKTOverlay *overlay : std::initializer_list<VKTOverlay *> { &text, &rect, &timestamp }) {
        SCOPED_TRACE(overlay->className().toStdString());
        EXPECT_TRUE(overlay->canBecomeSelected());
        EXPECT_TRUE(overlay->canBecomeHighlighted());
        EXPECT_TRUE(overlay->canBeChanged());
        // An invalid colour stands for one that was not set, so drawing code has to check validity
        // before using it.
        EXPECT_FALSE(overlay->borderColor().isValid());
        EXPECT_FALSE(overlay->highlightBorderColor().isValid());
        EXPECT_FALSE(overlay->representedObject().isValid());
    }
    EXPECT_FALSE(text.canBeDoubleClicked());
    EXPECT_FALSE(rect.canBeDoubleClicked());
    EXPECT_TRUE(timestamp.canBeDoubleClicked());
    EXPECT_FALSE(text.isCollapsible());
    EXPECT_EQ(text.affinity(), 0u);
    EXPECT_EQ(timestamp.time().timescale(), 0);
    EXPECT_EQ(timestamp.time().flags(), 0u);
}

TEST(Overlay, SharedFillsAtSixtyAndEightyPercent)
{
    VKTRectOverlay first;
    VKTTextOverlay second;
    QColor expected = VKTInterfaceColor::selectedTextBackground();
    // Only the alpha differs between the two fills; both start from the selection background of
    // the interface colours.
    expected.setAlphaF(0.6f);
    EXPECT_EQ(first.fillColor(), expected);
    expected.setAlphaF(0.8f);
    EXPECT_EQ(first.highlightFillColor(), expected);
    // The two overlays are of different kinds, so equal fills show that the default does not
    // depend on the kind.
    EXPECT_EQ(second.fillColor(), first.fillColor());
    EXPECT_EQ(second.highlightFillColor(), first.highlightFillColor());
    EXPECT_EQ(VKTOverlay::defaultFillColor(), first.fillColor());
}

TEST(Overlay, NaturalRangeIsBoxedAndObserved)
{
    VKTTextOverlay overlay;
    Recorder recorder;
    overlay.addObserver(&recorder, u"range"_s, {}, nullptr);
    // The natural range has no storage of its own to observe: setting it announces the key range,
    // exactly once, and both getters then give the same value, one boxed and one plain.
    overlay.setNaturalRange(VKTNaturalRangeMake(3, 4));
    overlay.removeObserver(&recorder, u"range"_s);
    EXPECT_EQ(recorder.keyPaths, QStringList { u"range"_s });
    EXPECT_EQ(VKTNaturalRangeBoxing::naturalRangeValue(overlay.range()), VKTNaturalRangeMake(3, 4));
    EXPECT_EQ(overlay.naturalRange(), VKTNaturalRangeMake(3, 4));

    // The other observed properties announce through key-value coding too.
    VKTRectOverlay rect;
    rect.addObserver(&recorder, u"rect"_s, {}, nullptr);
    rect.addObserver(&recorder, u"fillColor"_s, {}, nullptr);
    // One property is set by its key and the other by its setter; observers have to hear of both.
    rect.setValueForKey(u"rect"_s, QVariant::fromValue(Platform::Rect(1, 2, 3, 4)));
    rect.setFillColor(Qt::red);
    rect.removeObserver(&recorder, u"rect"_s);
    rect.removeObserver(&recorder, u"fillColor"_s);
    // The recorder is not cleared in between, so the range entry from the first overlay still
    // leads the list.
    EXPECT_EQ(recorder.keyPaths, (QStringList { u"range"_s, u"rect"_s, u"fillColor"_s }));
}

TEST(Overlay, Descriptions)
{
    VKTTextOverlay text;
    // The range is a variant, so a string will do, and the description prints it as it stands.
    text.setRange(u"{3, 4}"_s);
    text.setAffinity(1);
    text.setCollapsible(true);
    // The address changes from run to run, hence a pattern. It is anchored at both ends, so the
    // double spaces and the order of the fields are checked as well.
    EXPECT_TRUE(QRegularExpression(u"^<VKTTextOverlay: 0x[0-9a-f]+>  \\{3, 4\\}  aff 1  coll 1$"_s)
                    .match(text.description())
                    .hasMatch())
        << text.description().toStdString();

    VKTRectOverlay rect;
    // As with the range above, a string takes the place of a real rectangle and appears unchanged
    // between the braces.
    rect.setRect(u"page 2"_s);
    EXPECT_TRUE(QRegularExpression(u"^<VKTRectOverlay: 0x[0-9a-f]+> \\{rect=page 2\\}$"_s)
                    .match(rect.description())
                    .hasMatch())
        << rect.description().toStdString();
}

} // namespace
