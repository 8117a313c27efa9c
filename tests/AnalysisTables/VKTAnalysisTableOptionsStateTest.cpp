// The options in the windows' saved state: a round trip of every option through a property
// list, and damaged states (keys missing or of the wrong type, negative, huge and fractional
// orientations, counts and coefficients both off) that keep the current values where they are
// not usable.

#include "TestSupport/TavrelTest.h"

#include "AnalysisTables/VKTAnalysisTableOptionsState.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Platform/Archiving/PropertyList.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

namespace State = VKTAnalysisTableOptionsState;

// \a data written as a binary property list and read back, as the project keeps it.
QVariantMap throughPropertyList(const QVariantMap &data)
{
    using Platform::PropertyList;
    return PropertyList::fromData(PropertyList::toData(data, PropertyList::Format::Binary)).toMap();
}

TEST(AnalysisTableOptionsState, RoundTripsEveryOption)
{
    VKTTagDocumentTableOptions options;
    options.setShowsExtendedHeaders(false);
    options.setRowTotals(false);
    options.setColumnRelativeFrequencies(true);
    options.setCountWords(true);
    options.setBinarizeCounts(true);
    options.setOrientation(1);
    const QVariantMap data = throughPropertyList(State::stateDataOfOptions(options));
    EXPECT_EQ(data.size(), 11);
    VKTTagDocumentTableOptions restored;
    State::restoreOptionsWithData(restored, data);
    EXPECT_TRUE(restored.isEqual(&options));

    VKTTagCooccurrenceTableOptions cooccurrence;
    cooccurrence.setShowsCoefficients(true);
    cooccurrence.setShowsCounts(false);
    cooccurrence.setOrientation(1);
    VKTTagCooccurrenceTableOptions restoredCooccurrence;
    State::restoreOptionsWithData(restoredCooccurrence,
                                  throughPropertyList(State::stateDataOfOptions(cooccurrence)));
    EXPECT_TRUE(restoredCooccurrence.isEqual(&cooccurrence));
}

TEST(AnalysisTableOptionsState, DamagedKeysKeepTheCurrentValues)
{
    struct DamageCase
    {
        const char *name;
        QVariantMap data;
        bool binarized;
        quint64 orientation;
    };
    const DamageCase cases[] = {
        { "empty", {}, false, 0 },
        { "a text for a switch", { { u"BinarizeCounts"_s, u"YES"_s } }, false, 0 },
        { "a number for a switch", { { u"BinarizeCounts"_s, 1 } }, false, 0 },
        { "a switch", { { u"BinarizeCounts"_s, true } }, true, 0 },
        { "a negative orientation", { { u"Orientation"_s, qint64(-1) } }, false, 0 },
        { "a fractional orientation", { { u"Orientation"_s, 1.5 } }, false, 0 },
        { "a text orientation", { { u"Orientation"_s, u"1"_s } }, false, 0 },
        { "a huge orientation",
          { { u"Orientation"_s, quint64(1) << 62 } },
          false,
          quint64(1) << 62 },
        { "the largest orientation",
          { { u"Orientation"_s, std::numeric_limits<quint64>::max() } },
          false,
          std::numeric_limits<quint64>::max() },
    };
    for (const DamageCase &c : cases) {
        VKTTagDocumentTableOptions options;
        State::restoreOptionsWithData(options, throughPropertyList(c.data));
        EXPECT_EQ(options.binarizeCounts(), c.binarized) << c.name;
        EXPECT_EQ(options.orientation(), c.orientation) << c.name;
        EXPECT_TRUE(options.absoluteFrequencies()) << c.name;
    }

    // Counts and coefficients both off: one of them stays on.
    VKTTagCooccurrenceTableOptions cooccurrence;
    State::restoreOptionsWithData(
        cooccurrence, { { u"ShowsCounts"_s, false }, { u"ShowsCoefficients"_s, false } });
    EXPECT_TRUE(cooccurrence.showsCounts() || cooccurrence.showsCoefficients());
}

} // namespace
