// The sheet names of grouped exports: the characters no format takes, the 31-unit cut between
// whole characters, apostrophes at the ends, unique names without regard to case, empty titles
// and the info sheet's name.

#include "Exports/VKTWorkbookSheetNames.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

TEST(WorkbookSheetNames, TitlesBecomeNamesEveryFormatTakes)
{
    const QString forty = u"Interviews 2019/2020 of the second wave!"_s;
    ASSERT_EQ(forty.size(), 40);
    const QString emoji = QString(30, u'a') + u"\U0001F600"_s; // the pair would straddle 31
    const QString combining = QString(30, u'b') + u"e\u0301"_s; // e and its accent together
    const struct
    {
        const char *name;
        QStringList titles;
        QStringList names;
    } cases[] = {
        { "forbidden characters", { u"a:b\\c/d?e*f[g]h"_s }, { u"a b c d e f g h"_s } },
        { "forty with a slash", { forty }, { u"Interviews 2019 2020 of the sec"_s } },
        { "control characters removed", { u"Tab\there\u0007"_s }, { u"Tabhere"_s } },
        { "a pair is never split", { emoji }, { QString(30, u'a') } },
        { "a composed character stays whole", { combining }, { QString(30, u'b') } },
        { "apostrophes at the ends", { u"'quoted'"_s }, { u"quoted"_s } },
        { "empty titles",
          { QString(), u"''"_s, u"  "_s },
          { u"Sheet 1"_s, u"Sheet 2"_s, u"Sheet 3"_s } },
        { "equal after the cut",
          { QString(31, u'x') + u"1"_s, QString(31, u'x') + u"2"_s },
          { QString(31, u'x'), QString(27, u'x') + u" (2)"_s } },
        { "equal without case",
          { u"Codes"_s, u"codes"_s, u"CODES"_s },
          { u"Codes"_s, u"codes (2)"_s, u"CODES (3)"_s } },
        { "the info sheet's name is held",
          { u"Info"_s, u"info"_s },
          { u"Info (2)"_s, u"info (3)"_s } },
        { "a numbered name taken already",
          { u"A"_s, u"A (2)"_s, u"a"_s },
          { u"A"_s, u"A (2)"_s, u"a (3)"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTWorkbookSheetNames names;
        QStringList made;
        for (const QString &title : c.titles) {
            made.append(names.nameForTitle(title));
            EXPECT_LE(made.last().size(), 31);
        }
        EXPECT_EQ(made, c.names);
    }
}

} // namespace
