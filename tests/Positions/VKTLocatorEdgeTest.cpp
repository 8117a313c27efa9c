// The edge root: edges of different classes sort by their class names whatever their values, and
// the bad-comparison exception of edges carries its own reason and the "(nil)" marker. Two small
// edge classes stand in for the kinds' edges; one compares by value and falls back to the root
// for other classes, as the kinds' edges do.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTLocatorEdge.h"

using namespace Qt::StringLiterals;

namespace {

class EdgeTestPoint : public VKTLocatorEdge
{
public:
    explicit EdgeTestPoint(quint64 location)
        : m_location(location)
    { }
    QString className() const override { return u"PointEdge"_s; }
    int compare(const VKTLocatorEdge &other) const override
    {
        if (&other == this)
            return 0;
        const auto *point = dynamic_cast<const EdgeTestPoint *>(&other);
        if (!point)
            return VKTLocatorEdge::compare(other);
        return m_location < point->m_location ? -1 : (m_location > point->m_location ? 1 : 0);
    }

private:
    quint64 m_location;
};

class EdgeTestLine : public VKTLocatorEdge
{
public:
    QString className() const override { return u"LineEdge"_s; }
};

TEST(LocatorEdge, OtherClassesSortByClassName)
{
    const EdgeTestPoint point(0);
    const EdgeTestLine line;
    EXPECT_EQ(line.compare(point), -1); // "LineEdge" before "PointEdge"
    EXPECT_EQ(point.compare(line), 1);
    EXPECT_EQ(line.compare(EdgeTestLine()), 0);
    EXPECT_EQ(point.compare(EdgeTestPoint(5)), -1);
}

TEST(LocatorEdge, BadComparisonExceptionNamesBothClasses)
{
    const EdgeTestLine line;
    const Platform::Exception withOther
        = VKTLocatorEdge::badComparisonExceptionForOtherLocatorEdge(&line);
    EXPECT_EQ(withOther.name(), u"NSBadComparisonException"_s);
    EXPECT_EQ(withOther.reason(), u"Can only compare locator edges of compatible types"_s);
    EXPECT_EQ(withOther.userInfo(),
              (QVariantMap { { u"receiver class"_s, u"VKTLocatorEdge"_s },
                             { u"other class"_s, u"LineEdge"_s } }));
    EXPECT_EQ(VKTLocatorEdge::badComparisonExceptionForOtherLocatorEdge(nullptr).userInfo().value(
                  u"other class"_s),
              QVariant(u"(nil)"_s));
}

} // namespace
