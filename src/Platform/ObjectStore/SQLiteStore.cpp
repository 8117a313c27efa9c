#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore_p.h"
#include "Platform/ObjectStore/StoreQueryTranslator.h"
#include "Platform/ObjectStore/ValueComparison.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/StringCompare.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Platform {

using namespace ValueComparison;

StoreMigrationContext::~StoreMigrationContext() = default;

// ---------------------------------------------------------------------------------------------
// Errors

namespace {

const QString SQLiteErrorDomain = QStringLiteral("NSSQLiteErrorDomain");

Error fileError(qint64 code, const QString &path, const QString &reason)
{
    const QString name = QFileInfo(path).fileName();
    QString description;
    switch (code) {
    case FileReadNoSuchFileError:
        description
            = QStringLiteral("The file “%1” couldn’t be opened because there is no such file.")
                  .arg(name);
        break;
    case FileReadCorruptFileError:
        description
            = QStringLiteral(
                  "The file “%1” couldn’t be opened because it isn’t in the correct format.")
                  .arg(name);
        break;
    default:
        description = QStringLiteral("The file “%1” couldn’t be opened.").arg(name);
        break;
    }
    return Error::make(CocoaErrorDomain, code, description,
                       { { FilePathErrorKey, path }, { LocalizedFailureReasonErrorKey, reason } });
}

Error incompatibleVersionError(const QString &path)
{
    return Error::make(CocoaErrorDomain, PersistentStoreIncompatibleVersionHashError,
                       QStringLiteral("The model used to open the store is incompatible with the "
                                      "one used to create the store."),
                       { { FilePathErrorKey, path } });
}

Error saveError(qint64 code, const QString &description, const QVariantMap &info = {})
{
    return Error::make(CocoaErrorDomain, code, description, info);
}

QString sqliteMessage(sqlite3 *db, int code)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

Error SQLiteStorePrivate::sqliteError(int code, const QString &what) const
{
    const Error underlying = Error::make(SQLiteErrorDomain, code, sqliteMessage(db, code));
    const qint64 cocoaCode = (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB
        ? qint64(FileReadCorruptFileError)
        : qint64(PersistentStoreSaveError);
    return Error::make(CocoaErrorDomain, cocoaCode,
                       what + QStringLiteral(": ") + underlying.localizedDescription(),
                       { { FilePathErrorKey, path } })
        .withUnderlyingError(underlying);
}

// ---------------------------------------------------------------------------------------------
// Statements and values

SQLiteStatement::~SQLiteStatement()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

bool SQLiteStatement::bindValue(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_statement, index);
        break;
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_statement, index,
                                *static_cast<const qlonglong *>(value.constData()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
    case QMetaType::QString:
        return bindText(index, static_cast<const QString *>(value.constData())->toUtf8());
    case QMetaType::QByteArray:
        return bindBytes(index, *static_cast<const QByteArray *>(value.constData()), false);
    default:
        rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
        break;
    }
    return rc == SQLITE_OK;
}

bool SQLiteStatement::bindInteger(int index, qint64 value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SQLiteStatement::bindText(int index, const QByteArray &utf8)
{
    return bindBytes(index, utf8, true);
}

bool SQLiteStatement::bindBytes(int index, const QByteArray &bytes, bool text)
{
    int rc;
    if (text) {
        rc = sqlite3_bind_text64(m_statement, index, bytes.isNull() ? "" : bytes.constData(),
                                 sqlite3_uint64(bytes.size()), SQLITE_STATIC, SQLITE_UTF8);
    } else if (bytes.isEmpty()) {
        // Empty data stays empty data, not NULL.
        rc = sqlite3_bind_zeroblob(m_statement, index, 0);
    } else {
        rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                 sqlite3_uint64(bytes.size()), SQLITE_STATIC);
    }
    // Bound without a copy: the bytes must stay until the bindings are cleared.
    if (rc == SQLITE_OK && !bytes.isEmpty())
        m_held.append(bytes);
    return rc == SQLITE_OK;
}

bool SQLiteStatement::bindLastingText(int index, const char *utf8, qsizetype size)
{
    return sqlite3_bind_text64(m_statement, index, size == 0 ? "" : utf8, sqlite3_uint64(size),
                               SQLITE_STATIC, SQLITE_UTF8)
        == SQLITE_OK;
}

bool SQLiteStatement::bindLastingBlob(int index, const QByteArray &bytes)
{
    // Empty data stays empty data, not NULL.
    if (bytes.isEmpty())
        return sqlite3_bind_zeroblob(m_statement, index, 0) == SQLITE_OK;
    return sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                               SQLITE_STATIC)
        == SQLITE_OK;
}

bool SQLiteStatement::bind(const QVariantList &values)
{
    // A translated condition may drop a value it found it does not need ("name < 5" is
    // constant false); numbered parameters past the last one used are not in the statement.
    const qsizetype used
        = std::min<qsizetype>(values.size(), sqlite3_bind_parameter_count(m_statement));
    for (qsizetype i = 0; i < used; ++i) {
        if (!bindValue(int(i + 1), values[i]))
            return false;
    }
    return true;
}

int SQLiteStatement::step()
{
    return sqlite3_step(m_statement);
}

qint64 SQLiteStatement::columnInt64(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

QVariant SQLiteStatement::column(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    case SQLITE_TEXT:
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index)),
            sqlite3_column_bytes(m_statement, index));
    case SQLITE_BLOB: {
        const int size = sqlite3_column_bytes(m_statement, index);
        const void *data = sqlite3_column_blob(m_statement, index);
        return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray("");
    }
    default:
        return QVariant();
    }
}

QVariant valueFromStorage(const AttributeDescription &attribute, const QVariant &stored)
{
    return valueFromStorage(attribute, QVariant(stored));
}

QVariant valueFromStorage(const AttributeDescription &attribute, QVariant &&stored)
{
    if (isNil(stored))
        return QVariant();
    switch (attribute.attributeType()) {
    case AttributeType::Date:
        if (stored.typeId() == QMetaType::LongLong)
            return QDateTime::fromMSecsSinceEpoch(stored.toLongLong(), Qt::UTC);
        break;
    case AttributeType::Boolean:
        if (stored.typeId() == QMetaType::LongLong)
            return QVariant(stored.toLongLong() != 0);
        break;
    case AttributeType::Double:
    case AttributeType::Float:
        if (stored.typeId() == QMetaType::LongLong)
            return QVariant(stored.toDouble());
        break;
    default:
        break;
    }
    return std::move(stored);
}

namespace {

QVariant sqliteValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    case SQLITE_BLOB: {
        const int size = sqlite3_value_bytes(value);
        const void *data = sqlite3_value_blob(value);
        return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray("");
    }
    default:
        return QVariant();
    }
}

// \a text folded as ValueComparison::equal folds the strings it compares under \a options.
QString foldedText(const QString &text, StringOptions options)
{
    StringCompareOptions compare = 0;
    if (options & CaseInsensitive)
        compare |= CaseInsensitiveSearch;
    if (options & DiacriticInsensitive)
        compare |= DiacriticInsensitiveSearch;
    return foldString(text, compare);
}

