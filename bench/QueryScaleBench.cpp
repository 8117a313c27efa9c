// The query engine's first full computation at research scale, beside its limit measured in the
// same run.
//
// BM_Scale_P6_FirstFullComputation: the derived relationship terms of the benchmark project
// (bench/QueryBenchProject.h, 124,300 terms) built and computed until the query context is valid,
// terms' building included; against all the same results computed from raw ID rows: a copy of
// the saved store read with the plain SQLite C API (one statement per table, prepared), each
// kind of relationship computed into an integer map (an entity's store key to the keys it
// relates to), results as sorted integer vectors. Beside it the same work over integer
// adjacency arrays built once from the rows ("raw_arrays_s"), the shape the engine's caches aim
// at. Counters: the times, the terms, the last pass's calculation and apply step, "ratio" (the
// figure divided by the limit of the maps) and "ratio_arrays"; and the figure and the limit as
// CPU time of the process ("cpu_s", "raw_cpu_s", "cpu_ratio").

#include "QueryBenchProject.h"

#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;
using namespace QueryBenchSupport;

namespace {

using Keys = std::vector<std::int64_t>;

// Rows of integer columns of one table of the store, read with one prepared statement.
class RawRows
{
public:
    explicit RawRows(sqlite3 *db)
        : m_db(db)
    { }

    // The columns \a columns of the rows of \a entityName's table (only that entity's rows where
    // the table is shared), each row appended to \a out as columns.size() integers (0 for null).
    bool read(const QString &entityName, const QStringList &columns, Keys &out) const
    {
        const Platform::EntityDescription *entity = model().entityNamed(entityName);
        if (!entity)
            return false;
        QString sql = u"SELECT %1 FROM %2"_s.arg(
            quotedColumns(columns),
            Platform::StoreSchema::quoted(Platform::StoreSchema::tableName(entity)));
        if (entity->rootEntity() != entity || !entity->subentities().isEmpty())
            sql += u" WHERE \"ent\" = '%1'"_s.arg(entity->name());
        return run(sql, int(columns.size()), out);
    }

    // The pairs of the join table of \a entityName's to-many \a relationship: (source, member).
    bool readJoin(const QString &entityName, const QString &relationship, Keys &out) const
    {
        const Platform::EntityDescription *entity = model().entityNamed(entityName);
        const Platform::RelationshipDescription *description
            = entity ? entity->relationshipNamed(relationship) : nullptr;
        if (!description
            || description->storage() != Platform::RelationshipDescription::Storage::JoinTable)
            return false;
        const Platform::StoreSchema::JoinTable join = Platform::StoreSchema::joinTable(description);
        return run(u"SELECT %1, %2 FROM %3"_s.arg(Platform::StoreSchema::quoted(join.selfColumn),
                                                  Platform::StoreSchema::quoted(join.otherColumn),
                                                  Platform::StoreSchema::quoted(join.name)),
                   2, out);
    }

    static QString key(const QString &relationship)
    {
        return Platform::StoreSchema::keyColumn(relationship);
    }
    static QString attribute(const QString &name)
    {
        return Platform::StoreSchema::attributeColumn(name);
    }

private:
    static const Platform::ObjectModel &model()
    {
        static const Platform::ObjectModel projectModel
            = VKTProjectModel::currentManagedObjectModel();
        return projectModel;
    }

    static QString quotedColumns(const QStringList &columns)
    {
        QStringList quoted;
        for (const QString &column : columns)
            quoted += Platform::StoreSchema::quoted(column);
        return quoted.join(u", "_s);
    }

    bool run(const QString &sql, int columns, Keys &out) const
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr)
            != SQLITE_OK)
            return false;
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            for (int column = 0; column < columns; ++column)
                out.push_back(sqlite3_column_int64(statement, column));
        sqlite3_finalize(statement);
        return status == SQLITE_DONE;
    }

    sqlite3 *m_db;
};

