// Rows that a save reads in place (StoreChangeSet::viewRow, as a context hands over its
// inserted objects) go into their table several per statement: every value must land as a
// row made one at a time would give it, and a failure must name the first row that fails (a
// key that is stored already, a value out of range, a value too large for SQLite to bind),
// across runs of rows of one entity and the short runs at their ends, with nothing of the save
// left behind.

#include "StoreFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <map>
#include <vector>

using namespace Platform;
using namespace StoreTest;

namespace {

struct ViewedRowsCase
{
    const char *name;
    int rows;
    int storedAt = -1; // that row's key is stored already
    int outOfRangeAt = -1; // that row's Integer32 "number" does not fit
    bool withLayers = false; // a layer row between every two quotation rows
    int failsAt = -1; // the row the error names
    qint64 code = 0;
    int tooLargeAt = -1; // that row's "locator" is larger than SQLite binds
    bool failsBinding = false; // the error is the refused binding's (it names no object)
};

// Bytes past SQLite's length limit that cost no memory: SQLite refuses them by their length
// without reading them.
class TooLargeBytes
{
public:
    static constexpr qsizetype Size = 1'500'000'000;
    TooLargeBytes()
        : m_map(mmap(nullptr, size_t(Size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0))
    { }
    ~TooLargeBytes()
    {
        if (m_map != MAP_FAILED)
            munmap(m_map, size_t(Size));
    }
    bool isValid() const { return m_map != MAP_FAILED; }
    QByteArray bytes() const
    {
        return QByteArray::fromRawData(static_cast<const char *>(m_map), Size);
    }

private:
    void *m_map;
};

class StoreRowViewTest : public ::testing::TestWithParam<ViewedRowsCase>
{
};

TEST_P(StoreRowViewTest, RowsLandAsMadeOnesAndFailuresNameTheirRow)
{
    const ViewedRowsCase &c = GetParam();
    StoreFixture fixture;
    auto store = fixture.openStore();
    ASSERT_TRUE(store);
    Error error;
    StoreChangeSet first;
    const ObjectID layer = fixture.insert(*store, first, QStringLiteral("Layer"),
                                          { { QStringLiteral("name"), QStringLiteral("L") } });
    const ObjectID color
        = fixture.insert(*store, first, QStringLiteral("Color"), { { QStringLiteral("red"), 3 } });
    const QList<ObjectID> quotations
        = store->allocateObjectIDs(QStringLiteral("Quotation"), c.rows);
    const QList<ObjectID> layers = c.withLayers
        ? store->allocateObjectIDs(QStringLiteral("Layer"), c.rows)
        : QList<ObjectID>();
    ASSERT_EQ(quotations.size(), c.rows);
    if (c.storedAt >= 0)
        first.insertedRows
            += StoreRow { quotations[c.storedAt],
                          { { QStringLiteral("name"), QStringLiteral("earlier") } } };
    ASSERT_TRUE(store->save(first, nullptr, &error)) << error.debugDescription().toStdString();

    // Quotation: name, number, rating, locator; layer, color, links. Layer: name; document,
    // quotations.
    struct Row
    {
        QList<QVariant> attributes;
        std::vector<ObjectID> toOnes;
    };
    std::vector<Row> rows;
    StoreChangeSet changes;
    const TooLargeBytes tooLarge;
    ASSERT_TRUE(tooLarge.isValid());
    for (int i = 0; i < c.rows; ++i) {
        const qint64 number = i == c.outOfRangeAt ? qint64(1) << 40 : qint64(i);
        const QByteArray locator
            = i == c.tooLargeAt ? tooLarge.bytes() : QByteArray(3, char('a' + i % 26));
        rows.push_back({ { QStringLiteral("Q%1").arg(i), number, i / 2.0, locator },
                         { layer, i % 2 ? color : ObjectID(), ObjectID() } });
        changes.madeRowIDs += quotations[i];
        if (c.withLayers) {
            rows.push_back({ { QStringLiteral("L%1").arg(i) }, { ObjectID(), ObjectID() } });
            changes.madeRowIDs += layers[i];
        }
    }
    changes.viewRow = [&](qsizetype index, StoreRowView &view) {
        view.attributes = rows[size_t(index)].attributes.constData();
        view.toOnes = rows[size_t(index)].toOnes.data();
        return true;
    };
    changes.makeRow = [](qsizetype, StoreRow &) { ADD_FAILURE() << "every row has a view"; };
    const bool saved = store->save(changes, nullptr, &error);

    FetchRequest request(QStringLiteral("Quotation"));
    const auto stored = store->fetchRows(request, &error);
    ASSERT_TRUE(stored);
    if (c.failsAt >= 0 || c.failsBinding) {
        ASSERT_FALSE(saved);
        EXPECT_EQ(error.code(), c.code) << error.debugDescription().toStdString();
        EXPECT_EQ(error.userInfoValue(ValidationObjectErrorKey).value<ObjectID>(),
                  c.failsBinding ? ObjectID() : quotations[c.failsAt])
            << error.debugDescription().toStdString();
        if (c.failsBinding) {
            EXPECT_EQ(error.underlyingError().code(), SQLITE_TOOBIG)
                << error.debugDescription().toStdString();
        }
        EXPECT_EQ(stored->size(), c.storedAt >= 0 ? 1 : 0);
        return;
    }
    ASSERT_TRUE(saved) << error.debugDescription().toStdString();
    ASSERT_EQ(stored->size(), c.rows);
    std::map<qint64, StoreValues> byKey;
    for (const StoreRow &row : *stored)
        byKey[row.objectID.key()] = row.values;
    for (int i = 0; i < c.rows; ++i) {
        const StoreValues &values = byKey[quotations[i].key()];
        EXPECT_EQ(values.value(QStringLiteral("name")).toString(), QStringLiteral("Q%1").arg(i));
        EXPECT_EQ(values.value(QStringLiteral("number")).toLongLong(), i);
        EXPECT_EQ(values.value(QStringLiteral("rating")).toDouble(), i / 2.0);
        EXPECT_EQ(values.value(QStringLiteral("locator")).toByteArray(),
                  QByteArray(3, char('a' + i % 26)));
        EXPECT_EQ(values.value(QStringLiteral("layer")).value<ObjectID>(), layer) << i;
        EXPECT_EQ(values.value(QStringLiteral("color")).value<ObjectID>(),
                  i % 2 ? color : ObjectID())
            << i;
    }
    if (c.withLayers) {
        const auto storedLayers = store->fetchRows(FetchRequest(QStringLiteral("Layer")), &error);
        ASSERT_TRUE(storedLayers);
        EXPECT_EQ(storedLayers->size(), c.rows + 1);
    }
}

// Strings of every kind, bound several rows to a statement: each reads back as its UTF-8
// (a lone surrogate as a made row stores it), an empty string as empty text, empty data as
// empty data, none of them as nil.
TEST(StoreRowViewValuesTest, StringsAndDataLandAsMadeRowsStoreThem)
{
    const QList<QString> names = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral(""),
        QStringLiteral("Zitat \u00fc \u00e9"),
        QStringLiteral("\u5f15\u7528"),
        QStringLiteral("pair \U0001F600 end"),
        QStringLiteral("ASCII, then \u00e4"),
        QString(QChar(0xd800)) + QStringLiteral(" lone"),
        QString(QChar(0x7f)),
    };
    const QList<QByteArray> data = { QByteArray("bytes"), QByteArray(""), QByteArray(1, '\0') };
    StoreFixture fixture;
    auto store = fixture.openStore();
    ASSERT_TRUE(store);
    Error error;
    const int count = 3 * int(names.size()) + 5; // full runs and a short end
    const QList<ObjectID> quotations = store->allocateObjectIDs(QStringLiteral("Quotation"), count);
    ASSERT_EQ(quotations.size(), count);
    std::vector<QList<QVariant>> rows;
    const std::vector<ObjectID> noTargets(3);
    StoreChangeSet changes;
    for (int i = 0; i < count; ++i) {
        rows.push_back({ names[i % names.size()], qint64(i), 0.5, data[i % data.size()] });
        changes.madeRowIDs += quotations[i];
    }
    changes.viewRow = [&](qsizetype index, StoreRowView &view) {
        view.attributes = rows[size_t(index)].constData();
        view.toOnes = noTargets.data();
        return true;
    };
    changes.makeRow = [](qsizetype, StoreRow &) { ADD_FAILURE() << "every row has a view"; };
    std::vector<const QChar *> characters;
    for (const QList<QVariant> &row : rows)
        characters.push_back(static_cast<const QString *>(row[0].constData())->constData());
    ASSERT_TRUE(store->save(changes, nullptr, &error)) << error.debugDescription().toStdString();
    // The viewed values are the objects' own: read where they lie, never written to (a null
    // string stays null, a literal's characters stay where they are).
    for (int i = 0; i < count; ++i) {
        const QString &viewed = *static_cast<const QString *>(rows[size_t(i)][0].constData());
        EXPECT_EQ(viewed.isNull(), names[i % names.size()].isNull()) << i;
        EXPECT_EQ(viewed.constData(), characters[size_t(i)]) << i;
    }