// The folded form of the text argument \a index of \a context; a constant argument (the asked
// value of a query) is folded once per statement, not once per row.
QString foldedTextArgument(sqlite3_context *context, sqlite3_value **argv, int index,
                           StringOptions options)
{
    if (const auto *cached = static_cast<const QString *>(sqlite3_get_auxdata(context, index)))
        return *cached;
    sqlite3_value *value = argv[index];
    QString folded
        = foldedText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                       sqlite3_value_bytes(value)),
                     options);
    sqlite3_set_auxdata(context, index, new QString(folded),
                        [](void *text) { delete static_cast<QString *>(text); });
    return folded;
}

// Whether the UTF-8 \a text folds to \a folded: ASCII text, the common case of names, is compared
// byte by byte (folding only lowers its case), the rest folded first.
bool foldsTo(sqlite3_value *value, const QString &folded, StringOptions options)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    const bool ascii = std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; });
    if (!ascii)
        return foldedText(QString::fromUtf8(text, size), options) == folded;
    if (folded.size() != size)
        return false;
    const bool lower = options & CaseInsensitive;
    for (int i = 0; i < size; ++i) {
        char c = text[i];
        if (lower && c >= 'A' && c <= 'Z')
            c = char(c + 0x20);
        if (folded.at(i).unicode() != char16_t(uchar(c)))
            return false;
    }
    return true;
}

// tv_eq(a, b, options): ValueComparison::equal.
void sqlEqual(sqlite3_context *context, int, sqlite3_value **argv)
{
    const StringOptions options = StringOptions(sqlite3_value_int(argv[2]));
    if (options != NoStringOptions && sqlite3_value_type(argv[0]) == SQLITE_TEXT
        && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        // The asked value is the constant side, whichever it is.
        const bool firstCached = sqlite3_get_auxdata(context, 0) != nullptr;
        const int asked = firstCached ? 0 : 1;
        sqlite3_result_int(
            context,
            foldsTo(argv[1 - asked], foldedTextArgument(context, argv, asked, options), options));
        return;
    }
    sqlite3_result_int(context, equal(sqliteValue(argv[0]), sqliteValue(argv[1]), options));
}

// tv_cmp(a, b, options): ValueComparison::compare, NULL when not comparable.
void sqlCompare(sqlite3_context *context, int, sqlite3_value **argv)
{
    const std::optional<int> c = compare(sqliteValue(argv[0]), sqliteValue(argv[1]),
                                         StringOptions(sqlite3_value_int(argv[2])));
    if (c)
        sqlite3_result_int(context, *c);
    else
        sqlite3_result_null(context);
}

// tv_strop(code, subject, pattern, options): ValueComparison::stringOperator.
void sqlStringOperator(sqlite3_context *context, int, sqlite3_value **argv)
{
    StringOperator op = StringOperator::Contains;
    switch (sqlite3_value_int(argv[0])) {
    case StoreQueryTranslator::BeginsWithCode:
        op = StringOperator::BeginsWith;
        break;
    case StoreQueryTranslator::EndsWithCode:
        op = StringOperator::EndsWith;
        break;
    case StoreQueryTranslator::ContainsCode:
        op = StringOperator::Contains;
        break;
    case StoreQueryTranslator::LikeCode:
        op = StringOperator::Like;
        break;
    case StoreQueryTranslator::MatchesCode:
        op = StringOperator::Matches;
        break;
    default:
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context,
                       stringOperator(op, sqliteValue(argv[1]), sqliteValue(argv[2]),
                                      StringOptions(sqlite3_value_int(argv[3]))));
}

// tv_unhex(text): the bytes that hexadecimal text spells, NULL for anything else (lists of
// binary values travel as JSON arrays of such text).
void sqlUnhex(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArrayView text(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                              sqlite3_value_bytes(argv[0]));
    // QByteArray::fromHex() skips what is not a digit, so "0g0a" would read as two bytes.
    const bool hex
        = text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
              return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
          });
    if (!hex) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray decoded = QByteArray::fromHex(text.toByteArray());
    sqlite3_result_blob64(context, decoded.constData(), sqlite3_uint64(decoded.size()),
                          SQLITE_TRANSIENT);
}

template<SortComparison comparison>
int sqlCollation(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QString x = QString::fromUtf8(static_cast<const char *>(a), lengthA);
    const QString y = QString::fromUtf8(static_cast<const char *>(b), lengthB);
    return sortCompare(x, y, comparison);
}

