// Predicates and sort descriptors give the same rows in memory and in SQL.
//
// One store holds a handful of documents, layers, quotations, tags, lists, terms, codes and links
// chosen so that each case separates its rows from the rest: nil next to empty data, a name that
// differs only in case, one only in diacritics, "Straße" for full case folding, to-manys that are
// empty (for ALL and NONE), to-ones that are nil on the way of a key path, and sub-entities of one
// table. Every case runs twice, evaluated in memory and translated to SQL, and both must give the
// expected rows. Cases marked in-memory only are forms the translator must decline.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Platform;
using namespace StoreTest;
using namespace Qt::StringLiterals;

namespace {

// Midnight in UTC, so that the order and equality of dates do not depend on the time zone of the
// machine.
QDateTime date(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC);
}

// Built once: the store and the IDs that cases refer to by name ("@d1", "@c1", ...).
class PredicateStore
{
public:
    // Created on the first call and kept for all later tests. The tests here just fetch from it,
    // so they can share it and run in any order or alone; a test that saved into it would change
    // the expected rows of the others.
    static PredicateStore &shared()
    {
        static PredicateStore instance;
        return instance;
    }

    SQLiteStore &store() { return *m_store; }
    // An unknown name gives a default ObjectID rather than an error, so a misspelt name in a case
    // shows up as missing rows.
    ObjectID named(const QString &name) const { return m_ids.value(name); }

    // "@name" arguments become IDs; "@other" is an ID of another store.
    QVariant resolve(const QVariant &argument) const
    {
        // The first element decides for the whole list: if it is an "@name" string, each element
        // is resolved and the result is a list of IDs. { "@d1", "@c1" } becomes the IDs of a
        // document and a colour, while { 4, 5 } and an empty list pass through unchanged. Names
        // and plain values cannot be mixed in one list.
        const QVariantList list0 = argument.toList();
        if (argument.typeId() == QMetaType::QVariantList && !list0.isEmpty()
            && list0.first().toString().startsWith(u'@')) {
            QList<ObjectID> list;
            for (const QVariant &element : argument.toList())
                list += resolve(element).value<ObjectID>();
            return QVariant::fromValue(list);
        }
        // Limited to real strings, as toString() would also turn numbers and byte arrays into
        // text, and those have to reach the predicate with their own type.
        const QString text
            = argument.typeId() == QMetaType::QString ? argument.toString() : QString();
        // Must come before the general "@" rule, which would look up "other" as a name. The ID has
        // the key of c1 but a new UUID, so a comparison by key alone would wrongly find documents
        // 1 and 6 in the case ObjectOfAnotherStore, which expects no rows.
        if (text == u"@other")
            return QVariant::fromValue(ObjectID(model().entityNamed(QStringLiteral("Color")),
                                                named(QStringLiteral("c1")).key(),
                                                QUuid::createUuid()));
        if (text.startsWith(u'@'))
            return QVariant::fromValue(named(text.mid(1)));
        return argument;
    }