// Dense indexes of the keys of one kind, and adjacency lists over them (compressed rows).
struct RawIndex
{
    std::vector<std::int32_t> slot; // key → index, -1 for none
    Keys keys; // index → key

    void build(const Keys &rowKeys, std::size_t stride, std::size_t column = 0)
    {
        std::int64_t largest = 0;
        for (std::size_t i = column; i < rowKeys.size(); i += stride)
            largest = std::max(largest, rowKeys[i]);
        slot.assign(std::size_t(largest) + 1, -1);
        for (std::size_t i = column; i < rowKeys.size(); i += stride) {
            slot[std::size_t(rowKeys[i])] = std::int32_t(keys.size());
            keys.push_back(rowKeys[i]);
        }
    }
    std::int32_t operator[](std::int64_t key) const
    {
        return key > 0 && std::size_t(key) < slot.size() ? slot[std::size_t(key)] : -1;
    }
    std::size_t size() const { return keys.size(); }
};

struct RawAdjacency
{
    std::vector<std::uint32_t> offsets;
    Keys targets;

    // From (from index, to key) pairs: the keys of each index, sorted and unique.
    void build(std::size_t count, const std::vector<std::pair<std::int32_t, std::int64_t>> &pairs)
    {
        offsets.assign(count + 1, 0);
        for (const auto &pair : pairs)
            ++offsets[std::size_t(pair.first) + 1];
        for (std::size_t i = 0; i < count; ++i)
            offsets[i + 1] += offsets[i];
        targets.assign(pairs.size(), 0);
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (const auto &pair : pairs)
            targets[fill[std::size_t(pair.first)]++] = pair.second;
    }
    // The sorted, unique keys of \a index: one result.
    Keys result(std::size_t index) const
    {
        Keys out(targets.begin() + offsets[index], targets.begin() + offsets[index + 1]);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

// The rows both limits start from: keys, and key pairs of the links and group members.
struct ProjectRows
{
    Keys codes, quotations, layers, documents, groups, codings, codeLinks, memoLinks, codeMembers,
        documentMembers;

    bool read(sqlite3 *db)
    {
        const RawRows rows(db);
        const QString source = RawRows::key(u"source"_s);
        const QString target = RawRows::key(u"target"_s);
        return rows.read(u"Tag"_s, { u"pk"_s }, codes)
            && rows.read(u"Quotation"_s, { u"pk"_s, RawRows::key(u"layer"_s) }, quotations)
            && rows.read(u"Layer"_s, { u"pk"_s, RawRows::key(u"document"_s) }, layers)
            && rows.read(u"Document"_s, { u"pk"_s }, documents)
            && rows.read(u"EntityGroup"_s, { u"pk"_s, RawRows::attribute(u"itemEntityType"_s) },
                         groups)
            && rows.read(u"TagQuotationLink"_s, { source, target }, codings)
            && rows.read(u"TagTagLink"_s, { source, target }, codeLinks)
            && rows.read(u"MemoTagLink"_s, { source, target }, memoLinks)
            && rows.readJoin(u"EntityGroup"_s, u"includedTags"_s, codeMembers)
            && rows.readJoin(u"EntityGroup"_s, u"includedDocuments"_s, documentMembers);
    }
};

// Every result of the derived relationship terms, computed from the raw rows. Answers the number
// of results.
qint64 computeRawResults(const ProjectRows &project)
{
    const auto &[codes, quotations, layers, documents, groups, codings, codeLinks, memoLinks,
                 codeMembers, documentMembers]
        = project;

    RawIndex code, quotation, layer, document, group;
    code.build(codes, 1);
    quotation.build(quotations, 2);
    layer.build(layers, 2);
    document.build(documents, 1);
    group.build(groups, 2);

    using Pairs = std::vector<std::pair<std::int32_t, std::int64_t>>;
    Pairs quotationsOfCodes, codesOfQuotations, codesOfCodes, memosOfCodes, membersOfGroups,
        groupsOfCodes, groupsOfDocuments, quotationsOfDocuments;
    for (std::size_t i = 0; i + 1 < codings.size(); i += 2) {
        const std::int32_t from = code[codings[i]];
        const std::int32_t to = quotation[codings[i + 1]];
        if (from < 0 || to < 0)
            continue;
        quotationsOfCodes.emplace_back(from, codings[i + 1]);
        codesOfQuotations.emplace_back(to, codings[i]);
    }
    for (std::size_t i = 0; i + 1 < codeLinks.size(); i += 2) {
        const std::int32_t a = code[codeLinks[i]];
        const std::int32_t b = code[codeLinks[i + 1]];
        if (a < 0 || b < 0)
            continue;
        codesOfCodes.emplace_back(a, codeLinks[i + 1]);
        codesOfCodes.emplace_back(b, codeLinks[i]);
    }
    for (std::size_t i = 0; i + 1 < memoLinks.size(); i += 2)
        if (const std::int32_t to = code[memoLinks[i + 1]]; to >= 0)
            memosOfCodes.emplace_back(to, memoLinks[i]);
    for (const Keys *members : { &codeMembers, &documentMembers }) {
        const bool ofCodes = members == &codeMembers;
        for (std::size_t i = 0; i + 1 < members->size(); i += 2) {
            const std::int32_t owner = group[(*members)[i]];
            const std::int32_t member
                = ofCodes ? code[(*members)[i + 1]] : document[(*members)[i + 1]];
            if (owner < 0 || member < 0)
                continue;
            membersOfGroups.emplace_back(owner, (*members)[i + 1]);
            (ofCodes ? groupsOfCodes : groupsOfDocuments).emplace_back(member, (*members)[i]);
        }
    }
    std::vector<std::int64_t> documentOfLayer(layer.size(), 0);
    for (std::size_t i = 0; i + 1 < layers.size(); i += 2)
        documentOfLayer[std::size_t(layer[layers[i]])] = layers[i + 1];
    for (std::size_t i = 0; i + 1 < quotations.size(); i += 2) {
        const std::int32_t inLayer = layer[quotations[i + 1]];
        if (inLayer < 0)
            continue;
        if (const std::int32_t owner = document[documentOfLayer[std::size_t(inLayer)]]; owner >= 0)
            quotationsOfDocuments.emplace_back(owner, quotations[i]);
    }

    RawAdjacency codeQuotations, quotationCodes, codeCodes, codeMemos, groupMembers, codeGroups,
        documentGroups, documentQuotations;
    codeQuotations.build(code.size(), quotationsOfCodes);
    quotationCodes.build(quotation.size(), codesOfQuotations);
    codeCodes.build(code.size(), codesOfCodes);
    codeMemos.build(code.size(), memosOfCodes);
    groupMembers.build(group.size(), membersOfGroups);
    codeGroups.build(code.size(), groupsOfCodes);
    documentGroups.build(document.size(), groupsOfDocuments);
    documentQuotations.build(document.size(), quotationsOfDocuments);

    // One sweep per kind of relationship, every entity's result kept as the engine keeps them.
    std::vector<Keys> results;
    results.reserve(4 * code.size() + quotation.size() + 2 * document.size() + group.size());
    for (std::size_t i = 0; i < code.size(); ++i)
        results.push_back(codeQuotations.result(i));
    for (std::size_t i = 0; i < code.size(); ++i)
        results.push_back(codeCodes.result(i));
    for (std::size_t i = 0; i < code.size(); ++i)
        results.push_back(codeMemos.result(i));
    for (std::size_t i = 0; i < code.size(); ++i)
        results.push_back(codeGroups.result(i));
    for (std::size_t i = 0; i < quotation.size(); ++i)
        results.push_back(quotationCodes.result(i));
    for (std::size_t i = 0; i < document.size(); ++i)
        results.push_back(documentQuotations.result(i));
    for (std::size_t i = 0; i < document.size(); ++i)
        results.push_back(documentGroups.result(i));
    for (std::size_t i = 0; i < group.size(); ++i)
        results.push_back(groupMembers.result(i));
    benchmark::DoNotOptimize(results.data());
    return qint64(results.size());
}

// The same results computed into integer maps: each entity's store key mapped to the keys it
// relates to, one map per kind of relationship, every result sorted and unique. The arrays above
// are the shape the engine's caches aim at; the maps are the plain form of the same work.
qint64 computeRawMapResults(const ProjectRows &project)
{
    const auto &[codes, quotations, layers, documents, groups, codings, codeLinks, memoLinks,
                 codeMembers, documentMembers]
        = project;

    using Map = std::unordered_map<std::int64_t, Keys>;
    // One empty result for every key of the kind, so that an unknown end is told by a failed find.
    const auto keyed = [](const Keys &rowKeys, std::size_t stride) {
        Map map;
        map.reserve(rowKeys.size() / stride);
        for (std::size_t i = 0; i < rowKeys.size(); i += stride)
            map.try_emplace(rowKeys[i]);
        return map;
    };
    Map codeQuotations = keyed(codes, 1), codeCodes = keyed(codes, 1), codeMemos = keyed(codes, 1),
        codeGroups = keyed(codes, 1), quotationCodes = keyed(quotations, 2),
        documentQuotations = keyed(documents, 1), documentGroups = keyed(documents, 1),
        groupMembers = keyed(groups, 2);
    const auto add = [](Map &map, std::int64_t from, std::int64_t to) {
        const auto found = map.find(from);
        if (found == map.end())
            return false;
        found->second.push_back(to);
        return true;
    };

    for (std::size_t i = 0; i + 1 < codings.size(); i += 2)
        if (quotationCodes.contains(codings[i + 1])
            && add(codeQuotations, codings[i], codings[i + 1]))
            add(quotationCodes, codings[i + 1], codings[i]);
    for (std::size_t i = 0; i + 1 < codeLinks.size(); i += 2)
        if (codeCodes.contains(codeLinks[i + 1]) && add(codeCodes, codeLinks[i], codeLinks[i + 1]))
            add(codeCodes, codeLinks[i + 1], codeLinks[i]);
    for (std::size_t i = 0; i + 1 < memoLinks.size(); i += 2)
        add(codeMemos, memoLinks[i + 1], memoLinks[i]);
    for (const Keys *members : { &codeMembers, &documentMembers }) {
        Map &groupsOfMember = members == &codeMembers ? codeGroups : documentGroups;
        for (std::size_t i = 0; i + 1 < members->size(); i += 2)
            if (groupMembers.contains((*members)[i])
                && add(groupsOfMember, (*members)[i + 1], (*members)[i]))
                add(groupMembers, (*members)[i], (*members)[i + 1]);
    }
    std::unordered_map<std::int64_t, std::int64_t> documentOfLayer;
    documentOfLayer.reserve(layers.size() / 2);
    for (std::size_t i = 0; i + 1 < layers.size(); i += 2)
        documentOfLayer.emplace(layers[i], layers[i + 1]);
    for (std::size_t i = 0; i + 1 < quotations.size(); i += 2)
        if (const auto layer = documentOfLayer.find(quotations[i + 1]);
            layer != documentOfLayer.end())
            add(documentQuotations, layer->second, quotations[i]);

    std::vector<Keys> results;
    results.reserve(4 * codeQuotations.size() + quotationCodes.size()
                    + 2 * documentQuotations.size() + groupMembers.size());
    for (Map *map : { &codeQuotations, &codeCodes, &codeMemos, &codeGroups, &quotationCodes,
                      &documentQuotations, &documentGroups, &groupMembers })
        for (auto &[key, related] : *map) {
            std::sort(related.begin(), related.end());
            related.erase(std::unique(related.begin(), related.end()), related.end());
            results.push_back(std::move(related));
        }
    benchmark::DoNotOptimize(results.data());
    return qint64(results.size());
}

// The CPU time of the process (every thread) so far: on a shared machine it moves less with the
// load than the wall time does, so that it tells two builds apart where the wall time cannot.
double processCPUSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A limit: a copy of the saved store, opened with the SQLite C API, all results computed by
// \a compute. Answers the seconds, or a negative number on failure.
double measureRawResults(qint64 (*compute)(const ProjectRows &), const QString &storePath,
                         const QString &copyFolder, qint64 &results, double &cpuSeconds)
{
    const QString copy = copyFolder + u"/Raw copy.sqlite"_s;
    QFile::remove(copy);
    if (!QFile::copy(storePath, copy))
        return -1;
    for (const QString &side : { u"-wal"_s, u"-shm"_s })
        if (QFile::exists(storePath + side))
            QFile::copy(storePath + side, copy + side);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCPUSeconds();
    ProjectRows rows;
    results = rows.read(db) ? compute(rows) : -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    cpuSeconds = processCPUSeconds() - cpuStart;
    sqlite3_close(db);
    return results < 0 ? -1 : seconds;
}

void BM_Scale_P6_FirstFullComputation(benchmark::State &state)
{
    for (auto _ : state) {
        QueryBenchProject project;
        if (!project.prepare(state))
            return;

        qint64 rawResults = 0;
        double limitCPU = 0;
        qint64 mapResults = 0;
        double arraysCPU = 0;
        const QString store = project.folder.filePath(u"Project.sqlite"_s);
        const double arrays = measureRawResults(&computeRawResults, store, project.folder.path(),
                                                rawResults, arraysCPU);
        const double limit = measureRawResults(&computeRawMapResults, store, project.folder.path(),
                                               mapResults, limitCPU);
        if (arrays <= 0 || limit <= 0 || mapResults != rawResults) {
            state.SkipWithError("the raw rows could not be read");
            return;
        }

        auto queryContext = VKTComputationQueries::queryContext(project.project.get());
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCPUSeconds();
        rusage usageStart {};
        getrusage(RUSAGE_SELF, &usageStart);
        const VKTComputationQueryTerms terms = buildDerivedRelationshipTerms(project.project.get());
        const double build = double(timer.nsecsElapsed()) / 1e9;
        const double buildCPU = processCPUSeconds() - cpuStart;
        rusage usageBuilt {};
        getrusage(RUSAGE_SELF, &usageBuilt);
        if (!settle(*queryContext)) {
            state.SkipWithError("the passes did not settle");
            return;
        }
        const double figure = double(timer.nsecsElapsed()) / 1e9;
        const double figureCPU = processCPUSeconds() - cpuStart;
        state.SetIterationTime(figure);
        state.counters["build_s"] = build;
        // What tells a slow building of the terms from a fast one: its CPU time, the pages it
        // touched first (minor faults) and how often the process was preempted meanwhile.
        state.counters["build_cpu_s"] = buildCPU;
        state.counters["build_faults"] = double(usageBuilt.ru_minflt - usageStart.ru_minflt);
        state.counters["build_preempted"] = double(usageBuilt.ru_nivcsw - usageStart.ru_nivcsw);
        state.counters["compute_s"] = figure - build;
        // Of the computation: the last pass's calculation on its thread and its apply step.
        const VKTComputationQueryContext::Timings timings = queryContext->lastTimings();
        state.counters["pass_s"] = double(timings.calculationNanoseconds) / 1e9;
        state.counters["apply_s"] = double(timings.applyNanoseconds) / 1e9;
        state.counters["raw_s"] = limit;
        state.counters["raw_arrays_s"] = arrays;
        state.counters["terms"] = double(terms.size());
        state.counters["raw_results"] = double(rawResults);
        state.counters["ratio"] = figure / limit;
        state.counters["ratio_arrays"] = figure / arrays;
        // The same two as CPU time of every thread of the process, and their ratio.
        state.counters["cpu_s"] = figureCPU;
        state.counters["raw_cpu_s"] = limitCPU;
        state.counters["cpu_ratio"] = limitCPU > 0 ? figureCPU / limitCPU : 0;
    }
}

BENCHMARK(BM_Scale_P6_FirstFullComputation)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