bool registerFunctions(sqlite3 *db)
{
    using ScalarFunction = void (*)(sqlite3_context *, int, sqlite3_value **);
    using Collation = int (*)(void *, int, const void *, int, const void *);
    struct FunctionEntry
    {
        const char *name;
        int argumentCount;
        ScalarFunction function;
    };
    struct CollationEntry
    {
        const char *name;
        Collation compare;
    };
    static const FunctionEntry functions[] = {
        { "tv_eq", 3, sqlEqual },
        { "tv_cmp", 3, sqlCompare },
        { "tv_strop", 4, sqlStringOperator },
        { "tv_unhex", 1, sqlUnhex },
    };
    static const CollationEntry collations[] = {
        { "tv_plain", sqlCollation<SortComparison::Plain> },
        { "tv_ci", sqlCollation<SortComparison::CaseInsensitive> },
        { "tv_localized", sqlCollation<SortComparison::Localized> },
        { "tv_localized_standard", sqlCollation<SortComparison::LocalizedStandard> },
        { "tv_numeric", sqlCollation<SortComparison::Numeric> },
        { "tv_numeric_insensitive", sqlCollation<SortComparison::NumericCaseDiacriticInsensitive> },
    };
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const FunctionEntry &entry : functions) {
        if (sqlite3_create_function_v2(db, entry.name, entry.argumentCount, flags, nullptr,
                                       entry.function, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
    }
    for (const CollationEntry &entry : collations) {
        if (sqlite3_create_collation_v2(db, entry.name, SQLITE_UTF8, nullptr, entry.compare,
                                        nullptr)
            != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection helpers

namespace {

// One change counter per store file among the stores open in this process.
std::shared_ptr<std::atomic<quint64>> sharedChangeCounter(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<std::atomic<quint64>>> counters;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
    QMutexLocker locker(&mutex);
    std::shared_ptr<std::atomic<quint64>> counter = counters.value(key).lock();
    if (!counter) {
        // Stale entries of closed stores go when the table grows.
        counters.removeIf([](const auto &entry) { return entry.value().expired(); });
        counter = std::make_shared<std::atomic<quint64>>(0);
        counters.insert(key, counter);
    }
    return counter;
}

} // namespace

SQLiteStorePrivate::~SQLiteStorePrivate()
{
    noteChange();
    for (const QList<sqlite3_stmt *> &prepared : std::as_const(statements)) {
        for (sqlite3_stmt *statement : prepared)
            sqlite3_finalize(statement);
    }
    if (db)
        sqlite3_close_v2(db);
}

sqlite3_stmt *SQLiteStorePrivate::prepare(const QString &sql, Error *error)
{
    QList<sqlite3_stmt *> &prepared = statements[sql];
    // One whose rows are still being read (by a caller further up) must not be reset under it.
    for (sqlite3_stmt *statement : std::as_const(prepared)) {
        if (!sqlite3_stmt_busy(statement))
            return statement;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteError(rc, QStringLiteral("Preparing a statement failed")));
        TAVREL_LOG(lcPlatformObjectStore, Warning)
            << "cannot prepare" << sql << sqliteMessage(db, rc);
        return nullptr;
    }
    prepared.append(statement);
    return statement;
}

bool SQLiteStorePrivate::execute(const QString &sql, const QVariantList &parameters, Error *error)
{
    SQLiteStatement statement(prepare(sql, error));
    if (!statement)
        return false;
    if (!statement.bind(parameters))
        return setError(error, sqliteError(sqlite3_errcode(db), QStringLiteral("Binding failed")));
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE)
        return setError(error, sqliteError(rc, QStringLiteral("A statement failed")));
    return true;
}

std::optional<QVariantList>
SQLiteStorePrivate::queryColumn(const QString &sql, const QVariantList &parameters, Error *error)
{
    SQLiteStatement statement(prepare(sql, error));
    if (!statement)
        return std::nullopt;
    if (!statement.bind(parameters)) {
        setError(error, sqliteError(sqlite3_errcode(db), QStringLiteral("Binding failed")));
        return std::nullopt;
    }
    QVariantList values;
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        values += statement.column(0);
    if (rc != SQLITE_DONE) {
        setError(error, sqliteError(rc, QStringLiteral("A query failed")));
        return std::nullopt;
    }
    return values;
}

bool SQLiteStorePrivate::begin(Error *error)
{
    const QString sql = transactionDepth == 0
        ? QStringLiteral("BEGIN IMMEDIATE")
        : QStringLiteral("SAVEPOINT tv_%1").arg(transactionDepth);
    if (!execute(sql, {}, error))
        return false;
    ++transactionDepth;
    return true;
}

bool SQLiteStorePrivate::commit(Error *error, bool namesNoFiles)
{
    // Files written with a deferred sync for a folder holding this store may be named by what
    // this commit stores: they become durable first, or nothing is committed.
    if (transactionDepth == 1 && !namesNoFiles && !FileSystem::syncDeferredWrites(path, error)) {
        rollback();
        return false;
    }
    --transactionDepth;
    const QString sql = transactionDepth == 0
        ? QStringLiteral("COMMIT")
        : QStringLiteral("RELEASE tv_%1").arg(transactionDepth);
    if (execute(sql, {}, error))
        return true;
    ++transactionDepth;
    rollback();
    return false;
}

void SQLiteStorePrivate::rollback()
{
    --transactionDepth;
    if (transactionDepth == 0) {
        if (!sqlite3_get_autocommit(db))
            execute(QStringLiteral("ROLLBACK"), {}, nullptr);
    } else {
        execute(QStringLiteral("ROLLBACK TO tv_%1").arg(transactionDepth), {}, nullptr);
        execute(QStringLiteral("RELEASE tv_%1").arg(transactionDepth), {}, nullptr);
    }
}

namespace {

const QString MetadataTable = QStringLiteral("tavrel_metadata");
const QString KeysTable = QStringLiteral("tavrel_keys");
const QString UserInfoKey = QStringLiteral("UserInfo");

bool tableExists(SQLiteStorePrivate *d, const QString &name, Error *error, bool *exists)
{
    const std::optional<QVariantList> rows = d->queryColumn(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"),
        { name }, error);
    if (!rows)
        return false;
    *exists = !rows->isEmpty() && rows->first().toLongLong() > 0;
    return true;
}

} // namespace

bool SQLiteStorePrivate::readMetadata(Error *error)
{
    bool exists = false;
    if (!tableExists(this, MetadataTable, error, &exists))
        return false;
    if (!exists)
        return setError(error,
                        fileError(FileReadCorruptFileError, path,
                                  QStringLiteral("The file has no store metadata.")));
    SQLiteStatement statement(
        prepare(QStringLiteral("SELECT \"key\", \"value\" FROM \"tavrel_metadata\""), error));
    if (!statement)
        return false;
    QVariantMap stored;
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        stored.insert(statement.column(0).toString(), statement.column(1));
    if (rc != SQLITE_DONE)
        return setError(error,
                        sqliteError(rc, QStringLiteral("Reading the store metadata failed")));

    const auto corrupt = [&](const QString &reason) {
        return setError(error, fileError(FileReadCorruptFileError, path, reason));
    };
    if (stored.value(StoreTypeKey).toString() != SQLiteStoreType)
        return corrupt(QStringLiteral("The store type is missing or unknown."));
    const QUuid uuid = QUuid::fromString(stored.value(StoreUUIDKey).toString());
    if (uuid.isNull())
        return corrupt(QStringLiteral("The store UUID is missing."));
    QJsonParseError jsonError;
    const QJsonDocument identifiers = QJsonDocument::fromJson(
        stored.value(StoreModelVersionIdentifiersKey).toString().toUtf8(), &jsonError);
    if (jsonError.error != QJsonParseError::NoError || !identifiers.isArray())
        return corrupt(QStringLiteral("The model version identifiers are unreadable."));
    QVariantMap result;
    const QString userInfoText = stored.value(UserInfoKey).toString();
    if (!userInfoText.isEmpty()) {
        const QJsonDocument userInfo = QJsonDocument::fromJson(userInfoText.toUtf8(), &jsonError);
        if (jsonError.error != QJsonParseError::NoError || !userInfo.isObject())
            return corrupt(QStringLiteral("The store metadata is unreadable."));
        result = userInfo.object().toVariantMap();
    }
    QStringList identifierList;
    for (const QJsonValue &value : identifiers.array())
        identifierList += value.toString();
    result.insert(StoreTypeKey, SQLiteStoreType);
    result.insert(StoreUUIDKey, uuid.toString(QUuid::WithoutBraces));
    result.insert(StoreModelNameKey, stored.value(StoreModelNameKey).toString());
    result.insert(StoreModelVersionIdentifiersKey, identifierList);
    result.insert(StoreModelVersionHashKey, stored.value(StoreModelVersionHashKey).toByteArray());
    storeUUID = uuid;
    metadata = result;
    return true;
}

bool SQLiteStorePrivate::writeMetadata(const QVariantMap &stored, Error *error)
{
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!execute(
                QStringLiteral("INSERT OR REPLACE INTO \"tavrel_metadata\" (\"key\", \"value\") "
                               "VALUES (?1, ?2)"),
                { it.key(), it.value() }, error))
            return false;
    }
    return true;
}

namespace {

QVariantMap storedMetadataFor(const ObjectModel &model, const QUuid &uuid)
{
    QStringList identifiers(model.versionIdentifiers().cbegin(), model.versionIdentifiers().cend());
    identifiers.sort();
    return { { StoreTypeKey, SQLiteStoreType },
             { StoreUUIDKey, uuid.toString(QUuid::WithoutBraces) },
             { StoreModelNameKey, model.name() },
             { StoreModelVersionIdentifiersKey,
               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(identifiers))
                                     .toJson(QJsonDocument::Compact)) },
             { StoreModelVersionHashKey, model.versionHash() } };
}