    // A row's name for comparing results: Documents and Quotations by number, others by name.
    static QString label(const StoreRow &row)
    {
        // Documents need the number because d4 has no name, and a label has to tell the rows of
        // one entity apart.
        if (row.objectID.rootEntityName() == u"Document")
            return row.values.value(QStringLiteral("number")).toString();
        return row.values.value(QStringLiteral("name")).toString();
    }

private:
    // Fills the store in one change set with one save. The order of the calls matters twice: a row
    // can refer just to rows added before it, and the expected lists of unsorted cases follow the
    // order in which the rows got their keys. A new row of an existing entity therefore belongs
    // after the others, and it may still join the results of cases that match it.
    PredicateStore()
    {
        m_store = m_fixture.openStore();
        StoreChangeSet changes;
        // Records the ID as soon as insert() has given it, before anything is saved, so that the
        // following rows can use it in their relationships.
        const auto add = [&](const QString &name, const QString &entity, StoreValues values) {
            m_ids.insert(name, m_fixture.insert(*m_store, changes, entity, values));
        };
        // One colour has a red of 255 and the other of 0, so that a stored 0 can be told from a
        // document without a colour. The case "color.red < 100" finds d3 through c2 but not d2, d4
        // or d5, whose colour is nil.
        add(QStringLiteral("c1"), QStringLiteral("Color"), { { QStringLiteral("red"), 255 } });
        add(QStringLiteral("c2"), QStringLiteral("Color"), { { QStringLiteral("red"), 0 } });
        // The two tags that documents carry. Blue has a capital so that the folded member case can
        // ask for 'BLUE' and an unfolded one would miss it.
        add(QStringLiteral("red"), QStringLiteral("Tag"),
            { { QStringLiteral("name"), QStringLiteral("red") } });
        add(QStringLiteral("Blue"), QStringLiteral("Tag"),
            { { QStringLiteral("name"), QStringLiteral("Blue") } });
        // Tags on no document, for composed characters and the empty name.
        for (const QString &name : { QStringLiteral("\u00C4pfel"), QStringLiteral("apple"),
                                     QStringLiteral("e\u0301clair"), QStringLiteral("") })
            add(u"tag:"_s + name, QStringLiteral("Tag"), { { QStringLiteral("name"), name } });
        // Tags no document carries, for the string sorts: digits that sort differently as
        // numbers, case and a diacritic.
        for (const char *name : { "a10", "a9", "A2", "É", "e", "f", "Z" })
            add(QString::fromUtf8(name), QStringLiteral("Tag"),
                { { QStringLiteral("name"), QString::fromUtf8(name) } });
        // Turns names into a to-many value in the order given. It looks names up among all rows,
        // so the lists below use it for their documents too.
        const auto tags = [&](const QStringList &names) {
            QList<ObjectID> list;
            for (const QString &name : names)
                list += m_ids.value(name);
            return ids(list);
        };
        // The one document with two tags. It satisfies ANY for red and for Blue, fails ALL for red
        // because of Blue, and is the single match of "tags.@count > 1".
        add(QStringLiteral("d1"), QStringLiteral("Document"),
            { { QStringLiteral("name"), QStringLiteral("Alpha") },
              { QStringLiteral("number"), 1 },
              { QStringLiteral("size"), 100 },
              { QStringLiteral("created"), date(2020, 1, 1) },
              { QStringLiteral("hash"), QByteArray("\x01", 1) },
              { QStringLiteral("flag"), true },
              { QStringLiteral("latitude"), 1.5 },
              { QStringLiteral("tags"), tags({ QStringLiteral("red"), QStringLiteral("Blue") }) },
              { QStringLiteral("color"), id(m_ids.value(QStringLiteral("c1"))) } });
        // Its name starts with an accented small letter: BEGINSWITH[cd] 'al' finds it and name
        // ==[cd] 'alpha' does not, because of the second word. The space also keeps it out of the
        // \w+ case, as MATCHES has to cover the whole name.
        add(QStringLiteral("d2"), QStringLiteral("Document"),
            { { QStringLiteral("name"), QStringLiteral("älpha beta") },
              { QStringLiteral("number"), 2 },
              { QStringLiteral("size"), 200 },
              { QStringLiteral("created"), date(2021, 6, 1) },
              { QStringLiteral("hash"), QByteArray("\x02", 1) },
              { QStringLiteral("flag"), false },
              { QStringLiteral("tags"), tags({ QStringLiteral("red") }) } });
        // Has an empty hash, which must stay distinct from the missing hash of d4 and d6. It has
        // no size, so it is the single match of "size == nil" and is skipped by "size > 60". Its
        // flag is not set here either, and the case "flag == 0" expects it to count as NO.
        add(QStringLiteral("d3"), QStringLiteral("Document"),
            { { QStringLiteral("name"), QStringLiteral("Gamma") },
              { QStringLiteral("number"), 3 },
              { QStringLiteral("hash"), QByteArray("") },
              { QStringLiteral("latitude"), -2.0 },
              { QStringLiteral("color"), id(m_ids.value(QStringLiteral("c2"))) } });
        // Has no name, so it is what "name == nil" finds, folded or not. Comparisons of the name
        // with != also include it: a missing name differs from 'alpha'.
        add(QStringLiteral("d4"), QStringLiteral("Document"),
            { { QStringLiteral("number"), 4 },
              { QStringLiteral("size"), 50 },
              { QStringLiteral("created"), date(2019, 5, 5) },
              { QStringLiteral("flag"), true },
              { QStringLiteral("latitude"), 10.0 },
              { QStringLiteral("tags"), tags({ QStringLiteral("Blue") }) } });
        // The ß folds to two letters, so ==[c] 'STRASSE' needs full case folding and not a letter
        // by letter one. Its hash starts with the byte that is the whole hash of d2, so a
        // comparison of prefixes would confuse the two.
        add(QStringLiteral("d5"), QStringLiteral("Document"),
            { { QStringLiteral("name"), QStringLiteral("Straße") },
              { QStringLiteral("number"), 5 },
              { QStringLiteral("size"), 300 },
              { QStringLiteral("created"), date(2022, 1, 1) },
              { QStringLiteral("hash"), QByteArray("\x02\x03", 2) } });
        // Differs from "Alpha" in case and in an accent at once: ==[c] must not match the two,
        // ==[cd] must, and ==[d] 'ALPHA' finds this one alone. The size 0 stands against the
        // missing size of d3, which a descending sort puts after it.
        add(QStringLiteral("d6"), QStringLiteral("Document"),
            { { QStringLiteral("name"), QStringLiteral("ÁLPHA") },
              { QStringLiteral("number"), 6 },
              { QStringLiteral("size"), 0 },
              { QStringLiteral("color"), id(m_ids.value(QStringLiteral("c1"))) } });
        // The documents are given as d3, d1, against their key order, while the case on the list's
        // name expects the matches in key order, "1", "3". d1 is in both lists, so one of its two
        // memberships has to be enough.
        add(QStringLiteral("L1"), QStringLiteral("List"),
            { { QStringLiteral("name"), QStringLiteral("L1") },
              { QStringLiteral("documents"),
                tags({ QStringLiteral("d3"), QStringLiteral("d1") }) } });
        add(QStringLiteral("L2"), QStringLiteral("List"),
            { { QStringLiteral("name"), QStringLiteral("L2") },
              { QStringLiteral("documents"), tags({ QStringLiteral("d1") }) } });
        // An empty document name leaves the relationship out, which makes it nil; looking the
        // empty name up would store a default ID instead.
        const auto layer = [&](const QString &name, const QString &document) {
            StoreValues values { { QStringLiteral("name"), name } };
            if (!document.isEmpty())
                values.insert(QStringLiteral("document"), id(m_ids.value(document)));
            add(name, QStringLiteral("Layer"), values);
        };
        // Gives d1 two layers, d2 one and the other documents none, and leaves l4 without a
        // document. l4 is the row that "document == nil" finds and that NOT (document IN ...) has
        // to keep.
        layer(QStringLiteral("l1"), QStringLiteral("d1"));
        layer(QStringLiteral("l2"), QStringLiteral("d1"));
        layer(QStringLiteral("l3"), QStringLiteral("d2"));
        layer(QStringLiteral("l4"), QString());
        // Takes the extra values by value because it adds the name, the number and the layer to
        // them. As above, an empty layer name means no layer.
        const auto quotation
            = [&](const QString &name, int number, const QString &layerName, StoreValues values) {
                  values.insert(QStringLiteral("name"), name);
                  values.insert(QStringLiteral("number"), number);
                  if (!layerName.isEmpty())
                      values.insert(QStringLiteral("layer"), id(m_ids.value(layerName)));
                  add(name, QStringLiteral("Quotation"), values);
              };
        // The layers end up with different counts: l1 has two quotations, l2 none, l3 and l4 one
        // each. A path through layer and document is complete for the first three quotations,
        // breaks at the document for fourth and at the layer for fifth.
        quotation(QStringLiteral("first"), 1, QStringLiteral("l1"),
                  { { QStringLiteral("color"), id(m_ids.value(QStringLiteral("c1"))) },
                    { QStringLiteral("rating"), 0.5 },
                    { QStringLiteral("locator"), QByteArray("\x00\x01", 2) } });
        quotation(QStringLiteral("Second"), 2, QStringLiteral("l1"), {});
        quotation(QStringLiteral("third"), 3, QStringLiteral("l3"), {});
        quotation(QStringLiteral("fourth"), 4, QStringLiteral("l4"), {});
        quotation(QStringLiteral("fifth"), 5, QString(), {});
        // K1 is used by one link and K2 by none, which separates the two in the count over the
        // inverse relationship.
        add(QStringLiteral("K1"), QStringLiteral("Code"),
            { { QStringLiteral("name"), QStringLiteral("code") } });
        add(QStringLiteral("K2"), QStringLiteral("Code"),
            { { QStringLiteral("name"), QStringLiteral("unused") } });
        // Both code links hang on the first quotation but one of them has a code. ANY links.code
        // must find the quotation through that one, although the other gives nil.
        add(QStringLiteral("cl1"), QStringLiteral("CodeLink"),
            { { QStringLiteral("name"), QStringLiteral("cl1") },
              { QStringLiteral("weight"), 2 },
              { QStringLiteral("quotation"), id(m_ids.value(QStringLiteral("first"))) },
              { QStringLiteral("code"), id(m_ids.value(QStringLiteral("K1"))) } });
        add(QStringLiteral("cl2"), QStringLiteral("CodeLink"),
            { { QStringLiteral("name"), QStringLiteral("cl2") },
              { QStringLiteral("weight"), 1 },
              { QStringLiteral("quotation"), id(m_ids.value(QStringLiteral("first"))) } });
        // Shares the parent entity Link with the code links. A fetch of Link must see it next to
        // them, and a fetch of one sub-entity must leave the other kind out. As the single
        // RelationLink, it also lets the costly regular expression case run over one row.
        add(QStringLiteral("rl1"), QStringLiteral("RelationLink"),
            { { QStringLiteral("name"), QStringLiteral("rl1") },
              { QStringLiteral("relationType"), 3 },
              { QStringLiteral("quotation"), id(m_ids.value(QStringLiteral("Second"))) } });
        // A small tree: root has a and b below it and lone stands apart. Three of the four terms
        // have no members, so ALL subTerms.name IN {'a', 'b'} holds for them because there is
        // nothing to contradict it, and for root because both members match.
        add(QStringLiteral("root"), QStringLiteral("Term"),
            { { QStringLiteral("name"), QStringLiteral("root") } });
        add(QStringLiteral("a"), QStringLiteral("Term"),
            { { QStringLiteral("name"), QStringLiteral("a") },
              { QStringLiteral("superTerm"), id(m_ids.value(QStringLiteral("root"))) } });
        add(QStringLiteral("b"), QStringLiteral("Term"),
            { { QStringLiteral("name"), QStringLiteral("b") },
              { QStringLiteral("superTerm"), id(m_ids.value(QStringLiteral("root"))) } });
        add(QStringLiteral("lone"), QStringLiteral("Term"),
            { { QStringLiteral("name"), QStringLiteral("lone") } });
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failed save is recorded as a plain failure of whichever test asked for the store first.
        Error error;
        if (!m_store->save(changes, nullptr, &error))
            ADD_FAILURE() << error.debugDescription().toStdString();
    }

