#pragma once

// The oracles' view of a saved project store, read with SQLite: the codes of each quotation and
// the document of each quotation (through its layer), by row keys.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <functional>

#include <sqlite3.h>

namespace AnalysisTablesTest {

using namespace Qt::StringLiterals;

// What the saved store says: the codes of each quotation and the document of each quotation
// (through its layer), by row keys.
struct StoredCodings
{
    QHash<qint64, QSet<qint64>> codesOfQuotation;
    QHash<qint64, qint64> documentOfQuotation;
};

inline StoredCodings readStoredCodings(const QString &path)
{
    StoredCodings stored;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        sqlite3_close(db);
        return stored;
    }
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    const auto rows = [&](const QString &entity, const QString &first, const QString &second,
                          const std::function<void(qint64, qint64)> &visit) {
        const QString table
            = Platform::StoreSchema::tableName(model.entityNamed(entity)->rootEntity());
        const QByteArray sql
            = u"SELECT \"%1\", \"%2\" FROM \"%3\" WHERE ent = ?1"_s.arg(first, second, table)
                  .toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db);
            return;
        }
        const QByteArray name = entity.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            visit(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
    };
    using Schema = Platform::StoreSchema;
    rows(VKTTagQuotationLink::entityName(), Schema::keyColumn(u"source"_s),
         Schema::keyColumn(u"target"_s),
         [&](qint64 code, qint64 quotation) { stored.codesOfQuotation[quotation].insert(code); });
    QHash<qint64, qint64> documentOfLayer;
    rows(VKTLayer::entityName(), u"pk"_s, Schema::keyColumn(u"document"_s),
         [&](qint64 layer, qint64 document) { documentOfLayer.insert(layer, document); });
    rows(VKTQuotation::entityName(), u"pk"_s, Schema::keyColumn(u"layer"_s),
         [&](qint64 quotation, qint64 layer) {
             if (documentOfLayer.contains(layer))
                 stored.documentOfQuotation.insert(quotation, documentOfLayer.value(layer));
         });
    sqlite3_close(db);
    return stored;
}

} // namespace AnalysisTablesTest