bool fsyncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool applyPragmas(sqlite3 *db, bool readOnly, int busyTimeout)
{
    sqlite3_busy_timeout(db, busyTimeout);
    // A page cache of 32 MiB (the default is 2 MiB): a large save then stays in memory until
    // its commit instead of spilling pages into the journal half-way.
    if (sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (readOnly)
        return true;
    // journal_mode answers with the mode now in force; anything else than "delete" (a
    // store in WAL mode that another connection holds) is refused.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool stepped = sqlite3_step(statement) == SQLITE_ROW;
    const QByteArray mode = stepped
        ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
        : QByteArray();
    sqlite3_finalize(statement);
    if (mode.toLower() != "delete")
        return false;
    return sqlite3_exec(db,
                        "PRAGMA synchronous=EXTRA; PRAGMA fullfsync=1; "
                        "PRAGMA checkpoint_fullfsync=1",
                        nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

// Writes the tables of a new store on \a db, inside one transaction.
bool writeNewStore(SQLiteStorePrivate *d, Error *error)
{
    Transaction transaction(d);
    if (!transaction.begin(error))
        return false;
    if (!d->execute(QStringLiteral(
                        "CREATE TABLE \"tavrel_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\")"),
                    {}, error)
        || !d->execute(QStringLiteral("CREATE TABLE \"tavrel_keys\" (\"tree\" TEXT PRIMARY KEY, "
                                      "\"next\" INTEGER NOT NULL)"),
                       {}, error))
        return false;
    for (const StoreSchema::Table &table : d->schema->tables()) {
        for (const QString &statement : table.createStatements) {
            if (!d->execute(statement, {}, error))
                return false;
        }
    }
    for (const EntityDescription *entity : d->model.entities()) {
        if (!entity->superentity()
            && !d->execute(
                QStringLiteral("INSERT INTO \"tavrel_keys\" (\"tree\", \"next\") VALUES (?1, 1)"),
                { entity->name() }, error))
            return false;
    }
    if (!d->writeMetadata(storedMetadataFor(d->model, d->storeUUID), error))
        return false;
    return transaction.commit(error);
}

// Hidden files that live beside a store for a while, each perhaps with its own journal:
// ".<name>.new-<uuid>", a new store being built, ".<name>.probe-<uuid>", a copy that a hot
// journal is played back on first, and ".<name>.copy-<uuid>", a copy of a live store on its way
// to that name (SQLiteStore::copyToPath). A process that is killed leaves them behind; the next
// read-write opening, or the next copy to that name, removes them (sweepSideFiles).
QString sideFilePath(const QString &path, const QString &kind)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + kind + u'-'
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A side file made for this process and held with an exclusive flock() until it goes, so that
// the sweep of another opening never removes a file still in use (the lock ends with the
// process, however it ends).
class SideFile
{
public:
    SideFile(const QString &path)
        : m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                      0644);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    SideFile(const SideFile &) = delete;
    SideFile &operator=(const SideFile &) = delete;
    ~SideFile()
    {
        remove();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isValid() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }
    // Removes the file and its journal (the lock is kept until destruction).
    void remove()
    {
        if (m_fd < 0)
            return;
        ::unlink(QFile::encodeName(m_path + QStringLiteral("-journal")).constData());
        ::unlink(QFile::encodeName(m_path).constData());
    }

private:
    QString m_path;
    int m_fd = -1;
};

// Removes the side files of the store at \a path that no live process holds.
void sweepSideFiles(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    static const QString uuid = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                               "[0-9a-f]{12}");
    const QRegularExpression pattern(
        QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName())
        + QStringLiteral("\\.(new|probe|copy)-") + uuid + QStringLiteral("(-journal)?$"));
    const QStringList names = folder.entryList({ u'.' + info.fileName() + QStringLiteral(".*") },
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        if (match.capturedLength(2) > 0) {
            // A journal goes with its file; one whose file is gone is removed here.
            const QString main = name.chopped(int(qstrlen("-journal")));
            if (!folder.exists(main))
                ::unlink(file.constData());
            continue;
        }
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            TAVREL_LOG(lcPlatformObjectStore, Info).noquote()
                << "Removing" << folder.filePath(name) << "left by an opening that did not end";
            ::unlink(QByteArray(file + "-journal").constData());
            ::unlink(file.constData());
        }
        ::close(fd);
    }
}

// Builds a new store in a temporary file beside \a path and links it into place, so that no
// crash leaves a half-made store at \a path. An existing file at \a path is left alone;
// \a linkedHere tells whether this call put the new store there.
bool createStoreFile(const QString &path, const ObjectModel &model, int busyTimeout,
                     bool *linkedHere, Error *error)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return setError(
            error,
            fileError(FileNoSuchFileError, path, QStringLiteral("The folder does not exist.")));
    SideFile side(sideFilePath(path, QStringLiteral("new")));
    if (!side.isValid())
        return setError(error, Error::posix(errno, path));
    const QString &temporary = side.path();
    {
        SQLiteStorePrivate d;
        d.path = temporary;
        d.model = model;
        d.schema = std::make_unique<StoreSchema>(model);
        d.storeUUID = QUuid::createUuid();
        const int rc = sqlite3_open_v2(
            QFile::encodeName(temporary).constData(), &d.db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK || !applyPragmas(d.db, false, busyTimeout)
            || !writeNewStore(&d, error)) {
            if (error && error->isNull())
                *error = fileError(FileWriteUnknownError, path, sqliteMessage(d.db, rc));
            return false;
        }
    }
    const QByteArray from = QFile::encodeName(temporary), to = QFile::encodeName(path);
    const bool synced = fsyncPath(temporary, false);
    const int linked = synced ? ::link(from.constData(), to.constData()) : -1;
    const int linkErrno = errno;
    side.remove();
    if (linked != 0 && !(synced && linkErrno == EEXIST))
        return setError(error, Error::posix(synced ? linkErrno : EIO, path));
    fsyncPath(folder, true);
    *linkedHere = linked == 0;
    return true;
}

// The store file that \a db has open. Its bytes are read through SQLite's own descriptor:
// opening and closing another one on the file would drop the POSIX locks that other connections
// of this process hold on it.
sqlite3_file *mainFile(sqlite3 *db, sqlite3_int64 *size, QString *reason)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods) {
        *reason = QStringLiteral("The store file is not open.");
        return nullptr;
    }
    const int rc = file->pMethods->xFileSize(file, size);
    if (rc != SQLITE_OK) {
        *reason = QString::fromUtf8(sqlite3_errstr(rc));
        return nullptr;
    }
    return file;
}

// The first \a size bytes of the store file that \a db has open, fewer when the file is shorter.
QByteArray readStoreHeader(sqlite3 *db, int size, QString *reason)
{
    sqlite3_int64 fileSize = 0;
    sqlite3_file *file = mainFile(db, &fileSize, reason);
    if (!file)
        return QByteArray();
    QByteArray header(int(std::clamp<sqlite3_int64>(fileSize, 0, size)), '\0');
    const int rc = header.isEmpty()
        ? SQLITE_OK
        : file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    if (rc != SQLITE_OK) {
        *reason = QString::fromUtf8(sqlite3_errstr(rc));
        return QByteArray();
    }
    return header;
}