    // Declared before m_store and hence destroyed after it: the store is closed while the fixture
    // that opened it still exists.
    StoreFixture m_fixture;
    std::unique_ptr<SQLiteStore> m_store;
    QHash<QString, ObjectID> m_ids;
};

// One row of the agreement table: a predicate in text form with its arguments, and the rows it
// must give.
struct PredicateCase
{
    const char *name;
    const char *entity;
    const char *format;
    // Names such as "@d1" stay strings here, because the cases are made when the tests are
    // registered and the store is built when the first test runs; resolve() replaces them then.
    QVariantList arguments;
    // The fetches carry no sort descriptor, so the rows have to come in key order from both
    // evaluations.
    QStringList expected; // labels, in key order
    // False means that canTranslate() must decline the request; the case then runs in memory
    // alone. A form that starts to translate fails the test until the case is changed.
    bool translatable = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the predicate for a failed case,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const PredicateCase &c, std::ostream *os)
{
    *os << c.format;
}

// A failed fetch gives an empty list, the same as a fetch without matches. Callers for which the
// difference matters check the optional first.
QStringList labels(const std::optional<QList<StoreRow>> &rows)
{
    QStringList result;
    if (rows) {
        for (const StoreRow &row : *rows)
            result += PredicateStore::label(row);
    }
    return result;
}

// The labels of the rows visitRows() hands out, which must be those fetchRows() answers
// (streamed one by one when SQL does all the work, from the finished list otherwise).
QStringList visitedLabels(SQLiteStore &store, const FetchRequest &request)
{
    QStringList result;
    Error error;
    // The label is copied out during the call, so no reference to a row is kept after the callback
    // returns.
    const bool visited = store.visitRows(
        request, [&](const StoreRow &row) { result += PredicateStore::label(row); }, &error);
    EXPECT_TRUE(visited) << error.debugDescription().toStdString();
    return result;
}

class PredicateAgreement : public ::testing::TestWithParam<PredicateCase>
{
};

// Runs one case through fetchRows() and visitRows() in memory and, where the form translates,
// through both again in SQL, followed by the count. Each result is compared with the written
// expectation and not with the other result, so two evaluations that are wrong in the same way
// still fail.
TEST_P(PredicateAgreement, SameRowsInMemoryAndInSQL)
{
    const PredicateCase &c = GetParam();
    PredicateStore &fixture = PredicateStore::shared();
    QVariantList arguments;
    for (const QVariant &argument : c.arguments)
        arguments += fixture.resolve(argument);
    Error error;
    // Arguments go to the parser already resolved, so %@ receives real IDs and byte arrays.
    const std::optional<Predicate> predicate
        = Predicate::parse(QString::fromUtf8(c.format), arguments, &error);
    ASSERT_TRUE(predicate) << error.debugDescription().toStdString();

    // One request serves both halves with just its evaluation changed, so a difference in the rows
    // can be put down to the evaluation.
    FetchRequest request(QString::fromUtf8(c.entity), *predicate);
    request.evaluation = FetchRequest::Evaluation::InMemory;
    const auto inMemory = fixture.store().fetchRows(request, &error);
    ASSERT_TRUE(inMemory) << error.debugDescription().toStdString();
    EXPECT_EQ(labels(inMemory), c.expected) << "in memory";
    EXPECT_EQ(visitedLabels(fixture.store(), request), c.expected) << "visited, in memory";

    // With SQLOnly a form that cannot be translated does not quietly run in memory, where the
    // second half would repeat the first and prove nothing.
    request.evaluation = FetchRequest::Evaluation::SQLOnly;
    EXPECT_EQ(fixture.store().canTranslate(request), c.translatable);
    if (c.translatable) {
        const auto inSQL = fixture.store().fetchRows(request, &error);
        ASSERT_TRUE(inSQL) << error.debugDescription().toStdString();
        EXPECT_EQ(labels(inSQL), c.expected) << "in SQL";
        EXPECT_EQ(visitedLabels(fixture.store(), request), c.expected) << "visited, in SQL";
        // The count is a query of its own and has to agree with the number of rows, duplicates
        // included: a document that matches through two tags must count once.
        const std::optional<qint64> count = fixture.store().countForFetchRequest(request, &error);
        ASSERT_TRUE(count) << error.debugDescription().toStdString();
        EXPECT_EQ(*count, c.expected.size());
    }
}

// Decodes the items as UTF-8, since the expected labels hold accented names. An accented letter
// has to be in the same form, composed or decomposed, as in the stored name, because labels are
// compared as plain strings.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list += QString::fromUtf8(item);
    return list;
}

