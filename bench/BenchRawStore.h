#pragma once

// The limits the research-scale benchmarks measure beside their figures: plain SQLite on a copy
// of the project's store (the store's own pragmas, one transaction, prepared statements) and
// plain file copies (copy_file_range, fsync).

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_map>
#include <vector>

namespace BenchRawStore {

using namespace Qt::StringLiterals;

inline bool syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A copy of \a source with copy_file_range, synced with its folder.
inline bool copyFileSynced(const QString &source, const QString &destination)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(destination).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    struct stat info
    {
    };
    ::fstat(in, &info);
    off_t left = info.st_size;
    bool copied = true;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n <= 0) {
            copied = false;
            break;
        }
        left -= n;
    }
    copied = copied && ::fsync(out) == 0;
    ::close(out);
    ::close(in);
    return copied && syncPath(QFileInfo(destination).absolutePath(), true);
}

// A connection with the store's own pragmas.
inline sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db,
                 "PRAGMA cache_size=-32768; PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA",
                 nullptr, nullptr, nullptr);
    return db;
}

// A connection with the store's own pragmas to \a copy, a fresh copy of the store at \a path;
// null when the copy or the connection failed.
inline sqlite3 *openRawCopy(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    return QFile::copy(path, copy) ? openRaw(copy) : nullptr;
}

// The store of the one project below \a folder (a library's data), its working copies left
// out; empty when there is none.
inline QString projectStoreBelow(const QString &folder)
{
    QDirIterator it(folder, { u"Project.sqlite"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(u" Working Copy"_s))
            return path;
    }
    return {};
}

inline bool rawQuickCheck(const QString &path)
{
    sqlite3 *db = openRaw(path);
    if (!db)
        return false;
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW
        && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

// The columns of \a table, its integer primary key first.
struct RawTable
{
    QString name;
    QString key;
    QStringList others;
};

inline RawTable rawTable(sqlite3 *db, const QString &entityName)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    RawTable table;
    table.name = u"T_"_s + model.entityNamed(entityName)->rootEntity()->name();
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + table.name.toUtf8() + "\")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString column
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        if (sqlite3_column_int(statement, 5) == 1)
            table.key = column;
        else
            table.others << column;
    }
    sqlite3_finalize(statement);
    return table;
}

// The column of \a table whose name holds \a part (any case); empty when none does.
inline QString rawColumnNamed(const RawTable &table, const QString &part)
{
    for (const QString &column : table.others)
        if (column.contains(part, Qt::CaseInsensitive))
            return column;
    return {};
}

inline QString quoted(const QStringList &columns)
{
    QStringList list;
    for (const QString &column : columns)
        list << u"\""_s + column + u"\""_s;
    return list.join(u", "_s);
}

// Every quotation's stored locator read from \a db and decoded by the model's reader: the work
// a limit given the quotations' ranges leaves out. Answers its milliseconds, or -1 when the read
// failed; the locators decoded go to \a decoded.
inline double rawDecodeQuotationLocators(sqlite3 *db, qint64 *decoded)
{
    const RawTable quotation = rawTable(db, VKTQuotation::entityName());
    const QByteArray sql = u"SELECT \"%1\" FROM \"%2\""_s
                               .arg(rawColumnNamed(quotation, u"locator"_s), quotation.name)
                               .toUtf8();
    *decoded = 0;
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return -1;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QByteArray record(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                sqlite3_column_bytes(statement, 0));
        if (VKTQuotation::locatorFromRecord(QVariant(record)))
            ++*decoded;
    }
    sqlite3_finalize(statement);
    return double(timer.nsecsElapsed()) / 1e6;
}

inline qint64 rawMaxKey(sqlite3 *db, const RawTable &table)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = u"SELECT max(\"%1\") FROM \"%2\""_s.arg(table.key, table.name).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    const qint64 key
        = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return key;
}

// \a links new link rows (copies of the last one under new keys) and one update of a code, in
// one committed transaction on a copy of the store; the time of the transaction alone.
inline qint64 rawLinkInserts(const QString &storePath, const QString &scratch, int links)
{
    const QString copy = scratch + u"/raw-insert.sqlite"_s;
    QFile::remove(copy);
    if (!QFile::copy(storePath, copy))
        return -1;
    sqlite3 *db = openRaw(copy);
    if (!db)
        return -1;
    const RawTable link = rawTable(db, VKTTagQuotationLink::entityName());
    const RawTable code = rawTable(db, VKTTag::entityName());
    const qint64 template_ = rawMaxKey(db, link);
    const qint64 codeKey = rawMaxKey(db, code);
    const QByteArray insertSQL = u"INSERT INTO \"%1\" (\"%2\", %3) SELECT ?1, %3 FROM \"%1\" "
                                 "WHERE \"%2\" = ?2"_s.arg(link.name, link.key, quoted(link.others))
                                     .toUtf8();
    const QString touched = code.others.isEmpty() ? code.key : code.others.first();
    const QByteArray updateSQL
        = u"UPDATE \"%1\" SET \"%2\" = \"%2\" WHERE \"%3\" = ?1"_s.arg(code.name, touched, code.key)
              .toUtf8();
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, insertSQL.constData(), -1, &insert, nullptr);
    sqlite3_prepare_v2(db, updateSQL.constData(), -1, &update, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = insert && update;
    for (int i = 1; ok && i <= links; ++i) {
        sqlite3_bind_int64(insert, 1, template_ + i);
        sqlite3_bind_int64(insert, 2, template_);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_bind_int64(update, 1, codeKey);
    ok = ok && sqlite3_step(update) == SQLITE_DONE;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

// The derived relationships of the project from its raw rows: every link's code and quotation,
// every quotation's document, as integer maps both ways.
inline bool rawDerivedRelationships(const QString &storePath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const RawTable link = rawTable(db, VKTTagQuotationLink::entityName());
    std::unordered_map<qint64, std::vector<qint64>> forward;
    std::unordered_map<qint64, std::vector<qint64>> backward;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = u"SELECT * FROM \"%1\""_s.arg(link.name).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The integer columns after the key hold the link's ends.
        qint64 ends[2] = { 0, 0 };
        int found = 0;
        for (int c = 1; c < columns && found < 2; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_INTEGER)
                ends[found++] = sqlite3_column_int64(statement, c);
        }
        forward[ends[0]].push_back(ends[1]);
        backward[ends[1]].push_back(ends[0]);
    }
    sqlite3_finalize(statement);
    const RawTable quotation = rawTable(db, VKTQuotation::entityName());
    std::unordered_map<qint64, std::vector<qint64>> layers;
    const QByteArray quotations = u"SELECT * FROM \"%1\""_s.arg(quotation.name).toUtf8();
    sqlite3_prepare_v2(db, quotations.constData(), -1, &statement, nullptr);
    const int quotationColumns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        qint64 last = 0;
        for (int c = 1; c < quotationColumns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_INTEGER)
                last = sqlite3_column_int64(statement, c);
        }
        layers[last].push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return !forward.empty() && !layers.empty();
}

} // namespace BenchRawStore