// Opens an existing store file and checks that SQLite can read it whole (unless \a checkWhole
// is false: then only its header).
sqlite3 *openConnection(const QString &path, bool readOnly, int busyTimeout, Error *error,
                        bool checkWhole = true)
{
    if (!QFileInfo::exists(path)) {
        setError(error,
                 fileError(FileReadNoSuchFileError, path, QStringLiteral("The file is missing.")));
        return nullptr;
    }
    // SQLite opens the file here but reads nothing of it before the first statement, so the
    // header is checked before any write-ahead log or journal could be touched.
    sqlite3 *db = nullptr;
    const int flags
        = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int systemError = db ? sqlite3_system_errno(db) : 0;
        setError(error,
                 fileError(FileReadNoPermissionError, path,
                           systemError ? QString::fromLocal8Bit(strerror(systemError))
                                       : sqliteMessage(db, rc)));
        sqlite3_close_v2(db);
        return nullptr;
    }
    QString reason;
    const QByteArray header = readStoreHeader(db, 100, &reason);
    if (!reason.isEmpty()) {
        setError(error, fileError(FileReadUnknownError, path, reason));
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        setError(error,
                 fileError(FileReadCorruptFileError, path,
                           header.isEmpty() ? QStringLiteral("The file is empty.")
                                            : QStringLiteral("The file is not a store.")));
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Write-ahead logging would make even a reader create files; these stores never use it.
    if (readOnly && (header[18] == 2 || header[19] == 2)) {
        setError(error,
                 fileError(FileReadCorruptFileError, path,
                           QStringLiteral("The store uses write-ahead logging.")));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    if (!applyPragmas(db, readOnly, busyTimeout))
        rc = sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
    QByteArray check = checkWhole ? QByteArray() : QByteArrayLiteral("ok");
    if (rc == SQLITE_OK && checkWhole) {
        sqlite3_stmt *statement = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                check
                    = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            sqlite3_finalize(statement);
            rc = SQLITE_OK;
        } else {
            rc = sqlite3_extended_errcode(db);
            sqlite3_finalize(statement);
        }
    }
    if (rc == SQLITE_OK && check == "ok")
        return db;

    const QString message = sqliteMessage(db, rc);
    const QFileInfo journal(path + QStringLiteral("-journal"));
    Error failure;
    if (rc == SQLITE_READONLY_ROLLBACK || (readOnly && rc != SQLITE_OK && journal.size() > 0)) {
        failure
            = fileError(FileReadUnknownError, path,
                        QStringLiteral("The store has a hot journal; open it read-write to roll "
                                       "the unfinished transaction back."));
    } else if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
        failure = fileError(FileReadCorruptFileError, path,
                            rc == SQLITE_OK ? QString::fromUtf8(check) : message);
    } else {
        failure = fileError(FileReadUnknownError, path, message);
    }
    setError(error, failure.withUnderlyingError(Error::make(SQLiteErrorDomain, rc, message)));
    sqlite3_close_v2(db);
    return nullptr;
}

// True when the tables hold exactly the columns the schema expects.
bool schemaMatches(SQLiteStorePrivate *d, QString *fault, Error *error)
{
    for (const StoreSchema::Table &table : d->schema->tables()) {
        const std::optional<QVariantList> columns = d->queryColumn(
            QStringLiteral("SELECT name FROM pragma_table_info(?1)"), { table.name }, error);
        if (!columns)
            return false;
        QStringList names;
        for (const QVariant &column : *columns)
            names += column.toString();
        if (QSet<QString>(names.cbegin(), names.cend())
            != QSet<QString>(table.columns.cbegin(), table.columns.cend())) {
            *fault = QStringLiteral("The table “%1” does not match the model.").arg(table.name);
            return true;
        }
    }
    return true;
}

// Whether \a path has a hot journal: one that the next read-write opening plays back, left by a
// transaction that no live connection holds. Asked through a reader, which writes nothing.
bool hasHotJournal(const QString &path, int busyTimeout)
{
    if (QFileInfo(path + QStringLiteral("-journal")).size() <= 0)
        return false;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeout);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return rc == SQLITE_READONLY_ROLLBACK;
}

bool copyFileContents(const QString &from, const QString &to, QString *reason)
{
    QFile source(from), target(to);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *reason = target.errorString();
        return false;
    }
    QByteArray buffer;
    while (!(buffer = source.read(1 << 20)).isEmpty()) {
        if (target.write(buffer) != buffer.size()) {
            *reason = target.errorString();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        *reason = source.errorString();
        return false;
    }
    return true;
}

// Copies the store file at \a from to \a to, read through an SQLite connection of its own (see
// mainFile()).
bool copyStoreFileContents(const QString &from, const QString &to, QString *reason)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    const auto closeSource = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK) {
        *reason = sqliteMessage(db, rc);
        return false;
    }
    sqlite3_int64 size = 0;
    sqlite3_file *file = mainFile(db, &size, reason);
    if (!file)
        return false;
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *reason = target.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, '\0');
    for (sqlite3_int64 offset = 0; offset < size;) {
        const int chunk = int(std::min<sqlite3_int64>(buffer.size(), size - offset));
        const int read = file->pMethods->xRead(file, buffer.data(), chunk, offset);
        if (read != SQLITE_OK) {
            *reason = QString::fromUtf8(sqlite3_errstr(read));
            return false;
        }
        if (target.write(buffer.constData(), chunk) != chunk) {
            *reason = target.errorString();
            return false;
        }
        offset += chunk;
    }
    return true;
}

// The store UUID that the file at \a path holds as it is, read without a journal beside it; null
// when it cannot be read (the transaction that left a journal may have left the pages it wrote
// unreadable).
QUuid storeUUIDAsWritten(const QString &path)
{
    SQLiteStorePrivate d;
    d.path = path;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &d.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr)
            != SQLITE_OK
        || !d.readMetadata(nullptr))
        return QUuid();
    return d.storeUUID;
}