// Expected where the predicate holds for each document, d4 without a name and d3 without a size
// included.
const QStringList AllDocuments = L({ "1", "2", "3", "4", "5", "6" });

// Some expectations follow from rules that are easy to miss. An empty text is found by ==, LIKE
// and nothing else here: BEGINSWITH, CONTAINS and ENDSWITH with '' match no row. Text is compared
// by whole characters, so BEGINSWITH 'e' finds "e" but not the name whose e carries a combining
// accent. A nil in an IN list matches missing values, so NOT hash IN with byte 1, nil and empty
// data leaves 2 and 5. Text and numbers are unequal and unordered: number != 'x' holds for each
// document and name < 5 for none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateAgreement,
    ::testing::Values(
        PredicateCase { "Equal", "Document", "number == 2", {}, L({ "2" }) },
        PredicateCase { "EqualArgument", "Document", "number = %@", { 2 }, L({ "2" }) },
        PredicateCase { "NotEqual", "Document", "number != 2", {}, L({ "1", "3", "4", "5", "6" }) },
        PredicateCase { "Less", "Document", "number < 3", {}, L({ "1", "2" }) },
        PredicateCase { "LessOrEqual", "Document", "number <= 3", {}, L({ "1", "2", "3" }) },
        PredicateCase { "Greater", "Document", "number > 3", {}, L({ "4", "5", "6" }) },
        PredicateCase { "GreaterOrEqual", "Document", "number => 5", {}, L({ "5", "6" }) },
        PredicateCase { "Between", "Document", "number BETWEEN {2, 4}", {}, L({ "2", "3", "4" }) },
        PredicateCase { "InLiteralList", "Document", "number IN {1, 3, 99}", {}, L({ "1", "3" }) },
        PredicateCase { "InArgumentList",
                        "Document",
                        "number IN %@",
                        { QVariantList { 4, 5 } },
                        L({ "4", "5" }) },
        PredicateCase { "NilEqual", "Document", "size == nil", {}, L({ "3" }) },
        PredicateCase {
            "NilNotEqual", "Document", "size != nil", {}, L({ "1", "2", "4", "5", "6" }) },
        PredicateCase { "OrderingSkipsNil", "Document", "size > 60", {}, L({ "1", "2", "5" }) },
        PredicateCase { "StringEqual", "Document", "name == 'Alpha'", {}, L({ "1" }) },
        PredicateCase { "CaseInsensitive", "Document", "name ==[c] 'alpha'", {}, L({ "1" }) },
        PredicateCase {
            "CaseAndDiacriticInsensitive", "Document", "name ==[cd] 'alpha'", {}, L({ "1", "6" }) },
        PredicateCase { "FullCaseFolding", "Document", "name ==[c] 'STRASSE'", {}, L({ "5" }) },
        PredicateCase {
            "FoldedWithTheConstantFirst", "Document", "'alpha' ==[cd] name", {}, L({ "1", "6" }) },
        PredicateCase { "FoldedAgainstAnAccentedConstant",
                        "Document",
                        "name ==[cd] 'álpha'",
                        {},
                        L({ "1", "6" }) },
        PredicateCase {
            "DiacriticsOnlyKeepCase", "Document", "name ==[d] 'ALPHA'", {}, L({ "6" }) },
        PredicateCase {
            "FoldedNotEqual", "Document", "name !=[cd] 'alpha'", {}, L({ "2", "3", "4", "5" }) },
        PredicateCase { "FoldedNotEqualWithTheConstantFirst",
                        "Document",
                        "'alpha' !=[cd] name",
                        {},
                        L({ "2", "3", "4", "5" }) },
        PredicateCase { "CaseOnlyKeepsTheAccentOfTheConstant",
                        "Document",
                        "name ==[c] 'ÁLPHA'",
                        {},
                        L({ "6" }) },
        PredicateCase {
            "FoldedArgumentFirst", "Document", "%@ ==[cd] name", { u"ALPHA"_s }, L({ "1", "6" }) },
        PredicateCase { "FoldedNil", "Document", "name ==[cd] nil", {}, L({ "4" }) },
        PredicateCase { "FoldedNumberAgainstText", "Document", "number ==[c] '2'", {}, L({}) },
        PredicateCase { "FoldedEmptyText", "Tag", "name ==[cd] ''", {}, L({ "" }) },
        PredicateCase {
            "FoldedAccentedAndPlainRows", "Tag", "name ==[cd] 'E'", {}, L({ "É", "e" }) },
        PredicateCase { "FoldedComposedConstantAgainstDecomposedRow",
                        "Tag",
                        "name ==[c] %@",
                        { u"\u00C9CLAIR"_s },
                        L({ "e\u0301clair" }) },
        PredicateCase { "FoldedPlainConstantAgainstDecomposedRow",
                        "Tag",
                        "'ECLAIR' ==[cd] name",
                        {},
                        L({ "e\u0301clair" }) },
        PredicateCase { "BeginsWith", "Document", "name BEGINSWITH 'Al'", {}, L({ "1" }) },
        PredicateCase {
            "BeginsWithFolded", "Document", "name BEGINSWITH[cd] 'al'", {}, L({ "1", "2", "6" }) },
        PredicateCase { "BeginsWithEmpty", "Document", "name BEGINSWITH ''", {}, L({}) },
        PredicateCase { "ContainsEmpty", "Document", "name CONTAINS ''", {}, L({}) },
        PredicateCase { "EndsWithEmpty", "Document", "name ENDSWITH ''", {}, L({}) },
        PredicateCase { "EndsWith", "Document", "name ENDSWITH 'beta'", {}, L({ "2" }) },
        PredicateCase { "ContainsCaseInsensitive",
                        "Document",
                        "name CONTAINS[c] 'PH'",
                        {},
                        L({ "1", "2", "6" }) },
        PredicateCase { "Like", "Document", "name LIKE 'G*a'", {}, L({ "3" }) },
        PredicateCase { "LikeCaseInsensitive", "Document", "name LIKE[c] '?AMMA'", {}, L({ "3" }) },
        PredicateCase { "Matches", "Document", "name MATCHES 'G.*a'", {}, L({ "3" }) },
        PredicateCase {
            "MatchesCaseInsensitive", "Document", "name MATCHES[c] 'a.*'", {}, L({ "1" }) },
        PredicateCase { "MatchesDiacriticInsensitive",
                        "Document",
                        "name MATCHES[cd] 'a.*'",
                        {},
                        L({ "1", "2", "6" }) },
        PredicateCase { "MatchesNegatedClassCaseInsensitive",
                        "Document",
                        "name MATCHES[c] %@",
                        { u"\\D+"_s },
                        L({ "1", "2", "3", "5", "6" }) },
        PredicateCase { "MatchesQuotedCaseInsensitive",
                        "Document",
                        "name MATCHES[c] %@",
                        { u"\\QALPHA\\E"_s },
                        L({ "1" }) },
        PredicateCase { "MatchesUnicodeWord",
                        "Document",
                        "name MATCHES %@",
                        { u"\\w+"_s },
                        L({ "1", "3", "5", "6" }) },
        PredicateCase { "MatchesRunawayBacktracking",
                        "RelationLink",
                        "%@ MATCHES %@",
                        { QString(28, u'a'), u"(a+)+b"_s },
                        L({}) },
        PredicateCase { "MatchesInvalid", "Document", "name MATCHES '('", {}, L({}) },
        PredicateCase { "BeginsWithBaseOfComposed",
                        "Tag",
                        "name BEGINSWITH[c] 'a'",
                        {},
                        L({ "apple", "a10", "a9", "A2" }) },
        PredicateCase {
            "BeginsWithBaseOfDecomposed", "Tag", "name BEGINSWITH 'e'", {}, L({ "e" }) },
        PredicateCase { "BeginsWithWholeDecomposed",
                        "Tag",
                        "name BEGINSWITH %@",
                        { u"\u00E9"_s },
                        L({ "e\u0301clair" }) },
        PredicateCase { "BeginsWithDiacriticInsensitive",
                        "Tag",
                        "name BEGINSWITH[cd] 'a'",
                        {},
                        L({ "\u00C4pfel", "apple", "a10", "a9", "A2" }) },
        PredicateCase { "ContainsBaseOfComposed",
                        "Tag",
                        "name CONTAINS[c] 'a'",
                        {},
                        L({ "apple", "e\u0301clair", "a10", "a9", "A2" }) },
        PredicateCase {
            "MarkStartsNoSuffix", "Tag", "name ENDSWITH %@", { u"\u0301clair"_s }, L({}) },
        PredicateCase { "LikeBaseOfComposed",
                        "Tag",
                        "name LIKE[c] 'a*'",
                        {},
                        L({ "apple", "a10", "a9", "A2" }) },
        PredicateCase {
            "LikeOneComposedCharacter", "Tag", "name LIKE[c] '?pfel'", {}, L({ "\u00C4pfel" }) },
        PredicateCase {
            "LikeOneDecomposedCharacter", "Tag", "name LIKE '?clair'", {}, L({ "e\u0301clair" }) },
        PredicateCase { "LikeEmptyMatchesTheEmptyName", "Tag", "name LIKE ''", {}, L({ "" }) },
        PredicateCase {
            "InStringSkipsTheEmptyName", "Tag", "name IN 'xapplex'", {}, L({ "apple", "e" }) },
        PredicateCase { "StringIn", "Document", "name IN {'Alpha', 'Gamma'}", {}, L({ "1", "3" }) },
        PredicateCase {
            "StringInFolded", "Document", "name IN[c] {'ALPHA', 'strasse'}", {}, L({ "1", "5" }) },
        PredicateCase { "StringNil", "Document", "name == nil", {}, L({ "4" }) },
        PredicateCase {
            "DateAfter", "Document", "created > %@", { date(2020, 6, 1) }, L({ "2", "5" }) },
        PredicateCase { "DateUpTo",
                        "Document",
                        "created <= %@",
                        { date(2020, 1, 1) },
                        L({ "1", "4" }) },
        PredicateCase { "Bytes", "Document", "hash == %@", { QByteArray("\x01", 1) }, L({ "1" }) },
        PredicateCase {
            "EmptyBytesAreNotNil", "Document", "hash == %@", { QByteArray("") }, L({ "3" }) },
        PredicateCase { "BytesNil", "Document", "hash == nil", {}, L({ "4", "6" }) },
        PredicateCase { "BytesInList",
                        "Document",
                        "hash IN %@",
                        { QVariantList { QByteArray("\x02\x03", 2), QByteArray("\x01", 1),
                                         QByteArray("\x09", 1) } },
                        L({ "1", "5" }) },
        PredicateCase { "BytesInListWithEmptyAndNil",
                        "Document",
                        "hash IN %@",
                        { QVariantList { QByteArray(""), QVariant(), QByteArray("\x02", 1) } },
                        L({ "2", "3", "4", "6" }) },
        PredicateCase { "BytesInListOfOtherKinds",
                        "Document",
                        "hash IN %@",
                        { QVariantList { QStringLiteral("01"), 1 } },
                        {} },
        PredicateCase { "BytesNotInList",
                        "Document",
                        "NOT hash IN %@",
                        { QVariantList { QByteArray("\x01", 1), QByteArray("\x02", 1) } },
                        L({ "3", "4", "5", "6" }) },
        PredicateCase { "BytesNotInListWithNil",
                        "Document",
                        "NOT hash IN %@",
                        { QVariantList { QByteArray("\x01", 1), QVariant(), QByteArray("") } },
                        L({ "2", "5" }) },
        PredicateCase { "BooleanYes", "Document", "flag == YES", {}, L({ "1", "4" }) },
        PredicateCase { "BooleanAsNumber", "Document", "flag == 0", {}, L({ "2", "3", "5", "6" }) },
        PredicateCase { "Double", "Document", "latitude > 1.0", {}, L({ "1", "4" }) },
        PredicateCase { "DoubleArgument", "Document", "latitude < %f", { 0.0 }, L({ "3" }) },
        PredicateCase { "IntegerArgument", "Document", "number == %d", { 3 }, L({ "3" }) },
        PredicateCase {
            "KeyArgument", "Document", "%K == %@", { QStringLiteral("number"), 3 }, L({ "3" }) },
        PredicateCase { "StringNeverEqualsNumber", "Document", "name == number", {}, L({}) },
        PredicateCase { "StringNeverOrdersWithNumber", "Document", "name < 5", {}, L({}) },
        PredicateCase { "NumberNeverEqualsString", "Document", "number != 'x'", {}, AllDocuments },
        PredicateCase { "AnyMember", "Document", "ANY tags.name == 'red'", {}, L({ "1", "2" }) },
        PredicateCase {
            "AnyMemberFolded", "Document", "ANY tags.name ==[c] 'BLUE'", {}, L({ "1", "4" }) },
        PredicateCase { "AllMembersIncludingNone",
                        "Document",
                        "ALL tags.name == 'red'",
                        {},
                        L({ "2", "3", "5", "6" }) },
        PredicateCase { "NoMember",
                        "Document",
                        "NONE tags.name == 'red'",
                        {},
                        L({ "3", "4", "5", "6" }) },
        PredicateCase { "ImplicitAny", "Document", "tags.name == 'red'", {}, L({ "1", "2" }) },
        PredicateCase {
            "MemberValuesContain", "Document", "tags.name CONTAINS 'red'", {}, L({ "1", "2" }) },
        PredicateCase {
            "AnyMemberIn", "Document", "ANY tags.name IN {'Blue'}", {}, L({ "1", "4" }) },
        PredicateCase { "CountZero", "Document", "tags.@count == 0", {}, L({ "3", "5", "6" }) },
        PredicateCase { "CountMany", "Document", "tags.@count > 1", {}, L({ "1" }) },
        PredicateCase { "CountInverseKey", "Document", "layers.@count >= 1", {}, L({ "1", "2" }) },
        PredicateCase { "ToOneIsObject",
                        "Document",
                        "color == %@",
                        { QStringLiteral("@c1") },
                        L({ "1", "6" }) },
        PredicateCase { "ObjectOfAnotherStore",
                        "Document",
                        "color == %@",
                        { QStringLiteral("@other") },
                        L({}) },
        PredicateCase { "ToOneNil", "Document", "color == nil", {}, L({ "2", "4", "5" }) },
        PredicateCase { "ThroughToOne", "Document", "color.red == 255", {}, L({ "1", "6" }) },
        PredicateCase { "ThroughToOneOrdering", "Document", "color.red < 100", {}, L({ "3" }) },
        PredicateCase { "Self", "Document", "self == %@", { QStringLiteral("@d1") }, L({ "1" }) },
        PredicateCase { "SelfIn",
                        "Document",
                        "SELF IN %@",
                        { QVariantList { QStringLiteral("@d1"), QStringLiteral("@d3") } },
                        L({ "1", "3" }) },
        PredicateCase { "NotSelfIn",
                        "Document",
                        "NOT (self IN %@)",
                        { QVariantList { QStringLiteral("@d1"), QStringLiteral("@d3") } },
                        L({ "2", "4", "5", "6" }) },
        PredicateCase { "AnyMemberIsObject",
                        "Document",
                        "ANY tags == %@",
                        { QStringLiteral("@red") },
                        L({ "1", "2" }) },
        PredicateCase { "ObjectInToMany",
                        "Document",
                        "%@ IN tags",
                        { QStringLiteral("@red") },
                        L({ "1", "2" }) },
        PredicateCase { "ToManyContainsObject",
                        "Document",
                        "tags CONTAINS %@",
                        { QStringLiteral("@Blue") },
                        L({ "1", "4" }) },
        PredicateCase {
            "OrderedManyToMany", "Document", "ANY lists.name == 'L1'", {}, L({ "1", "3" }) },
        PredicateCase { "Or", "Document", "number == 1 OR name == 'Gamma'", {}, L({ "1", "3" }) },
        PredicateCase { "Not", "Document", "NOT number == 1", {}, L({ "2", "3", "4", "5", "6" }) },
        PredicateCase { "Nested",
                        "Document",
                        "(number < 3 AND flag == NO) OR size == nil",
                        {},
                        L({ "2", "3" }) },
        PredicateCase { "TruePredicate", "Document", "TRUEPREDICATE", {}, AllDocuments },
        PredicateCase { "FalsePredicate", "Document", "FALSEPREDICATE", {}, L({}) },
        PredicateCase {
            "LayerThroughToOne", "Layer", "document.name == 'Alpha'", {}, L({ "l1", "l2" }) },
        PredicateCase { "LayerNilToOne", "Layer", "document == nil", {}, L({ "l4" }) },
        PredicateCase { "LayerToOneInList",
                        "Layer",
                        "document IN %@",
                        { QVariantList { QStringLiteral("@d1"), QStringLiteral("@c1") } },
                        L({ "l1", "l2" }) },
        // A nil to-one is in no list, so the negation holds for it.
        PredicateCase { "LayerToOneNotInList",
                        "Layer",
                        "NOT (document IN %@)",
                        { QVariantList { QStringLiteral("@d1") } },
                        L({ "l3", "l4" }) },
        PredicateCase { "LayerTwoObjects",
                        "Layer",
                        "document.color == %@",
                        { QStringLiteral("@c1") },
                        L({ "l1", "l2" }) },
        PredicateCase {
            "LayerCount", "Layer", "quotations.@count > 0", {}, L({ "l1", "l3", "l4" }) },
        PredicateCase {
            "LayerAnyFolded", "Layer", "ANY quotations.name BEGINSWITH[c] 's'", {}, L({ "l1" }) },
        PredicateCase { "TwoHops",
                        "Quotation",
                        "layer.document.name BEGINSWITH 'Al'",
                        {},
                        L({ "first", "Second" }) },
        PredicateCase { "TwoHopsObject",
                        "Quotation",
                        "layer.document == %@",
                        { QStringLiteral("@d2") },
                        L({ "third" }) },
        PredicateCase { "QuotationNoLayer", "Quotation", "layer == nil", {}, L({ "fifth" }) },
        PredicateCase {
            "SubEntityMembers", "Quotation", "ANY links.name == 'cl2'", {}, L({ "first" }) },
        PredicateCase {
            "NoLinks", "Quotation", "links.@count == 0", {}, L({ "third", "fourth", "fifth" }) },
        PredicateCase { "AnyMemberToOne",
                        "Quotation",
                        "ANY links.code == %@",
                        { QStringLiteral("@K1") },
                        L({ "first" }) },
        PredicateCase { "RawTransformableBytes",
                        "Quotation",
                        "locator == %@",
                        { QByteArray("\x00\x01", 2) },
                        L({ "first" }) },
        PredicateCase { "DoubleNil",
                        "Quotation",
                        "rating == nil",
                        {},
                        L({ "Second", "third", "fourth", "fifth" }) },
        PredicateCase { "ExplicitAnyThroughToOne",
                        "Quotation",
                        "ANY layer.document.tags.name == 'red'",
                        {},
                        L({ "first", "Second", "third" }) },
        PredicateCase { "ImplicitAnyThroughToOneInMemoryOnly",
                        "Quotation",
                        "layer.document.tags.name == 'red'",
                        {},
                        L({ "first", "Second", "third" }),
                        false },
        PredicateCase { "CountThroughToOneInMemoryOnly",
                        "Quotation",
                        "layer.quotations.@count == 2",
                        {},
                        L({ "first", "Second" }),
                        false },
        PredicateCase { "AbstractEntityHasSubEntities",
                        "Link",
                        "name BEGINSWITH 'cl'",
                        {},
                        L({ "cl1", "cl2" }) },
        PredicateCase { "SubEntityOnly", "CodeLink", "weight > 1", {}, L({ "cl1" }) },
        PredicateCase { "OtherSubEntity", "RelationLink", "TRUEPREDICATE", {}, L({ "rl1" }) },
        PredicateCase { "InheritedToOne", "Link", "code == nil", {}, L({ "cl2", "rl1" }) },
        PredicateCase { "SelfReferenceNil", "Term", "superTerm == nil", {}, L({ "root", "lone" }) },
        PredicateCase { "OrderedCount", "Term", "subTerms.@count == 2", {}, L({ "root" }) },
        PredicateCase {
            "SelfReferenceThroughToOne", "Term", "superTerm.name == 'root'", {}, L({ "a", "b" }) },
        PredicateCase { "AllMembersIn",
                        "Term",
                        "ALL subTerms.name IN {'a', 'b'}",
                        {},
                        L({ "root", "a", "b", "lone" }) },
        PredicateCase { "DenySideCount", "Code", "links.@count == 0", {}, L({ "unused" }) }),
    [](const auto &info) { return std::string(info.param.name); });

