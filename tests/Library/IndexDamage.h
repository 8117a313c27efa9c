/*
 * Finds an index that has a named first column with a value in it, then spoils it in three moves:
 * delete the index's row from sqlite_master, update one value in the table, put the row back. Each
 * move opens its own connection, because one that had already read the schema would go on
 * maintaining the index. The name, table, root page and SQL text found by the search are what the
 * last move writes back.
 */
#pragma once

// Damage that SQLite's quick_check does not see and its integrity_check does: an indexed value
// changed while its index was hidden from the schema, so the index keeps the old value. Pages
// and their structure stay sound, and so do the rows.

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace LibraryTest {

// Changes the indexed value of one row of the first indexed table with a value in the indexed
// column, behind that index's back. False when the store has no such table.
inline bool damageAnIndex(const QString &storePath)
{
    const QByteArray path = QFile::encodeName(storePath);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt *indexes = nullptr;
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a null sql, so only those
    // made by CREATE INDEX are considered.
    sqlite3_prepare_v2(db,
                       "SELECT name, tbl_name, rootpage, sql FROM sqlite_master WHERE type = "
                       "'index' AND sql IS NOT NULL",
                       -1, &indexes, nullptr);
    QByteArray name, table, column, sql;
    qint64 rootPage = 0;
    while (sqlite3_step(indexes) == SQLITE_ROW) {
        const QByteArray index = reinterpret_cast<const char *>(sqlite3_column_text(indexes, 0));
        const QByteArray candidate
            = reinterpret_cast<const char *>(sqlite3_column_text(indexes, 1));
        sqlite3_stmt *info = nullptr;
        sqlite3_prepare_v2(db, QByteArray("PRAGMA index_info(\"" + index + "\")").constData(), -1,
                           &info, nullptr);
        // An index that starts with an expression has a null column name here, which becomes an
        // empty array and sends the search on to the next index.
        const QByteArray first = sqlite3_step(info) == SQLITE_ROW
            ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info, 2)))
            : QByteArray();
        sqlite3_finalize(info);
        if (first.isEmpty())
            continue;
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db,
                           QByteArray("SELECT count(*) FROM \"" + candidate + "\" WHERE \"" + first
                                      + "\" IS NOT NULL")
                               .constData(),
                           -1, &count, nullptr);
        const bool hasRows
            = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) > 0;
        sqlite3_finalize(count);
        if (!hasRows)
            continue;
        name = index;
        table = candidate;
        column = first;
        rootPage = sqlite3_column_int64(indexes, 2);
        sql = reinterpret_cast<const char *>(sqlite3_column_text(indexes, 3));
        break;
    }
    sqlite3_finalize(indexes);
    sqlite3_close(db);
    if (name.isEmpty())
        return false;

    // A non-empty bound only selects the branch that writes sqlite_master; its text is not used.
    const auto run = [&](const QByteArray &statements, const QByteArray &bound = {}) {
        sqlite3 *connection = nullptr;
        if (sqlite3_open(path.constData(), &connection) != SQLITE_OK)
            return false;
        bool ok = true;
        if (bound.isEmpty()) {
            ok = sqlite3_exec(connection, statements.constData(), nullptr, nullptr, nullptr)
                == SQLITE_OK;
        } else {
            // SQLite refuses writes to sqlite_master without this, and the setting ends with the
            // connection.
            sqlite3_exec(connection, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
            sqlite3_stmt *statement = nullptr;
            ok = sqlite3_prepare_v2(connection, statements.constData(), -1, &statement, nullptr)
                == SQLITE_OK;
            if (ok) {
                sqlite3_bind_text(statement, 1, name.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(statement, 2, table.constData(), -1, SQLITE_TRANSIENT);
                // Deleting the schema row does not free the index's pages, so this root page still
                // leads to the old entries once the row returns.
                sqlite3_bind_int64(statement, 3, rootPage);
                sqlite3_bind_text(statement, 4, sql.constData(), -1, SQLITE_TRANSIENT);
                ok = sqlite3_step(statement) == SQLITE_DONE;
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(connection);
        return ok;
    };
    // The null tests on ?2 to ?4 give the DELETE the same four parameters as the INSERT, so one
    // set of binds serves both. In between, an integer 5 becomes 1000008, the text 'abc' becomes
    // 'abc~', and a real or a blob becomes 16 random bytes.
    return run("DELETE FROM sqlite_master WHERE name = ?1 AND ?2 IS NOT NULL AND ?3 IS NOT NULL "
               "AND ?4 IS NOT NULL",
               "hide")
        && run(QByteArray("UPDATE \"" + table + "\" SET \"" + column + "\" = CASE typeof(\""
                          + column + "\") WHEN 'integer' THEN \"" + column
                          + "\" + 1000003 WHEN 'text' THEN \"" + column
                          + "\" || '~' ELSE randomblob(16) END WHERE rowid = (SELECT max(rowid) "
                            "FROM \""
                          + table + "\" WHERE \"" + column + "\" IS NOT NULL)"))
        && run("INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES ('index', "
               "?1, ?2, ?3, ?4)",
               "restore");
}

} // namespace LibraryTest