// Plays the hot journal of \a path back on a copy first and checks the result as an opening
// does, and that it is still the same store (a journal that holds every page of another store
// gives that store whole). A journal that does not belong to the store as it is (one that a sync or
// backup tool left beside a store it put back, one from another store, damaged or cut short) would
// make the store unreadable; then the opening fails and leaves the store and its journal as they
// are.
bool probeHotJournal(const QString &path, const SQLiteStore::ModelForMetadata &modelFor,
                     int busyTimeout, Error *error)
{
    const auto notTried = [&](const QString &reason) {
        return setError(error,
                        fileError(FileReadUnknownError, path,
                                  QStringLiteral("The store has a hot journal, which could not be "
                                                 "tried on a copy first: %1")
                                      .arg(reason)));
    };
    SideFile probe(sideFilePath(path, QStringLiteral("probe")));
    if (!probe.isValid())
        return notTried(QString::fromLocal8Bit(strerror(errno)));
    QString reason;
    if (!copyStoreFileContents(path, probe.path(), &reason))
        return notTried(reason);
    const QUuid written = storeUUIDAsWritten(probe.path());
    if (!copyFileContents(path + QStringLiteral("-journal"),
                          probe.path() + QStringLiteral("-journal"), &reason))
        return notTried(reason);
    Error fault;
    {
        SQLiteStorePrivate d;
        d.path = probe.path();
        d.db = openConnection(d.path, false, busyTimeout, &fault);
        if (d.db && d.readMetadata(&fault)) {
            const ObjectModel model = modelFor(d.metadata);
            QString mismatch;
            if (!written.isNull() && d.storeUUID != written) {
                mismatch = QStringLiteral("it is another store");
            } else if (model.isNull()
                       || d.metadata.value(StoreModelVersionHashKey).toByteArray()
                           != model.versionHash()) {
                return true;
            } else {
                d.model = model;
                d.schema = std::make_unique<StoreSchema>(model);
                if (schemaMatches(&d, &mismatch, &fault) && mismatch.isEmpty())
                    return true;
            }
            if (!mismatch.isEmpty())
                fault = fileError(FileReadCorruptFileError, path, mismatch);
        }
    }
    QString why = fault.userInfoValue(LocalizedFailureReasonErrorKey).toString();
    if (why.isEmpty())
        why = fault.localizedDescription();
    return setError(
        error,
        fileError(fault.code() == FileReadUnknownError ? qint64(FileReadUnknownError)
                                                       : qint64(FileReadCorruptFileError),
                  path,
                  QStringLiteral("The store's journal does not fit the store: played back on a "
                                 "copy, it gives a store that cannot be used (%1). The store and "
                                 "its journal are left as they are.")
                      .arg(why))
            .withUnderlyingError(fault));
}

// The smallest key the counter of \a root may hand out: above every stored row.
std::optional<qint64> firstFreeKey(SQLiteStorePrivate *d, const EntityDescription *root,
                                   Error *error)
{
    const std::optional<QVariantList> highest
        = d->queryColumn(QStringLiteral("SELECT max(\"pk\") FROM %1")
                             .arg(StoreSchema::quoted(StoreSchema::tableName(root))),
                         {}, error);
    if (!highest)
        return std::nullopt;
    return std::max<qint64>(1, highest->value(0).toLongLong() + 1);
}

