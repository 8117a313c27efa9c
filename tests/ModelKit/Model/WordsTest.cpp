// Words: which entries count as one of the four built-in expressions (exact text, expression
// flag required), and the word's own UUID with its backup, which must outlive cleared data and
// follow a refetch.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTWord.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

// The name field ends up in the full test name through the generator at the bottom of the table,
// so every row needs a distinct name made of letters and digits, without spaces or punctuation.
struct DefaultExpressionCase
{
    const char *name;
    QString text;
    bool regularExpression;
    bool isDefault;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the struct's
// namespace; a failing row then prints its name instead of a dump of the struct's bytes.
void PrintTo(const DefaultExpressionCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordDefaultExpression : public ::testing::TestWithParam<DefaultExpressionCase>
{
protected:
    // GoogleTest builds a new fixture for each row, so every case inserts its word into a fresh,
    // empty project store.
    ModelKitTest::ModelStores stores;
};

TEST_P(WordDefaultExpression, IsExactTextWithTheExpressionFlag)
{
    const DefaultExpressionCase &c = GetParam();
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    word->setText(c.text);
    word->setRegularExpressionValue(c.regularExpression);
    EXPECT_EQ(word->isDefaultRegularExpression(), c.isDefault);
}

// Text is compared, not meaning: the two number expressions match the same strings, since an
// optional "one or more" equals "zero or more", yet only the one with the plus counts. The literal
// row shows that the right text with the flag off is refused.
const DefaultExpressionCase defaultExpressionCases[] = {
    { "Hyphens", u"-+"_s, true, true },
    { "HyphensAsLiteralWord", u"-+"_s, false, false },
    { "Underscores", u"_+"_s, true, true },
    { "SingleLetter", u"\\b(\\w)\\b"_s, true, true },
    { "Numbers", u"(\\d+)(((.|,)\\d+)+)?"_s, true, true },
    { "NumbersOtherQuantifier", u"(\\d+)(((.|,)\\d+)*)?"_s, true, false },
    { "HyphensStar", u"-*"_s, true, false },
    { "PlainWord", u"the"_s, true, false },
    { "NoText", QString(), true, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, WordDefaultExpression, ::testing::ValuesIn(defaultExpressionCases),
                         [](const auto &info) { return std::string(info.param.name); });

class Words : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_F(Words, NewWordHasAUUIDAndAnEqualBackup)
{
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    EXPECT_FALSE(word->UUID().isNull());
    EXPECT_EQ(word->UUIDBackup(), word->UUID());
    EXPECT_NE(VKTWord::insertInManagedObjectContext(stores.project())->UUID(), word->UUID());
}

TEST_F(Words, BackupOutlivesClearedDataAndFollowsANewUUID)
{
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    const QUuid first = word->UUID();
    word->setUuidData({});
    EXPECT_EQ(word->UUIDBackup(), first);
    {
        // The sink is alive only inside this block, so the single line it holds can come only from
        // the UUID() read on empty data. The size is asserted first because first() on an empty
        // list is undefined.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_TRUE(word->UUID().isNull());
        ASSERT_EQ(sink.lines().size(), 1);
        EXPECT_TRUE(sink.lines().first().message.startsWith(u"Entity has invalid UUID: "_s));
    }
    const QUuid second = QUuid::createUuid();
    word->setUUID(second);
    EXPECT_EQ(word->UUIDBackup(), second);
}

TEST_F(Words, RefetchedWordTakesItsBackupFromTheStore)
{
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    word->setText(u"und"_s);
    // The UUID and the object ID are copied out now because the word must not be touched once its
    // context has been dropped.
    const QUuid uuid = word->UUID();
    const Platform::ObjectID id = word->objectID();
    // An insert lives only in the context until it is saved; without this the reopened store would
    // have no row to find.
    ASSERT_TRUE(stores.project()->save());
    stores.reopen();
    auto *reread = dynamic_cast<VKTWord *>(stores.project()->existingObjectWithID(id));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->text(), u"und"_s);
    EXPECT_EQ(reread->UUIDBackup(), uuid);
}

TEST_F(Words, ObserversOfTheUUIDsHearTheData)
{
    // One setUUID() must reach both key paths once. Clearing the data then notifies UUID a second
    // time, giving counts of 2 and 1, because the backup's value has not changed.
    VKTWord *word = VKTWord::insertInManagedObjectContext(stores.project());
    ModelKitTest::KeyPathRecorder uuid;
    ModelKitTest::KeyPathRecorder backup;
    word->addObserver(&uuid, u"UUID"_s, Platform::KeyValueObservingOptionNew, nullptr);
    word->addObserver(&backup, u"UUIDBackup"_s, Platform::KeyValueObservingOptionNew, nullptr);
    word->setUUID(QUuid::createUuid());
    EXPECT_EQ(uuid.paths, QStringList { u"UUID"_s });
    EXPECT_EQ(backup.paths, QStringList { u"UUIDBackup"_s });
    word->setUuidData({}); // the backup keeps its data
    EXPECT_EQ(uuid.paths.size(), 2);
    EXPECT_EQ(backup.paths.size(), 1);
    // Both recorders are locals while the word lives on in the fixture's store, so they have to be
    // unregistered before they go out of scope.
    word->removeObserver(&uuid, u"UUID"_s);
    word->removeObserver(&backup, u"UUIDBackup"_s);
}

} // namespace
