// The project's stop lists: one per living controller, read from its file once and written back
// when replaced; a controller that went away takes its list with it, so the same project opened
// again reads the file anew; two controllers never share one.

#include "WordFrequencies/VKTProjectStopLists.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "WordFrequencies/VKTStopList.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class ProjectStopLists : public ::testing::Test
{
protected:
    QUrl file() const { return QUrl::fromLocalFile(dir.filePath(u"Stoplist.plist"_s)); }
    static std::shared_ptr<const void> controller() { return std::make_shared<int>(0); }
    static QList<VKTStopWord> words(const QStringList &texts)
    {
        QList<VKTStopWord> words;
        for (const QString &text : texts)
            words.append({ text, false, true, QString() });
        return words;
    }

    QTemporaryDir dir;
};

TEST_F(ProjectStopLists, ReadOnceAndWrittenWhenReplaced)
{
    ASSERT_TRUE(VKTStopList::withWords(words({ u"the"_s })).storePropertyListToURL(file()));
    const auto owner = controller();
    const auto first = VKTProjectStopLists::stopList(owner, file());
    EXPECT_EQ(first->words(), words({ u"the"_s }));

    // A later change of the file is not read again while the controller lives.
    ASSERT_TRUE(VKTStopList::withWords(words({ u"other"_s })).storePropertyListToURL(file()));
    EXPECT_EQ(VKTProjectStopLists::stopList(owner, file()), first);

    auto replaced = std::make_shared<VKTStopList>(*first);
    replaced->addWord(u"and"_s);
    ASSERT_TRUE(VKTProjectStopLists::replaceStopList(owner, replaced, file()));
    EXPECT_EQ(VKTProjectStopLists::stopList(owner, file()), replaced);
    EXPECT_EQ(VKTStopList(file()).words(), words({ u"the"_s, u"and"_s }));
}

TEST_F(ProjectStopLists, EachControllerHasItsOwnAndLosesItWhenItGoes)
{
    auto owner = controller();
    const auto other = controller();
    const auto list = VKTProjectStopLists::stopList(owner, file());
    EXPECT_EQ(list->words(), VKTStopList().words()) << "no file: the defaults";
    EXPECT_NE(VKTProjectStopLists::stopList(other, file()), list);

    ASSERT_TRUE(VKTStopList::withWords(words({ u"later"_s })).storePropertyListToURL(file()));
    owner.reset();
    EXPECT_EQ(VKTProjectStopLists::stopList(controller(), file())->words(), words({ u"later"_s }));
}

TEST_F(ProjectStopLists, FailedWriteIsReportedAndTheListStillReplaced)
{
    const auto owner = controller();
    const QUrl nowhere = QUrl::fromLocalFile(dir.filePath(u"missing/Stoplist.plist"_s));
    auto replaced = std::make_shared<const VKTStopList>(VKTStopList::withWords(words({ u"x"_s })));
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::Error error;
    EXPECT_FALSE(VKTProjectStopLists::replaceStopList(owner, replaced, nowhere, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(VKTProjectStopLists::stopList(owner, nowhere), replaced);
}

} // namespace