// Raises each key counter that is missing or behind its table's rows (a store restored or
// edited by hand), so that no key of a stored row is handed out again. Writes only when a
// counter is wrong.
bool repairKeyCounters(SQLiteStorePrivate *d, Error *error)
{
    struct Repair
    {
        QString tree;
        qint64 next;
    };
    QList<Repair> repairs;
    for (const EntityDescription *entity : d->model.entities()) {
        if (entity->superentity())
            continue;
        const std::optional<QVariantList> next = d->queryColumn(
            QStringLiteral("SELECT \"next\" FROM \"tavrel_keys\" WHERE \"tree\" = ?1"),
            { entity->name() }, error);
        const std::optional<qint64> free = next ? firstFreeKey(d, entity, error) : std::nullopt;
        if (!free)
            return false;
        const bool missing = next->size() != 1;
        const qint64 stored = missing ? 0 : next->first().toLongLong();
        if (missing || next->first().typeId() != QMetaType::LongLong || stored < *free) {
            TAVREL_LOG(lcPlatformObjectStore, Warning).noquote()
                << "The key counter of" << entity->name() << "in" << d->path
                << (missing ? QStringLiteral("is missing")
                            : QStringLiteral("was %1").arg(next->first().toString()))
                << "- it now starts at" << *free << "above the stored rows";
            repairs += Repair { entity->name(), *free };
        }
    }
    if (repairs.isEmpty())
        return true;
    Transaction transaction(d);
    if (!transaction.begin(error))
        return false;
    for (const Repair &repair : std::as_const(repairs)) {
        // max(): another connection may have allocated keys since the counter was read.
        if (!d->execute(QStringLiteral("INSERT INTO \"tavrel_keys\" (\"tree\", \"next\") "
                                       "VALUES (?1, ?2) ON CONFLICT (\"tree\") DO UPDATE SET "
                                       "\"next\" = max(\"next\", excluded.\"next\")"),
                        { repair.tree, repair.next }, error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace

QByteArray storeFileHeader(sqlite3 *db, int size, QString *reason)
{
    return readStoreHeader(db, size, reason);
}

// ---------------------------------------------------------------------------------------------
// Open and metadata

SQLiteStore::SQLiteStore(std::unique_ptr<SQLiteStorePrivate> d)
    : d(std::move(d))
{ }

SQLiteStore::~SQLiteStore() = default;

std::unique_ptr<SQLiteStore> SQLiteStore::open(const QString &path, const ObjectModel &model,
                                               const SQLiteStoreOptions &options, Error *error)
{
    TAVREL_PARAMETER_ASSERT(!model.isNull());
    return openStore(
        path, model, [&model](const QVariantMap &) { return model; }, options, error);
}

std::unique_ptr<SQLiteStore>
SQLiteStore::openWithModelForMetadata(const QString &path, const ModelForMetadata &modelFor,
                                      const SQLiteStoreOptions &options, Error *error)
{
    TAVREL_PARAMETER_ASSERT(modelFor);
    // A file is needed to read metadata from: nothing is made here.
    SQLiteStoreOptions existing = options;
    existing.createIfMissing = false;
    return openStore(path, ObjectModel(), modelFor, existing, error);
}

std::unique_ptr<SQLiteStore> SQLiteStore::openStore(const QString &path,
                                                    const ObjectModel &newStoreModel,
                                                    const ModelForMetadata &modelFor,
                                                    const SQLiteStoreOptions &options, Error *error)
{
    if (!options.readOnly)
        sweepSideFiles(path);
    bool created = false;
    if (!QFileInfo::exists(path)) {
        if (options.readOnly || !options.createIfMissing) {
            setError(error,
                     fileError(FileReadNoSuchFileError, path,
                               QStringLiteral("The store file is missing.")));
            return nullptr;
        }
        if (!createStoreFile(path, newStoreModel, options.busyTimeout, &created, error))
            return nullptr;
    }
    if (!options.readOnly && hasHotJournal(path, options.busyTimeout)) {
        if (created) {
            // Left by a store that was removed after a crash: it cannot belong to the store just
            // made, and played back it would damage it.
            TAVREL_LOG(lcPlatformObjectStore, Warning).noquote()
                << "Removing the journal beside" << path << "left by an earlier store";
            QFile::remove(path + QStringLiteral("-journal"));
        } else if (!probeHotJournal(path, modelFor, options.busyTimeout, error)) {
            return nullptr;
        }
    }
    auto d = std::make_unique<SQLiteStorePrivate>();
    d->path = path;
    d->options = options;
    d->db = openConnection(path, options.readOnly, options.busyTimeout, error,
                           !options.wholeFileKnownSound
                               && (!options.readOnly || options.checkWholeFile));
    if (!d->db)
        return nullptr;
    if (!registerFunctions(d->db)) {
        setError(error,
                 d->sqliteError(sqlite3_errcode(d->db),
                                QStringLiteral("Registering the comparison functions failed")));
        return nullptr;
    }
    if (!d->readMetadata(error))
        return nullptr;
    const ObjectModel model = modelFor(d->metadata);
    if (model.isNull()) {
        setError(error, incompatibleVersionError(path));
        return nullptr;
    }
    d->model = model;
    d->schema = std::make_unique<StoreSchema>(model);
    // Counted from the start: a migration below changes the file under other open stores.
    d->changeCounter = sharedChangeCounter(path);
    d->noteChange();
    std::unique_ptr<SQLiteStore> store(new SQLiteStore(std::move(d)));
    SQLiteStorePrivate *p = store->d.get();
    const QByteArray storedHash = p->metadata.value(StoreModelVersionHashKey).toByteArray();
    QStringList storedIdentifiers
        = p->metadata.value(StoreModelVersionIdentifiersKey).toStringList();
    storedIdentifiers.sort();
    const auto identifiersOf = [](const ObjectModel &m) {
        QStringList identifiers(m.versionIdentifiers().cbegin(), m.versionIdentifiers().cend());
        identifiers.sort();
        return identifiers;
    };
    // Identifiers count only where the caller asks to migrate between them.
    const bool byIdentifiers = options.migratesOtherIdentifiers && !options.readOnly;
    if (storedHash == model.versionHash()
        && (!byIdentifiers || identifiersOf(model) == storedIdentifiers)) {
        QString fault;
        if (!schemaMatches(p, &fault, error))
            return nullptr;
        if (!fault.isEmpty()) {
            setError(error, fileError(FileReadCorruptFileError, path, fault));
            return nullptr;
        }
        if (!options.readOnly && !repairKeyCounters(p, error))
            return nullptr;
        return store;
    }
    const auto sourceIt
        = std::find_if(options.migrationSourceModels.cbegin(), options.migrationSourceModels.cend(),
                       [&](const ObjectModel &m) {
                           return m.versionHash() == storedHash
                               && (!byIdentifiers || identifiersOf(m) == storedIdentifiers);
                       });
    if (options.readOnly || sourceIt == options.migrationSourceModels.cend()) {
        setError(error, incompatibleVersionError(path));
        return nullptr;
    }
    const bool migrated = migrateStore(p, *store, *sourceIt, error);
    p->noteChange();
    // What the migration called back into belongs to the caller's opening, not to the store
    // that may outlive it.
    p->options.migrationStep = {};
    p->options.migrationProgress = {};
    if (!migrated || !repairKeyCounters(p, error))
        return nullptr;
    return store;
}

std::shared_ptr<const std::atomic<quint64>> SQLiteStore::changeCounter() const
{
    return d->changeCounter;
}

std::optional<QVariantMap> SQLiteStore::metadataForStoreAtPath(const QString &path, Error *error)
{
    SQLiteStorePrivate d;
    d.path = path;
    d.db = openConnection(path, true, 10000, error);
    if (!d.db || !d.readMetadata(error))
        return std::nullopt;
    return d.metadata;
}

QString SQLiteStore::path() const
{
    return d->path;
}
QUuid SQLiteStore::storeUUID() const
{
    return d->storeUUID;
}
const ObjectModel &SQLiteStore::model() const
{
    return d->model;
}
bool SQLiteStore::isReadOnly() const
{
    return d->options.readOnly;
}

QVariantMap SQLiteStore::metadata() const
{
    QMutexLocker locker(&d->mutex);
    return d->metadata;
}

bool SQLiteStore::setMetadata(const QVariantMap &metadata, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (d->options.readOnly)
        return setError(
            error,
            saveError(PersistentStoreSaveError, QStringLiteral("The store is open read-only.")));
    QVariantMap user = metadata;
    for (const QString &reserved : { StoreTypeKey, StoreUUIDKey, StoreModelNameKey,
                                     StoreModelVersionIdentifiersKey, StoreModelVersionHashKey })
        user.remove(reserved);
    const QByteArray json
        = QJsonDocument(QJsonObject::fromVariantMap(user)).toJson(QJsonDocument::Compact);
    Transaction transaction(d.get());
    if (!transaction.begin(error)
        || !d->writeMetadata({ { UserInfoKey, QString::fromUtf8(json) } }, error)
        || !transaction.commit(error))
        return false;
    return d->readMetadata(error);
}

void SQLiteStore::performExclusively(const std::function<void()> &work)
{
    QMutexLocker locker(&d->mutex);
    work();
}

bool SQLiteStore::checkIntegrity(Error *error)
{
    QMutexLocker locker(&d->mutex);
    const std::optional<QVariantList> rows
        = d->queryColumn(QStringLiteral("PRAGMA integrity_check"), {}, error);
    if (!rows)
        return false;
    if (rows->size() == 1 && rows->first().toString() == u"ok")
        return true;
    QStringList problems;
    for (const QVariant &row : *rows)
        problems += row.toString();
    return setError(error, fileError(FileReadCorruptFileError, d->path, problems.join(u'\n')));
}

QList<ObjectID> SQLiteStore::allocateObjectIDs(const QString &entityName, int count, Error *error)
{
    const std::optional<qint64> first = allocateKeys(entityName, count, error);
    if (!first || count == 0)
        return {};
    const EntityDescription *entity = d->model.entityNamed(entityName);
    QList<ObjectID> ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i)
        ids += ObjectID(entity, *first + i, d->storeUUID);
    return ids;
}

std::optional<qint64> SQLiteStore::allocateKeys(const QString &entityName, int count, Error *error)
{
    QMutexLocker locker(&d->mutex);
    const EntityDescription *entity = d->model.entityNamed(entityName);
    if (!entity || entity->isAbstract() || count < 0) {
        setError(error,
                 saveError(
                     ManagedObjectValidationError,
                     QStringLiteral("No objects of the entity “%1” can be made.").arg(entityName)));
        return {};
    }
    if (d->options.readOnly) {
        setError(
            error,
            saveError(PersistentStoreSaveError, QStringLiteral("The store is open read-only.")));
        return std::nullopt;
    }
    if (count == 0)
        return 0;
    const QString tree = entity->rootEntity()->name();
    Transaction transaction(d.get());
    if (!transaction.begin(error))
        return std::nullopt;
    const std::optional<QVariantList> next
        = d->queryColumn(QStringLiteral("SELECT \"next\" FROM \"tavrel_keys\" WHERE \"tree\" = ?1"),
                         { tree }, error);
    if (!next)
        return std::nullopt;
    // Never below the stored rows, also when another program lowered or removed the counter
    // while the store was open.
    const std::optional<qint64> free = firstFreeKey(d.get(), entity->rootEntity(), error);
    if (!free)
        return std::nullopt;
    const qint64 first = std::max(next->isEmpty() ? 0 : next->first().toLongLong(), *free);
    if (!d->execute(QStringLiteral("INSERT OR REPLACE INTO \"tavrel_keys\" (\"tree\", \"next\") "
                                   "VALUES (?2, ?1)"),
                    { first + count, tree }, error)
        // A reservation stores only the counter, which names no file: the files written so
        // far wait for the commit of the records that name them.
        || !transaction.commit(error, true))
        return std::nullopt;
    return first;
}

namespace {

// Fails the named step when a test's fault hook asks for it.
bool stepAllowed(FileSystem::FaultStep step, const QString &path, int *errnoValue)
{
    *errnoValue = FileSystem::injectedFault(step, path);
    return *errnoValue == 0;
}

// Copies the store file that \a db has open, whole, into the empty file open as \a to: read
// through SQLite's own descriptor in large blocks while a read transaction of \a db holds
// SQLite's shared lock. No connection writes the file meanwhile (a commit waits for the lock),
// so the copy is one committed state of the store, as the backup API would copy it page by page.
// \a copied stays false, with nothing written, where the file alone is not that state: \a db is
// inside a transaction of its own, or the store is read with a write-ahead log.
bool copyWholeFileUnderSharedLock(sqlite3 *db, int to, bool *copied, QString *reason)
{
    *copied = false;
    if (!sqlite3_get_autocommit(db))
        return true;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *reason = sqliteMessage(db, sqlite3_errcode(db));
        return false;
    }
    // A read transaction takes nothing back: its end only releases the lock.
    const auto end = qScopeGuard([db] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); });
    // The first read takes the shared lock (waiting for a commit under way, as any read does).
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *reason = sqliteMessage(db, sqlite3_extended_errcode(db));
        return false;
    }
    const QByteArray header = readStoreHeader(db, 100, reason);
    if (!reason->isEmpty())
        return false;
    if (header.size() < 100 || header[18] == 2 || header[19] == 2)
        return true;
    // A write-ahead log beside the file is read with it (SQLite takes one up wherever it finds
    // it, whatever the header says): the committed state is then not the file alone.
    rc = sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &statement, nullptr);
    const bool stepped = rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
    const QByteArray mode = stepped
        ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).toLower()
        : QByteArray();
    sqlite3_finalize(statement);
    if (!stepped) {
        *reason = sqliteMessage(db, sqlite3_extended_errcode(db));
        return false;
    }
    if (mode == "wal")
        return true;
    sqlite3_int64 size = 0;
    sqlite3_file *file = mainFile(db, &size, reason);
    if (!file)
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size;) {
        const int length = int(std::min<sqlite3_int64>(block.size(), size - offset));
        rc = file->pMethods->xRead(file, block.data(), length, offset);
        if (rc != SQLITE_OK) {
            *reason = QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        for (int written = 0; written < length;) {
            const ssize_t n = ::pwrite(to, block.constData() + written, size_t(length - written),
                                       off_t(offset + written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *reason = QString::fromLocal8Bit(strerror(n < 0 ? errno : EIO));
                return false;
            }
            written += int(n);
        }
        offset += length;
    }
    *copied = true;
    return true;
}

// Copies the store of \a d into the empty file \a temporary page by page through the backup
// API, which reads each page under the shared lock of \a d's connection.
bool copyThroughBackup(SQLiteStorePrivate *d, const QString &temporary,
                       const QString &destinationPath, Error *error)
{
    const auto failWrite = [&](const QString &message) {
        return setError(error, fileError(FileWriteUnknownError, destinationPath, message));
    };
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    const auto closeCopy = qScopeGuard([&] { sqlite3_close(copy); });
    if (rc != SQLITE_OK)
        return failWrite(sqliteMessage(copy, rc));
    // The temporary file is thrown away on any failure, so it needs no journal of its own.
    sqlite3_exec(copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup *backup = sqlite3_backup_init(copy, "main", d->db, "main");
    if (!backup)
        return failWrite(sqliteMessage(copy, sqlite3_errcode(copy)));
    // A writer's commit holds the file exclusively for a moment: wait for it as long as the
    // store waits for any other lock.
    QElapsedTimer waited;
    waited.start();
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waited.elapsed() >= d->options.busyTimeout)
                break;
            sqlite3_sleep(5);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        return failWrite(QStringLiteral("The store could not be copied: ")
                         + QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished)));
    rc = sqlite3_close(copy);
    copy = nullptr;
    if (rc != SQLITE_OK)
        return failWrite(QString::fromUtf8(sqlite3_errstr(rc)));
    return true;
}

} // namespace

