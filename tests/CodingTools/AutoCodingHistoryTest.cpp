// The recent searches of the auto-coding window: the empty entry and at most ten strings newest
// first, an eleventh dropping the oldest, a listed string keeping its place with new settings,
// and the round trip through the project controller's list.

#include "CodingTools/VKTAutoCodingHistory.h"

using namespace Qt::StringLiterals;

namespace {

VKTAutoCodingSettings settingsOf(const QString &string, quint64 scope = 0, bool grep = false)
{
    return VKTAutoCodingSettings(string, true, grep, nullptr, 0, scope, nullptr);
}

} // namespace

TEST(AutoCodingHistory, KeepsTheEmptyEntryAndTheTenNewestStrings)
{
    VKTAutoCodingHistory history;
    EXPECT_EQ(history.searchStrings(), QStringList { QString() });
    EXPECT_FALSE(history.projectHistory()) << "only the empty entry: the project's stays";
    ASSERT_TRUE(history.settingsForSearchString(QString()));
    EXPECT_TRUE(history.settingsForSearchString(QString())->ignoreCase());

    for (int n = 1; n <= 11; ++n)
        history.store(settingsOf(u"s%1"_s.arg(n)));
    QStringList expected { QString() };
    for (int n = 11; n >= 2; --n)
        expected.append(u"s%1"_s.arg(n));
    EXPECT_EQ(history.searchStrings(), expected);
    EXPECT_FALSE(history.settingsForSearchString(u"s1"_s)) << "the oldest has gone";

    // A listed string keeps its place; its settings are replaced.
    history.store(settingsOf(u"s5"_s, 1, true));
    EXPECT_EQ(history.searchStrings(), expected);
    EXPECT_EQ(history.settingsForSearchString(u"s5"_s)->scopeType(), 1u);
    EXPECT_TRUE(history.settingsForSearchString(u"s5"_s)->useGrep());
}

TEST(AutoCodingHistory, GoesToTheProjectAndComesBackInOrder)
{
    VKTAutoCodingHistory history;
    history.store(settingsOf(u"older"_s));
    history.store(settingsOf(u"newer"_s, 2));
    const auto project = history.projectHistory();
    ASSERT_TRUE(project);
    ASSERT_EQ(project->size(), 2);
    EXPECT_EQ(project->at(0).searchString(), u"newer"_s);

    VKTAutoCodingHistory reopened;
    // Settings without a search string are not listed.
    reopened.retrieve({ project->at(0), settingsOf(QString()), project->at(1) });
    EXPECT_EQ(reopened.searchStrings(), (QStringList { QString(), u"newer"_s, u"older"_s }));
    EXPECT_EQ(reopened.settingsForSearchString(u"newer"_s)->scopeType(), 2u);
}