// One row of the sort table; there is no predicate, so the order, the limit and the offset alone
// decide the result.
struct SortCase
{
    const char *name;
    const char *entity;
    QList<SortDescriptor> sort;
    // Lists the whole result, as the test compares it even when it is empty; that is what the case
    // with an offset past the end relies on.
    QStringList expected; // in this order, also when empty
    // 0 stands for no limit, which most cases use by leaving it out.
    qint64 limit = 0;
    // Rows skipped after sorting and before the limit counts: offset 1 with limit 2 over the
    // numbers 1 to 6 gives 2 and 3.
    qint64 offset = 0;
};

// Prints the name, as a sort has no text form to show the way a predicate has.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SortAgreement : public ::testing::TestWithParam<SortCase>
{
};

// Takes the result in memory as the reference for SQL and for both kinds of visiting, and compares
// that reference with the expected order last. A failure of the first checks thus means the
// evaluations disagree, while a failure of the last one alone means they agree on an order the
// case does not expect.
TEST_P(SortAgreement, SameOrderInMemoryAndInSQL)
{
    const SortCase &c = GetParam();
    PredicateStore &fixture = PredicateStore::shared();
    // The empty predicate lets each row of the entity through.
    FetchRequest request(QString::fromUtf8(c.entity), {}, c.sort);
    request.fetchLimit = c.limit;
    request.fetchOffset = c.offset;
    Error error;
    request.evaluation = FetchRequest::Evaluation::InMemory;
    const QStringList inMemory = labels(fixture.store().fetchRows(request, &error));
    request.evaluation = FetchRequest::Evaluation::SQLOnly;
    const auto sqlRows = fixture.store().fetchRows(request, &error);
    // Needed before labels(), which would turn a failed SQL fetch into an empty list and report it
    // as a wrong order.
    ASSERT_TRUE(sqlRows) << error.debugDescription().toStdString();
    EXPECT_EQ(labels(sqlRows), inMemory);
    EXPECT_EQ(visitedLabels(fixture.store(), request), inMemory) << "visited, in SQL";
    request.evaluation = FetchRequest::Evaluation::InMemory;
    EXPECT_EQ(visitedLabels(fixture.store(), request), inMemory) << "visited, in memory";
    EXPECT_EQ(inMemory, c.expected);
}

