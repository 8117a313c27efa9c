/*
 * Builds and checks the states of a numbered sequence of saves, where the one Tag row serves as
 * the counter. changesForSave() turns a number into a change set that moves the tag and the
 * documents together, so the tag's number tells which documents must be there.
 * differenceFromState() derives the same content again from the number alone, with hashFor()
 * shared by both sides. A store must first get its tag through writeInitialState(); without it the
 * other functions report an error.
 */
#include "StoreKillState.h"

#include "Platform/Foundation/Error.h"

#include <QCryptographicHash>

using namespace Platform;

namespace StoreTest {

namespace {

// Joins two SHA-256 digests of 32 bytes each; the "x" added to the second seed makes the halves
// differ. For n = 12 the seeds are "12" and "12x".
QByteArray hashFor(qint64 n)
{
    const QByteArray seed = QByteArray::number(n);
    return QCryptographicHash::hash(seed, QCryptographicHash::Sha256)
        + QCryptographicHash::hash(QByteArray(seed + "x"), QCryptographicHash::Sha256);
}

// No tag or several tags are an error too, since the number of the last save would then be
// undefined.
std::optional<StoreRow> tag(SQLiteStore &store, Error *error)
{
    const auto rows = store.fetchRows(FetchRequest(QStringLiteral("Tag")), error);
    if (!rows)
        return std::nullopt;
    if (rows->size() != 1) {
        setError(error, Error::make(QStringLiteral("Test"), 1, QStringLiteral("expected one tag")));
        return std::nullopt;
    }
    return rows->first();
}

} // namespace

std::optional<qint64> savedNumber(SQLiteStore &store, Error *error)
{
    const std::optional<StoreRow> row = tag(store, error);
    if (!row)
        return std::nullopt;
    // Skips the five characters of "save ", so "save 12" gives 12.
    return row->values.value(QStringLiteral("name")).toString().mid(5).toLongLong();
}

bool writeInitialState(SQLiteStore &store, Error *error)
{
    const QList<ObjectID> id = store.allocateObjectIDs(QStringLiteral("Tag"), 1, error);
    return !id.isEmpty()
        && store.save(
            { { StoreRow { id.first(), { { QStringLiteral("name"), QStringLiteral("save 0") } } } },
              {},
              {} },
            nullptr, error);
}

std::optional<StoreChangeSet> changesForSave(SQLiteStore &store, qint64 n, Error *error)
{
    const std::optional<StoreRow> current = tag(store, error);
    // The new IDs are needed before the save, as the layer refers to the document within the same
    // change set.
    const QList<ObjectID> document = store.allocateObjectIDs(QStringLiteral("Document"), 1, error);
    const QList<ObjectID> layer = store.allocateObjectIDs(QStringLiteral("Layer"), 1, error);
    if (!current || document.isEmpty() || layer.isEmpty())
        return std::nullopt;
    StoreChangeSet changes;
    changes.insertedRows
        += StoreRow { document.first(),
                      { { QStringLiteral("number"), n },
                        { QStringLiteral("name"), QStringLiteral("doc %1").arg(n) },
                        { QStringLiteral("hash"), hashFor(n) } } };
    changes.insertedRows
        += StoreRow { layer.first(),
                      { { QStringLiteral("name"), QStringLiteral("layer %1").arg(n) },
                        { QStringLiteral("document"), QVariant::fromValue(document.first()) } } };
    changes.updatedRows
        += StoreRow { current->objectID,
                      { { QStringLiteral("name"), QStringLiteral("save %1").arg(n) } } };
    // Finds nothing while n is 3 or less, since document numbers start at 1. Save 4 deletes
    // document 1 and leaves 2, 3 and 4.
    const auto old = store.fetchObjectIDs(
        FetchRequest(QStringLiteral("Document"), Predicate::equal(QStringLiteral("number"), n - 3)),
        error);
    if (!old)
        return std::nullopt;
    changes.deletedObjectIDs += *old;
    return changes;
}

QString differenceFromState(SQLiteStore &store, qint64 n)
{
    Error error;
    const std::optional<qint64> saved = savedNumber(store, &error);
    if (!saved)
        return error.debugDescription();
    if (*saved != n)
        return QStringLiteral("the tag says save %1").arg(*saved);
    const auto documents = store.fetchRows(
        FetchRequest(QStringLiteral("Document"), {}, { SortDescriptor(QStringLiteral("number")) }),
        &error);
    const auto layers = store.fetchRows(
        FetchRequest(QStringLiteral("Layer"), {}, { SortDescriptor(QStringLiteral("name")) }),
        &error);
    if (!documents || !layers)
        return error.debugDescription();
    QList<qint64> expected;
    // The window is cut at 1 for the first saves: n = 0 expects no document, n = 2 expects 1 and
    // 2, n = 5 expects 3, 4 and 5.
    for (qint64 k = std::max<qint64>(1, n - 2); k <= n; ++k)
        expected += k;
    // The sizes must agree before the loop, which indexes the documents by position in expected.
    if (documents->size() != expected.size() || layers->size() != expected.size())
        return QStringLiteral("%1 documents and %2 layers after save %3")
            .arg(documents->size())
            .arg(layers->size())
            .arg(n);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const StoreRow &document = documents->at(i);
        const qint64 k = expected[i];
        if (document.values.value(QStringLiteral("number")).toLongLong() != k
            || document.values.value(QStringLiteral("name")).toString()
                != QStringLiteral("doc %1").arg(k)
            || document.values.value(QStringLiteral("hash")).toByteArray() != hashFor(k))
            return QStringLiteral("document %1 is not as saved").arg(k);
        // Equal totals alone would accept two layers on one document and none on another.
        const auto owned
            = store.relationshipTargets(document.objectID, QStringLiteral("layers"), &error);
        if (!owned || owned->size() != 1)
            return QStringLiteral("document %1 does not have its one layer").arg(k);
    }
    return QString();
}

} // namespace StoreTest