    const auto stored = store->fetchRows(FetchRequest(QStringLiteral("Quotation")), &error);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), count);
    std::map<qint64, StoreValues> byKey;
    for (const StoreRow &row : *stored)
        byKey[row.objectID.key()] = row.values;
    for (int i = 0; i < count; ++i) {
        const StoreValues &values = byKey[quotations[i].key()];
        const QString &name = names[i % names.size()];
        const QVariant storedName = values.value(QStringLiteral("name"));
        EXPECT_EQ(storedName.typeId(), QMetaType::QString) << i;
        EXPECT_EQ(storedName.toString(), QString::fromUtf8(name.toUtf8())) << i;
        const QVariant storedData = values.value(QStringLiteral("locator"));
        EXPECT_EQ(storedData.typeId(), QMetaType::QByteArray) << i;
        EXPECT_EQ(storedData.toByteArray(), data[i % data.size()]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StoreRowViewTest,
    ::testing::Values(
        ViewedRowsCase { "OneRow", 1 }, ViewedRowsCase { "OneFullRun", 32 },
        ViewedRowsCase { "RunsAndAShortEnd", 103 },
        ViewedRowsCase { "EntitiesInTurn", 40, -1, -1, true },
        ViewedRowsCase { "StoredKeyFirst", 40, 0, -1, false, 0, PersistentStoreSaveError },
        ViewedRowsCase { "StoredKeyInTheShortEnd", 103, 101, -1, false, 101,
                         PersistentStoreSaveError },
        ViewedRowsCase { "StoredKeyBeforeAValueOutOfRange", 100, 35, 37, false, 35,
                         PersistentStoreSaveError },
        ViewedRowsCase { "ValueOutOfRangeBeforeAStoredKey", 100, 37, 35, false, 35,
                         ValidationNumberTooLargeError },
        ViewedRowsCase { "StoredKeyBetweenLayers", 40, 20, -1, true, 20, PersistentStoreSaveError },
        ViewedRowsCase { .name = "StoredKeyBeforeAValueTooLarge",
                         .rows = 100,
                         .storedAt = 35,
                         .failsAt = 35,
                         .code = PersistentStoreSaveError,
                         .tooLargeAt = 37 },
        ViewedRowsCase { .name = "ValueTooLargeBeforeAStoredKey",
                         .rows = 100,
                         .storedAt = 37,
                         .code = PersistentStoreSaveError,
                         .tooLargeAt = 35,
                         .failsBinding = true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