using C = SortDescriptor::Comparison;

// Nil sorts first when ascending and last when descending, and rows that tie keep their key order:
// 3 and 6 have no date and come before 4 in the date case. The plain comparison goes by code
// units, so "ÁLPHA" follows "Straße" and "älpha beta" comes last. The numeric comparison reads
// runs of digits as numbers and puts a9 before a10, whereas the other comparisons put a10 first.
// In the case through the to-one, documents without a colour come first, then red 0, then red 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortAgreement,
    ::testing::Values(
        SortCase { "PlainCodeUnitsNilFirst",
                   "Document",
                   { SortDescriptor(QStringLiteral("name")) },
                   L({ "4", "1", "3", "5", "6", "2" }) },
        SortCase { "PlainTags",
                   "Tag",
                   { SortDescriptor(QStringLiteral("name")) },
                   L({ "", "A2", "Blue", "Z", "a10", "a9", "apple", "e", "e\u0301clair", "f", "red",
                       "\u00C4pfel", "É" }) },
        SortCase { "CaseInsensitive",
                   "Tag",
                   { SortDescriptor(QStringLiteral("name"), true, C::CaseInsensitive) },
                   L({ "", "a10", "A2", "a9", "apple", "\u00C4pfel", "Blue", "e", "É",
                       "e\u0301clair", "f", "red", "Z" }) },
        SortCase { "Localized",
                   "Tag",
                   { SortDescriptor(QStringLiteral("name"), true, C::Localized) },
                   L({ "", "a10", "A2", "a9", "\u00C4pfel", "apple", "Blue", "e", "É",
                       "e\u0301clair", "f", "red", "Z" }) },
        SortCase { "LocalizedStandard",
                   "Tag",
                   { SortDescriptor(QStringLiteral("name"), false, C::LocalizedStandard) },
                   L({ "Z", "red", "f", "e\u0301clair", "É", "e", "Blue", "apple", "\u00C4pfel",
                       "a10", "a9", "A2", "" }) },
        SortCase { "Numeric",
                   "Tag",
                   { SortDescriptor(QStringLiteral("name"), true, C::Numeric) },
                   L({ "", "A2", "\u00C4pfel", "Blue", "É", "Z", "a9", "a10", "apple", "e",
                       "e\u0301clair", "f", "red" }) },
        SortCase {
            "NumericCaseDiacriticInsensitive",
            "Tag",
            { SortDescriptor(QStringLiteral("name"), true, C::NumericCaseDiacriticInsensitive) },
            L({ "", "A2", "a9", "a10", "\u00C4pfel", "apple", "Blue", "É", "e", "e\u0301clair", "f",
                "red", "Z" }) },
        SortCase { "DescendingNilLast",
                   "Document",
                   { SortDescriptor(QStringLiteral("size"), false) },
                   L({ "5", "2", "1", "4", "6", "3" }) },
        SortCase { "DatesTiesByKey",
                   "Document",
                   { SortDescriptor(QStringLiteral("created")) },
                   L({ "3", "6", "4", "1", "2", "5" }) },
        SortCase { "TwoKeys",
                   "Document",
                   { SortDescriptor(QStringLiteral("flag"), false),
                     SortDescriptor(QStringLiteral("number")) },
                   L({ "1", "4", "2", "3", "5", "6" }) },
        SortCase { "ThroughToOne",
                   "Document",
                   { SortDescriptor(QStringLiteral("color.red")) },
                   L({ "2", "4", "5", "3", "1", "6" }) },
        SortCase { "LimitAndOffset",
                   "Document",
                   { SortDescriptor(QStringLiteral("number")) },
                   L({ "2", "3" }),
                   2,
                   1 },
        SortCase {
            "OffsetPastEnd", "Document", { SortDescriptor(QStringLiteral("number")) }, {}, 0, 10 }),
    [](const auto &info) { return std::string(info.param.name); });