bool SQLiteStore::copyToPath(const QString &destination, Error *error)
{
    const QFileInfo target(destination);
    const QString folder = target.absolutePath();
    const QString destinationPath = target.absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        return setError(error,
                        fileError(FileNoSuchFileError, destinationPath,
                                  QStringLiteral("The folder of the copy does not exist.")));
    if (destinationPath == QFileInfo(d->path).absoluteFilePath())
        return setError(error,
                        fileError(FileWriteUnknownError, destinationPath,
                                  QStringLiteral("A store cannot be copied onto itself.")));

    // The destination is often a name that no store is ever opened at read-write (a backup's
    // temporary name): the copies an earlier killed copy left for it go here, or never.
    sweepSideFiles(destinationPath);
    SideFile side(sideFilePath(destinationPath, QStringLiteral("copy")));
    if (!side.isValid())
        return setError(error, Error::posix(errno, destinationPath));
    const QString &temporary = side.path();
    const auto failWrite = [&](const QString &message) {
        return setError(error, fileError(FileWriteUnknownError, destinationPath, message));
    };

    int injected = 0;
    if (!stepAllowed(FileSystem::FaultStep::CopyItem, destinationPath, &injected))
        return setError(error, Error::posix(injected, destinationPath));
    {
        // The copy is read through this store's own connection under SQLite's shared lock, so
        // the file is never opened and closed beside it (which would drop the process's POSIX
        // locks on it) and the copy is one committed state of the store: the file whole where
        // it is that state, else page by page through the backup API.
        QMutexLocker locker(&d->mutex);
        bool copiedWhole = false;
        QString reason;
        if (!copyWholeFileUnderSharedLock(d->db, side.descriptor(), &copiedWhole, &reason))
            return failWrite(QStringLiteral("The store could not be copied: ") + reason);
        if (!copiedWhole && !copyThroughBackup(d.get(), temporary, destinationPath, error))
            return false;
    }

    if (!stepAllowed(FileSystem::FaultStep::SyncFile, temporary, &injected)
        || !fsyncPath(temporary, false))
        return setError(error, Error::posix(injected ? injected : errno, destinationPath));
    // Side files of an earlier store at the destination would pair with the new file: a stale
    // journal would be rolled into it as if it were its own.
    for (const char *suffix : { "-journal", "-wal", "-shm" }) {
        const QByteArray sidePath = QFile::encodeName(destinationPath + QLatin1String(suffix));
        if (::unlink(sidePath.constData()) != 0 && errno != ENOENT)
            return setError(error, Error::posix(errno, destinationPath + QLatin1String(suffix)));
    }
    if (!stepAllowed(FileSystem::FaultStep::RenameIntoPlace, destinationPath, &injected)
        || ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(destinationPath).constData())
            != 0)
        return setError(error, Error::posix(injected ? injected : errno, destinationPath));
    if (!stepAllowed(FileSystem::FaultStep::SyncFolder, folder, &injected)
        || !fsyncPath(folder, true))
        return setError(error, Error::posix(injected ? injected : errno, folder));
    return true;
}

} // namespace Platform