// The predicate is one that the table marks as untranslatable, here with the evaluation left at
// its default, so the fetch has to succeed without the caller choosing memory.
TEST(StorePredicate, UntranslatableFetchFallsBackToMemoryAutomatically)
{
    PredicateStore &fixture = PredicateStore::shared();
    const std::optional<Predicate> predicate
        = Predicate::parse(QStringLiteral("layer.document.tags.name == 'red'"));
    ASSERT_TRUE(predicate);
    // Sort and limit must be applied after the filter. The predicate matches first, Second and
    // third, which sort downwards as third, Second, first, and the limit of 2 drops first. A limit
    // applied before the filter would keep fifth and fourth, neither of which matches, and give no
    // rows.
    FetchRequest request(QStringLiteral("Quotation"), *predicate,
                         { SortDescriptor(QStringLiteral("number"), false) });
    request.fetchLimit = 2;
    EXPECT_EQ(labels(fixture.store().fetchRows(request)), L({ "third", "Second" }));
}

// Compounds far wider than SQLite's expression depth and parser stack, flat and nested the way
// code that adds one term at a time builds them.
TEST(StorePredicate, WideCompoundsRunInSQL)
{
    PredicateStore &fixture = PredicateStore::shared();
    // Builds a comparison of the document number with a constant directly from expressions, which
    // avoids parsing thousands of terms as text.
    const auto number = [](Predicate::Operator op, int value) {
        return Predicate::comparison(Expression::keyPath(QStringLiteral("number")), op,
                                     Expression::constant(value));
    };
    using Op = Predicate::Operator;
    // The added terms exclude 100 to 5099, numbers no document has, so the first term alone
    // decides and leaves 1 and 2. Losing that term would let all six documents through.
    QList<Predicate> unequal { number(Op::Less, 3) };
    // The added terms ask for 1000 to 2499, which no document has, so the result is document 2 and
    // any other row would show a wrongly built group.
    QList<Predicate> equal { number(Op::Equal, 2) };
    for (int i = 0; i < 5000; ++i)
        unequal += number(Op::NotEqual, 100 + i);
    for (int i = 0; i < 1500; ++i)
        equal += number(Op::Equal, 1000 + i);
    // The term that decides is the innermost one. It has to survive 500 levels of nesting to have
    // an effect.
    Predicate orChain = number(Op::Equal, 3), andChain = number(Op::Greater, 4);
    for (int i = 0; i < 500; ++i) {
        // Each pass wraps the chain so far as the first operand, which makes the tree grow to the
        // left; the next line puts the chain second and grows it to the right. Both shapes matter
        // because a parser's stack and the depth of its expression tree can be strained by
        // different sides.
        orChain = Predicate::orPredicate({ orChain, number(Op::Equal, 1000 + i) });
        andChain = Predicate::andPredicate({ number(Op::NotEqual, 1000 + i), andChain });
    }
    struct Case
    {
        const char *name;
        Predicate predicate;
        QStringList expected;
    };
    // The counts in the names include the deciding term: 1 + 5000 and 1 + 1500. The last case
    // joins two large groups and must give the union of their rows, 1 and 2 from one and 5 and 6
    // from the other.
    const Case cases[] = {
        { "flat AND of 5,001", Predicate::andPredicate(unequal), L({ "1", "2" }) },
        { "flat OR of 1,501", Predicate::orPredicate(equal), L({ "2" }) },
        { "OR nested 500 deep on the left", orChain, L({ "3" }) },
        { "AND nested 500 deep on the right", andChain, L({ "5", "6" }) },
        { "OR of wide ANDs", Predicate::orPredicate({ Predicate::andPredicate(unequal), andChain }),
          L({ "1", "2", "5", "6" }) },
    };
    for (const Case &c : cases) {
        FetchRequest request(QStringLiteral("Document"), c.predicate);
        // Without SQLOnly a compound that SQLite cannot take could be evaluated in memory and the
        // test would pass for the wrong reason.
        request.evaluation = FetchRequest::Evaluation::SQLOnly;
        Error error;
        const auto rows = fixture.store().fetchRows(request, &error);
        ASSERT_TRUE(rows) << c.name << ": " << error.debugDescription().toStdString();
        EXPECT_EQ(labels(rows), c.expected) << c.name;
        const std::optional<qint64> count = fixture.store().countForFetchRequest(request, &error);
        // A failed count becomes -1, which equals no size, so it is reported as a mismatch and the
        // loop goes on to the next case.
        EXPECT_EQ(count.value_or(-1), c.expected.size()) << c.name;
    }
}

// Faults that lie in the relation between a request and the model, and not in the syntax, have to
// come back from the fetch with one common code and a description.
TEST(StorePredicate, FetchErrorsNameTheFault)
{
    PredicateStore &fixture = PredicateStore::shared();
    struct Case
    {
        const char *entity;
        const char *format;
        // A property to fetch, for the faults that lie outside the predicate; null leaves the
        // request without such a list.
        const char *property;
    };
    // The faults in turn: an entity the model lacks, an attribute it lacks, a path that goes on
    // through an attribute, a count of an attribute, ANY without a to-many on the way, a variable
    // with no value, and as property to fetch a path through a relationship and an unknown name.
    const Case cases[] = {
        { "Nothing", "TRUEPREDICATE", nullptr },
        { "Document", "missing == 1", nullptr },
        { "Document", "name.length == 1", nullptr },
        { "Document", "number.@count == 1", nullptr },
        { "Document", "ANY name == 'x'", nullptr },
        { "Document", "name == $NAME", nullptr },
        { "Document", "TRUEPREDICATE", "layers.name" },
        { "Document", "TRUEPREDICATE", "nothing" },
    };
    for (const Case &c : cases) {
        // The parse result is used without a check because each format is valid as text; the
        // parser does not know the model, so these faults cannot show before the fetch.
        FetchRequest request(QString::fromUtf8(c.entity),
                             *Predicate::parse(QString::fromUtf8(c.format)));
        if (c.property)
            request.propertiesToFetch = { QString::fromUtf8(c.property) };
        // New for each case, so that a code left from the case before cannot satisfy the check.
        Error error;
        EXPECT_FALSE(fixture.store().fetchRows(request, &error)) << c.format;
        EXPECT_EQ(error.code(), PredicateInvalidError) << c.format;
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

} // namespace
