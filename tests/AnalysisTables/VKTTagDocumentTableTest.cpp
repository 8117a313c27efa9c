// The code-document table on small stores: the worked example (two documents, a group of both,
// two codes) counted plainly and normalised, in both orientations and read in the other one;
// groups on both sides (a document alone and inside a group, a quotation under two members of a
// code group, a filter that leaves a group no member); word counting over overlapping
// quotations and a document without text, and after unsaved changes to documents, their media
// and table metadata, in the project's context and a worker's; zero totals; a side left empty;
// positions outside the table; the progress a term of another kind advances; cancellation; entities
// deleted after the computation; the options.

#include "TestSupport/TavrelTest.h"

#include "TagDocumentFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "StoredCodings.h"

#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Value = VKTTagDocumentTableCellValue;

class TagDocumentTable : public AnalysisTablesTest::TagDocumentFixture
{
protected:
    // doc1: three quotations with A, one of them also with B; doc2: two with B.
    void makeWorkedExample()
    {
        codeWith(quote(layerOf(u"doc1"_s), 0, 5), u"A"_s);
        codeWith(quote(layerOf(u"doc1"_s), 10, 5), u"A"_s);
        codeWith(quote(layerOf(u"doc1"_s), 20, 5), u"AB"_s);
        codeWith(quote(layerOf(u"doc2"_s), 0, 5), u"B"_s);
        codeWith(quote(layerOf(u"doc2"_s), 10, 5), u"B"_s);
        documentGroup(u"G"_s, { u"doc1"_s, u"doc2"_s });
        save();
    }

    static const VKTTagDocumentTableOptions &normalised(quint64 orientation = 0)
    {
        static VKTTagDocumentTableOptions options[2];
        options[orientation].setNormalizeCounts(true);
        options[orientation].setOrientation(orientation);
        return options[orientation];
    }

    static double absolute(const std::shared_ptr<VKTTagDocumentTable> &table, qint64 column,
                           qint64 row, quint64 orientation = 0)
    {
        const auto value = table->resultForColumn(column, row, orientation);
        return value ? value->absoluteFrequency : -1;
    }

    // The absolute values of the whole grid, totals included, row by row.
    static QList<QList<double>> grid(const std::shared_ptr<VKTTagDocumentTable> &table,
                                     quint64 orientation = 0)
    {
        QList<QList<double>> rows;
        for (qint64 row = 0; row < table->numberOfRowsWithOrientation(orientation, true, true);
             ++row) {
            QList<double> values;
            for (qint64 column = 0;
                 column < table->numberOfColumnsWithOrientation(orientation, true, true); ++column)
                values.append(absolute(table, column, row, orientation));
            rows.append(values);
        }
        return rows;
    }
};

TEST_F(TagDocumentTable, WorkedExampleCountsAndTotals)
{
    makeWorkedExample();
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {});
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->isEmpty());
    // Columns doc1, doc2, G, totals; rows A, B, totals. doc1 counts in its own column and in G,
    // so the code totals and the grand total hold it twice.
    EXPECT_EQ(grid(table),
              (QList<QList<double>> { { 3, 0, 3, 6 }, { 1, 2, 3, 6 }, { 4, 2, 6, 12 } }));
    const Value cell = *table->resultForColumn(0, 0, 0);
    EXPECT_EQ(cell.binaryFrequency, 1);
    EXPECT_DOUBLE_EQ(cell.rowRelativeFrequency, 0.5);
    EXPECT_DOUBLE_EQ(cell.columnRelativeFrequency, 0.75);
    EXPECT_DOUBLE_EQ(cell.tableRelativeFrequency, 0.25);
    // Presence: a cell of 0 is absent; a total counts its cells above 0.
    EXPECT_EQ(table->resultForColumn(1, 0, 0)->binaryFrequency, 0);
    EXPECT_EQ(table->resultForColumn(3, 0, 0)->binaryFrequency, 2);
    EXPECT_EQ(table->resultForColumn(0, 2, 0)->binaryFrequency, 2);
    EXPECT_EQ(table->totalForAllEntities().binaryFrequency, 5);
}

TEST_F(TagDocumentTable, WorkedExampleNormalised)
{
    makeWorkedExample();
    const auto table
        = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, normalised());
    ASSERT_TRUE(table);
    // M = 6 (the group's total): doc1 × 1.5, doc2 × 3, G × 1.
    EXPECT_EQ(grid(table),
              (QList<QList<double>> { { 4.5, 0, 3, 7.5 }, { 1.5, 6, 3, 10.5 }, { 6, 6, 6, 18 } }));
    const Value cell = *table->resultForColumn(0, 0, 0);
    EXPECT_DOUBLE_EQ(cell.rowRelativeFrequency, 0.6);
    EXPECT_DOUBLE_EQ(cell.columnRelativeFrequency, 0.75);
    EXPECT_DOUBLE_EQ(cell.tableRelativeFrequency, 0.25);
    // Presence values are not scaled.
    EXPECT_EQ(cell.binaryFrequency, 1);
    EXPECT_EQ(table->resultForColumn(3, 1, 0)->binaryFrequency, 3);
    const Value grand = table->totalForAllEntities();
    EXPECT_NEAR(grand.rowRelativeFrequency, 1, 1e-12);
    EXPECT_NEAR(grand.columnRelativeFrequency, 1, 1e-12);
    EXPECT_NEAR(grand.tableRelativeFrequency, 1, 1e-12);
    EXPECT_EQ(*table->resultForColumn(3, 2, 0), grand);
    // Every non-zero row total is 1 relative to its row, every column total to its column.
    for (qint64 row = 0; row < 2; ++row)
        EXPECT_NEAR(table->resultForColumn(3, row, 0)->rowRelativeFrequency, 1, 1e-12);
    for (qint64 column = 0; column < 3; ++column)
        EXPECT_NEAR(table->resultForColumn(column, 2, 0)->columnRelativeFrequency, 1, 1e-12);
}

TEST_F(TagDocumentTable, OrientationSwapsAxesAndTheMeaningOfRowAndColumn)
{
    makeWorkedExample();
    const auto standing
        = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, normalised(0));
    const auto transposed
        = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, normalised(1));
    ASSERT_TRUE(standing && transposed);
    EXPECT_EQ(transposed->numberOfColumnsWithOrientation(1, true, true), 3);
    EXPECT_EQ(transposed->numberOfRowsWithOrientation(1, true, false), 4);
    EXPECT_EQ(transposed->objectIDForEntityOfType(VKTEntityTypeDocument, 0, 2, 1),
              m_groups.value(u"G"_s)->objectID());
    EXPECT_EQ(transposed->objectIDForEntityOfType(VKTEntityTypeTag, 1, 0, 1),
              tag(u"B"_s)->objectID());

    // (doc1, A): computed transposed, its row is doc1, so its row-relative value is its share
    // of doc1's total.
    const Value cell = *transposed->resultForColumn(0, 0, 1);
    EXPECT_DOUBLE_EQ(cell.absoluteFrequency, 4.5);
    EXPECT_DOUBLE_EQ(cell.rowRelativeFrequency, 0.75);
    EXPECT_DOUBLE_EQ(cell.columnRelativeFrequency, 0.6);
    // Read in the other orientation, the positions mirror but the relative values keep the
    // rows and columns of the computation.
    EXPECT_EQ(*standing->resultForColumn(0, 0, 1), *standing->resultForColumn(0, 0, 0));
    EXPECT_DOUBLE_EQ(standing->resultForColumn(0, 0, 1)->rowRelativeFrequency, 0.6);
    // A code total of the transposed table is a column total.
    const Value codeTotal = *transposed->resultForColumn(0, 3, 1);
    EXPECT_DOUBLE_EQ(codeTotal.absoluteFrequency, 7.5);
    EXPECT_DOUBLE_EQ(codeTotal.rowRelativeFrequency, 7.5 / 18);
    EXPECT_NEAR(codeTotal.columnRelativeFrequency, 1, 1e-12);
    EXPECT_EQ(*transposed->totalByTagObjectID(tag(u"A"_s)->objectID()), codeTotal);
}

TEST_F(TagDocumentTable, CodeGroupsCountEachQuotationOnceAndTotalsHoldCodesTwice)
{
    makeWorkedExample();
    tagGroup(u"AB"_s, u"AB"_s);
    save();
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, {}, u"AB"_s, { u"AB"_s });
    ASSERT_TRUE(table);
    // The group's cell in doc1 is 3, not 4: the quotation with A and B counts once. doc1's
    // total holds A, B and the group: 3 + 1 + 3.
    EXPECT_EQ(grid(table),
              (QList<QList<double>> { { 3, 0, 3 }, { 1, 2, 3 }, { 3, 2, 5 }, { 7, 4, 11 } }));
    EXPECT_EQ(*table->resultByDocumentObjectID(doc(u"doc1"_s)->objectID(),
                                               m_groups.value(u"AB"_s)->objectID()),
              *table->resultForColumn(0, 2, 0));
}

TEST_F(TagDocumentTable, FilterThatExcludesEveryMemberKeepsTheGroup)
{
    makeWorkedExample();
    documentGroup(u"H"_s, { u"doc1"_s });
    save();
    auto only = VKTEphemeralQueryTerm::make();
    only->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument));
    only->setOperation(VKTComputationQueryOperationIdentity);
    only->setEntity(doc(u"doc2"_s));
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"H"_s, u"G"_s }, u"AB"_s, {},
                                        VKTTagDocumentTableOptions(), { only });
    ASSERT_TRUE(table);
    EXPECT_EQ(table->documentIDs(), documentIDs({ u"doc2"_s }));
    EXPECT_EQ(table->documentGroupIDs(), groupIDs({ u"H"_s, u"G"_s }));
    // Columns doc2, H (no member left), G (doc2 only), totals.
    EXPECT_EQ(grid(table),
              (QList<QList<double>> { { 0, 0, 0, 0 }, { 2, 0, 2, 4 }, { 2, 0, 2, 4 } }));
    // A divisor of 0 gives 0.
    EXPECT_EQ(table->resultForColumn(1, 1, 0)->columnRelativeFrequency, 0);
    EXPECT_EQ(table->resultForColumn(0, 0, 0)->rowRelativeFrequency, 0);
}

TEST_F(TagDocumentTable, ZeroTotalsKeepMultiplierOneUnderNormalisation)
{
    makeWorkedExample();
    layerOf(u"doc3"_s);
    save();
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc3"_s }, {}, u"AB"_s, {}, normalised());
    ASSERT_TRUE(table);
    // doc1 has the largest total and keeps its values; doc3 stays 0 without a division by 0.
    EXPECT_EQ(grid(table), (QList<QList<double>> { { 3, 0, 3 }, { 1, 0, 1 }, { 4, 0, 4 } }));
    const Value empty = *table->resultForColumn(1, 2, 0);
    EXPECT_EQ(empty, Value());
}

TEST_F(TagDocumentTable, WordsOfOverlappingQuotationsCountOnce)
{
    VKTLayer *text = textDocument(u"text"_s, u"alpha beta gamma, delta epsilon"_s);
    codeWith(quoteText(text, 0, 10), u"A"_s); // "alpha beta"
    codeWith(quoteText(text, 6, 10), u"A"_s); // "beta gamma"
    codeWith(quoteText(text, 18, 13), u"B"_s); // "delta epsilon"
    codeWith(quoteText(text, 2, 3), u"B"_s); // "pha", a word of its own
    codeWith(quote(layerOf(u"plain"_s), 0, 5), u"AB"_s);
    save();
    VKTTagDocumentTableOptions words;
    words.setCountWords(true);
    const auto table = tagDocumentTable({ u"text"_s, u"plain"_s }, {}, u"AB"_s, {}, words);
    ASSERT_TRUE(table);
    // A: "alpha beta gamma" once; B: three words. A document without text counts 0 words.
    EXPECT_EQ(grid(table), (QList<QList<double>> { { 3, 0, 3 }, { 3, 0, 3 }, { 6, 0, 6 } }));

    const auto quotations = tagDocumentTable({ u"text"_s, u"plain"_s }, {}, u"AB"_s, {});
    ASSERT_TRUE(quotations);
    EXPECT_EQ(grid(quotations), (QList<QList<double>> { { 2, 1, 3 }, { 2, 1, 3 }, { 4, 2, 6 } }));
}

// Word counts follow where each document's text is found as the counting context sees it: in
// the project's context, in a child of it on the same queue, and in a worker's child on its own
// queue (over a child of the library), after one unsaved change. The texts' quoted first five
// characters hold 1, 1 and 3 words.
TEST_F(TagDocumentTable, WordsFollowUnsavedChangesToWhereTextsAreFound)
{
    struct Case
    {
        const char *name;
        // Applied to the documents of \a names after the save; may add one.
        std::function<void(QStringList &names, const QString &code)> change;
        QList<double> words; // the case's code in the documents, then its total
        qsizetype warnings; // lines of a missing table's handle, in each context
        std::optional<QList<double>> inProject = {}; // where the project's context differs
    };
    const auto second = [this](const QStringList &names) { return doc(names.at(1)); };
    const QList<Case> cases {
        { "Unchanged", [](QStringList &, const QString &) {}, { 1, 1, 3, 5 }, 0 },
        { "HandleReplaced",
          [&](QStringList &names, const QString &) {
              second(names)
                  ->medium()
                  ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
                  ->setContentHandle(lookupTableHandle(u"a b c d e f"_s));
          },
          { 1, 3, 3, 7 },
          0 },
        { "MetadatumRemoved",
          [&](QStringList &names, const QString &) {
              project()->deleteObject(second(names)->medium()->metadatumWithName(
                  VKTMediumMetadatumNameTextLookupTable));
          },
          { 1, 0, 3, 4 },
          1 },
        { "MetadataWithoutTextTable",
          [&](QStringList &names, const QString &) {
              second(names)
                  ->medium()
                  ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
                  ->setName(VKTMediumMetadatumNameSearchLookupTable);
          },
          { 1, 0, 3, 4 },
          1 },
        { "MediumReplaced",
          [&](QStringList &names, const QString &) {
              auto *medium = VKTMedium::insertInManagedObjectContext(project());
              auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project());
              metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
              metadatum->setMedium(medium);
              metadatum->setContentHandle(lookupTableHandle(u"a b c d e f"_s));
              second(names)->setMedium(medium);
          },
          { 1, 3, 3, 7 },
          0 },
        { "MediumRemoved",
          [&](QStringList &names, const QString &) { second(names)->setMedium(nullptr); },
          { 1, 0, 3, 4 },
          0 },
        { "MediumOfTheThird",
          [&](QStringList &names, const QString &) {
              second(names)->setMedium(doc(names.at(2))->medium());
          },
          { 1, 3, 3, 7 },
          0 },
        { "NoLongerText",
          [&](QStringList &names, const QString &) {
              second(names)->setRendererType(VKTRendererTypeImage);
          },
          { 1, 0, 3, 4 },
          0 },
        { "Deleted",
          [&](QStringList &names, const QString &) { project()->deleteObject(second(names)); },
          { 1, 3, 4 },
          0 },
        { "NewDocument",
          [&](QStringList &names, const QString &code) {
              names.append(names.first() + u"New"_s);
              codeWith(quoteText(textDocument(names.last(), u"f g h i"_s), 0, 5), code);
          },
          { 1, 1, 3, 3, 8 },
          0,
          // The project's own context does not count the new document's unsaved quotation.
          QList<double> { 1, 1, 3, 0, 5 } },
    };
    VKTTagDocumentTableOptions words;
    words.setCountWords(true);
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case &c = cases.at(index);
        SCOPED_TRACE(c.name);
        const QString code(QChar(char16_t(u'P' + index))); // each case its own code and documents
        QStringList names;
        for (const QString &text : { u"alpha beta"_s, u"gamma delta"_s, u"a b c d e"_s }) {
            names.append(QLatin1StringView(c.name) + QString::number(names.size()));
            codeWith(quoteText(textDocument(names.last(), text), 0, 5), code);
        }
        save();
        c.change(names, code);

        // As a worker starts: permanent IDs first, then its children.
        Platform::Error error;
        ASSERT_TRUE(VKTModel::obtainPermanentIDsForInsertedObjects(project(), &error));
        ASSERT_TRUE(VKTModel::obtainPermanentIDsForInsertedObjects(stores.library(), &error));
        const QList<Platform::ObjectID> documents = documentIDs(names);
        const QList<Platform::ObjectID> codes = tagIDs(code);
        auto sameQueue = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        sameQueue->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(sameQueue.get(),
                                                 stores.library()->shared_from_this());
        auto worker = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        worker->setParentContext(project()->shared_from_this());
        auto workerLibrary = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        workerLibrary->setParentContext(stores.library()->shared_from_this());
        const QUrl libraryData = VKTModel::dataURL(stores.library());
        workerLibrary->performAndWait(
            [&] { VKTModel::setDataURL(workerLibrary.get(), libraryData); });
        worker->performAndWait(
            [&] { VKTModel::setLibraryManagedObjectContext(worker.get(), workerLibrary); });

        const struct
        {
            const char *name;
            Platform::ManagedObjectContext *context;
            QList<double> words;
        } contexts[] { { "project", project(), c.inProject.value_or(c.words) },
                       { "same queue", sameQueue.get(), c.words },
                       { "worker", worker.get(), c.words } };
        for (const auto &in : contexts) {
            SCOPED_TRACE(in.name);
            Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
            std::shared_ptr<VKTTagDocumentTable> table;
            in.context->performAndWait([&] {
                table = VKTTagDocumentTable::make(Platform::ObjectID(), documents, {}, codes, {},
                                                  words.copy(), {}, in.context);
            });
            ASSERT_TRUE(table);
            EXPECT_EQ(grid(table).value(0), in.words);
            const auto lines = sink.lines();
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const auto &line) {
                                        return line.message.startsWith(
                                            u"Cannot find content handle data"_s);
                                    }),
                      c.warnings);
        }
        project()->rollback(); // the next case starts from the saved project
    }
}

TEST_F(TagDocumentTable, SidesLeftEmpty)
{
    makeWorkedExample();
    // Exactly one empty side makes no table; both empty an empty one.
    EXPECT_FALSE(tagDocumentTable({ u"doc1"_s }, {}, u""_s, {}));
    EXPECT_FALSE(tagDocumentTable({}, {}, u"A"_s, {}));
    const auto empty = tagDocumentTable({}, {}, u""_s, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->numberOfColumnsWithOrientation(0, true, true), 1);
    EXPECT_EQ(*empty->resultForColumn(0, 0, 0), Value());
}

TEST_F(TagDocumentTable, PositionsOutsideTheTableAnswerNone)
{
    makeWorkedExample();
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {});
    ASSERT_TRUE(table);
    struct Position
    {
        qint64 column, row;
        bool found;
    };
    for (const Position &p : std::initializer_list<Position> { { -1, 0, false },
                                                               { 0, -1, false },
                                                               { 4, 0, false },
                                                               { 0, 3, false },
                                                               { 4, 2, false },
                                                               { 3, 3, false },
                                                               { 3, 2, true },
                                                               { 2, 1, true } }) {
        EXPECT_EQ(table->resultForColumn(p.column, p.row, 0).has_value(), p.found)
            << p.column << ", " << p.row;
    }
    EXPECT_TRUE(table->objectIDForEntityOfType(VKTEntityTypeDocument, 3, 0, 0).isNull());
    EXPECT_TRUE(table->objectIDForEntityOfType(VKTEntityTypeQuotation, 0, 0, 0).isNull());
    EXPECT_TRUE(table->objectIDForEntityOfType(VKTEntityTypeTag, 0, -1, 0).isNull());
    EXPECT_EQ(table->numberOfItemsForAxis(0, 0, false, false), 3);
    EXPECT_EQ(table->numberOfItemsForAxis(1, 0, true, false), 3);
}

TEST_F(TagDocumentTable, CancelledRunYieldsNoTable)
{
    makeWorkedExample();
    for (const bool countWords : { false, true }) {
        VKTTagDocumentTableOptions options;
        options.setCountWords(countWords);
        VKTProgressMonitor monitor;
        monitor.cancel();
        std::shared_ptr<VKTTagDocumentTable> table;
        monitor.performBlock([&] {
            table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, options);
        });
        EXPECT_FALSE(table);
        VKTProgressMonitor running;
        running.performBlock([&] {
            table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, options);
        });
        EXPECT_TRUE(table);
    }
}

// A monitor that answers "cancelled" from its (after + 1)-th question on, and counts them.
class CancellingMonitor : public VKTProgressMonitor
{
public:
    explicit CancellingMonitor(int after)
        : m_after(after)
    { }
    bool isCancelled() const override
    {
        return ++asked > m_after || VKTProgressMonitor::isCancelled();
    }
    mutable std::atomic<int> asked { 0 };

private:
    const int m_after;
};

// Word counting asks along the whole run, the reading of media, metadata and texts ahead
// included: a cancellation seen at any of its questions yields no table, never a partial one.
TEST_F(TagDocumentTable, WordCountingCancelledAtAnyQuestionYieldsNoTable)
{
    QStringList names;
    for (const QString &text : { u"alpha beta"_s, u"gamma delta"_s, u"a b c d e"_s }) {
        names.append(u"text"_s + QString::number(names.size()));
        codeWith(quoteText(textDocument(names.last(), text), 0, 5), u"A"_s);
        codeWith(quoteText(layerOf(names.last()), 6, 3), u"B"_s);
    }
    save();
    VKTTagDocumentTableOptions words;
    words.setCountWords(true);
    const QList<Platform::ObjectID> documents = documentIDs(names);
    const QList<Platform::ObjectID> codes = tagIDs(u"AB"_s);
    // Each run in a fresh child of the project, so that it reads every text ahead again.
    const auto run = [&](CancellingMonitor &monitor) {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        std::shared_ptr<VKTTagDocumentTable> table;
        monitor.performBlock([&] {
            table = VKTTagDocumentTable::make(Platform::ObjectID(), documents, {}, codes, {},
                                              words.copy(), {}, child.get());
        });
        return table;
    };
    CancellingMonitor whole(std::numeric_limits<int>::max());
    const auto table = run(whole);
    ASSERT_TRUE(table);
    const QList<QList<double>> counted = grid(table);
    EXPECT_EQ(counted.value(0), (QList<double> { 1, 1, 3, 5 }));
    ASSERT_GT(whole.asked, 0);
    // How often a run asks depends on which thread reads which text: a run that was never told
    // "cancelled" gives the whole table.
    for (int after = 0; after < whole.asked + 2; ++after) {
        SCOPED_TRACE(after);
        CancellingMonitor monitor(after);
        const auto answer = run(monitor);
        if (monitor.asked > after)
            EXPECT_FALSE(answer);
        else
            EXPECT_EQ(answer ? grid(answer) : QList<QList<double>>(), counted);
    }
}

// A monitor that records the units its tasks are given and completed.
class TagDocumentRecordingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        begun.append(units);
        VKTProgressMonitor::beginTask(units);
    }
    void updateTask(quint64 units) override
    {
        completed += units;
        VKTProgressMonitor::updateTask(units);
    }
    QList<quint64> begun;
    quint64 completed = 0;
};

TEST_F(TagDocumentTable, TermOfAnotherTypeRestrictsNothingAndAdvancesThreeTimes)
{
    makeWorkedExample();
    auto memos = VKTEphemeralQueryTerm::make();
    memos->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeMemo));
    memos->setOperation(VKTComputationQueryOperationIdentity);
    TagDocumentRecordingMonitor monitor;
    std::shared_ptr<VKTTagDocumentTable> table;
    monitor.performBlock([&] {
        table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {},
                                 VKTTagDocumentTableOptions(), { memos });
    });
    ASSERT_TRUE(table);
    EXPECT_EQ(grid(table),
              (QList<QList<double>> { { 3, 0, 3, 6 }, { 1, 2, 3, 6 }, { 4, 2, 6, 12 } }));
    // Outer task of 2; the first inner task: the term three times and the five entities; the
    // second: the two codes and the end.
    EXPECT_EQ(monitor.begun, (QList<quint64> { 2, 8, 3 }));
    EXPECT_EQ(monitor.completed, 8u + 1 + 3 + 1);
}

TEST_F(TagDocumentTable, EntitiesDeletedAfterTheComputationAreLeftOut)
{
    makeWorkedExample();
    const auto table = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {});
    ASSERT_TRUE(table);
    VKTDocument *deleted = doc(u"doc1"_s);
    project()->deleteObject(deleted);
    save();
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(table->documentsInContext(project()), QList<VKTEntity *> { doc(u"doc2"_s) });
    EXPECT_FALSE(table->documentObjectForColumn(0, 0, 0, project()));
    EXPECT_EQ(table->tagObjectForColumn(0, 1, 0, project()), tag(u"B"_s));
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message.startsWith(u"Cannot fetch object with ID "_s);
    }));
    // The numbers stay those of the computation.
    EXPECT_EQ(absolute(table, 0, 0), 3);
}

TEST(TagDocumentTableOptions, DefaultsCopiesAndEquality)
{
    VKTTagDocumentTableOptions options;
    EXPECT_TRUE(options.showsExtendedHeaders() && options.rowTotals() && options.columnTotals()
                && options.absoluteFrequencies());
    EXPECT_FALSE(options.rowRelativeFrequencies() || options.columnRelativeFrequencies()
                 || options.tableRelativeFrequencies() || options.countWords()
                 || options.normalizeCounts() || options.binarizeCounts());
    EXPECT_EQ(options.orientation(), 0u);

    options.setBinarizeCounts(true);
    options.setOrientation(1);
    const auto copy = options.copy();
    EXPECT_TRUE(copy->isEqual(&options));
    EXPECT_EQ(copy->hash(), options.hash());
    // Each switch on its own tells two options apart.
    using Options = VKTTagDocumentTableOptions;
    const QList<std::pair<bool (Options::*)() const, void (Options::*)(bool)>> switches {
        { &Options::showsExtendedHeaders, &Options::setShowsExtendedHeaders },
        { &Options::rowTotals, &Options::setRowTotals },
        { &Options::columnTotals, &Options::setColumnTotals },
        { &Options::absoluteFrequencies, &Options::setAbsoluteFrequencies },
        { &Options::rowRelativeFrequencies, &Options::setRowRelativeFrequencies },
        { &Options::columnRelativeFrequencies, &Options::setColumnRelativeFrequencies },
        { &Options::tableRelativeFrequencies, &Options::setTableRelativeFrequencies },
        { &Options::countWords, &Options::setCountWords },
        { &Options::normalizeCounts, &Options::setNormalizeCounts },
        { &Options::binarizeCounts, &Options::setBinarizeCounts },
    };
    for (const auto &[getter, setter] : switches) {
        const auto changed = options.copy();
        ((*changed).*setter)(!((*changed).*getter)());
        EXPECT_FALSE(changed->isEqual(&options));
    }
    auto other = options.copy();
    other->setOrientation(2);
    EXPECT_FALSE(other->isEqual(&options));
    EXPECT_FALSE(options.isEqual(nullptr));
}

} // namespace

namespace {

// Seeded random projects of 2–8 text documents (words of the letters a–e between single
// blanks), 10–200 quotations of random ranges and of ranges identical to, nested in or touching
// one placed before, with random codes of 2–10, document and code groups, a random selection, in
// every second project a quotation filter (the quotations coded with some of the codes) and in
// every third a code filter, against the codings, quotations and layers read back from the saved
// store with SQLite and the generator's record of each quotation's range, and the computation
// written out as described: a dense count per document and key, cells as sums over the
// documents of each document-side entity, totals, normalisation and the relative values visited
// column by column in display order. Words are counted here as maximal runs of letters inside
// the united ranges, which is what word boundaries give for such texts.
class TagDocumentTableProperty : public AnalysisTablesTest::TagDocumentFixture,
                                 public ::testing::WithParamInterface<int>
{
};

struct RecordedQuotation
{
    qint64 key;
    qint64 location, length;
};

TEST_P(TagDocumentTableProperty, MatchesTheDenseComputation)
{
    QRandomGenerator random(quint32(GetParam()) * 7919u + 17u);
    const int documents = 2 + int(random.bounded(7));
    const QString codeLetters = u"ABCDEFGHIJ"_s.left(2 + int(random.bounded(9)));
    QStringList texts;
    QList<VKTLayer *> layers;
    for (int d = 0; d < documents; ++d) {
        QStringList words;
        for (int w = 0, count = 8 + int(random.bounded(12)); w < count; ++w) {
            QString word;
            for (int l = 0, length = 2 + int(random.bounded(5)); l < length; ++l)
                word.append(QChar(u'a' + random.bounded(5)));
            words.append(word);
        }
        texts.append(words.join(u' '));
        layers.append(textDocument(u"d%1"_s.arg(d), texts.last()));
    }
    // Each quotation's range and text as generated; which document holds it and which codes it
    // has is read back from the store.
    QList<RecordedQuotation> recorded;
    QList<std::pair<int, RecordedQuotation>> placed;
    for (int q = 0, count = 10 + int(random.bounded(191)); q < count; ++q) {
        const quint32 shape = random.bounded(4);
        int document = int(random.bounded(documents));
        const qint64 size = texts.at(document).size();
        qint64 location = random.bounded(size);
        qint64 length = 1 + random.bounded(std::min<qint64>(15, size - location));
        if (shape != 0 && !placed.isEmpty()) {
            // Identical to, nested in or touching a quotation placed before.
            const auto &[otherDocument, other] = placed.at(random.bounded(placed.size()));
            const qint64 otherSize = texts.at(otherDocument).size();
            const qint64 otherEnd = other.location + other.length;
            if (shape == 1) {
                document = otherDocument;
                location = other.location;
                length = other.length;
            } else if (shape == 2) {
                document = otherDocument;
                location = other.location + random.bounded(other.length);
                length = 1 + random.bounded(otherEnd - location);
            } else if (otherEnd < otherSize) {
                document = otherDocument;
                location = otherEnd;
                length = 1 + random.bounded(std::min<qint64>(15, otherSize - location));
            }
        }
        QString codes;
        for (const QChar letter : codeLetters)
            if (random.bounded(3) == 0)
                codes.append(letter);
        if (codes.isEmpty())
            codes = codeLetters.at(random.bounded(codeLetters.size()));
        VKTQuotation *quotation
            = quoteText(layers.at(document), quint64(location), quint64(length));
        codeWith(quotation, codes);
        recorded.append({ quotation->objectID().key(), location, length });
        placed.append({ document, recorded.last() });
    }
    for (const QChar letter : codeLetters)
        tag(letter);
    QString filterCodes;
    for (const QChar letter : codeLetters)
        if (filterCodes.isEmpty() || random.bounded(2))
            filterCodes.append(letter);
    const bool filtered = GetParam() % 2 == 1;
    // Two document groups and two code groups of random members (possibly none).
    QList<QList<int>> documentGroupMembers;
    QStringList codeGroupMembers;
    for (int g = 0; g < 2; ++g) {
        QList<int> members;
        QStringList names;
        for (int d = 0; d < documents; ++d) {
            if (random.bounded(2)) {
                members.append(d);
                names.append(u"d%1"_s.arg(d));
            }
        }
        documentGroupMembers.append(members);
        documentGroup(u"G%1"_s.arg(g), names);
        QString codes;
        for (const QChar letter : codeLetters)
            if (random.bounded(2))
                codes.append(letter);
        codeGroupMembers.append(codes);
        tagGroup(u"H%1"_s.arg(g), codes);
    }
    save();
    // The selection: at least one document and one code.
    QStringList selectedDocuments;
    QList<QList<int>> documentSides;
    for (int d = 0; d < documents; ++d) {
        if (d == 0 || random.bounded(2)) {
            selectedDocuments.append(u"d%1"_s.arg(d));
            documentSides.append(QList<int> { d });
        }
    }
    QStringList selectedDocumentGroups;
    for (int g = 0; g < 2; ++g) {
        if (random.bounded(2)) {
            selectedDocumentGroups.append(u"G%1"_s.arg(g));
            documentSides.append(documentGroupMembers.at(g));
        }
    }
    QString selectedCodes;
    QStringList keys;
    for (const QChar letter : codeLetters) {
        if (selectedCodes.isEmpty() || random.bounded(2)) {
            selectedCodes.append(letter);
            keys.append(letter);
        }
    }
    QStringList selectedCodeGroups;
    for (int g = 0; g < 2; ++g) {
        if (random.bounded(2)) {
            selectedCodeGroups.append(u"H%1"_s.arg(g));
            keys.append(codeGroupMembers.at(g));
        }
    }
    // In every third project a code filter lets only the first selected code pass: the other
    // codes leave the table, the code groups stay with what is left of their members.
    const bool codeFiltered = GetParam() % 3 == 2;
    if (codeFiltered) {
        const QChar allowed = selectedCodes.at(0);
        const qsizetype individuals = selectedCodes.size();
        QStringList filteredKeys { QString(allowed) };
        for (qsizetype k = individuals; k < keys.size(); ++k)
            filteredKeys.append(keys.at(k).contains(allowed) ? QString(allowed) : QString());
        keys = filteredKeys;
    }

    const AnalysisTablesTest::StoredCodings stored
        = AnalysisTablesTest::readStoredCodings(stores.projectStorePath());
    const auto keyOfDocument = [&](int d) { return layers.at(d)->document()->objectID().key(); };
    QSet<qint64> filterKeys;
    for (const QChar letter : filterCodes)
        filterKeys.insert(tag(letter)->objectID().key());
    VKTEphemeralQueryTerms terms;
    if (filtered)
        terms.append(VKTEphemeralQueryTermFilters::quotationFilterByTags(tags(filterCodes),
                                                                         VKTEntityFilterModeAny));
    if (codeFiltered) {
        auto only = VKTEphemeralQueryTerm::make();
        only->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag));
        only->setOperation(VKTComputationQueryOperationIdentity);
        only->setEntity(tag(selectedCodes.at(0)));
        terms.append(only);
    }
    for (const bool countWords : { false, true }) {
        // The count of each document and key.
        QList<QList<double>> counts(documents, QList<double>(keys.size(), 0));
        for (int d = 0; d < documents; ++d) {
            for (qsizetype k = 0; k < keys.size(); ++k) {
                QList<bool> covered(texts.at(d).size(), false);
                int quotations = 0;
                for (const RecordedQuotation &record : recorded) {
                    const QSet<qint64> codes = stored.codesOfQuotation.value(record.key);
                    const bool keyed
                        = std::any_of(keys.at(k).begin(), keys.at(k).end(), [&](QChar c) {
                              return codes.contains(tag(c)->objectID().key());
                          });
                    if (stored.documentOfQuotation.value(record.key, -1) != keyOfDocument(d)
                        || !keyed || (filtered && !codes.intersects(filterKeys)))
                        continue;
                    ++quotations;
                    for (qint64 i = record.location; i < record.location + record.length; ++i)
                        covered[i] = true;
                }
                int words = 0;
                for (qsizetype i = 0; i < covered.size(); ++i) {
                    const bool letter = covered[i] && texts.at(d).at(i) != u' ';
                    const bool before = i > 0 && covered[i - 1] && texts.at(d).at(i - 1) != u' ';
                    if (letter && !before)
                        ++words;
                }
                counts[d][k] = countWords ? words : quotations;
            }
        }
        for (const bool normalize : { false, true }) {
            for (const quint64 orientation : { quint64(0), quint64(1) }) {
                VKTTagDocumentTableOptions options;
                options.setCountWords(countWords);
                options.setNormalizeCounts(normalize);
                options.setOrientation(orientation);
                const auto table
                    = tagDocumentTable(selectedDocuments, selectedDocumentGroups, selectedCodes,
                                       selectedCodeGroups, options, terms);
                ASSERT_TRUE(table);
                const qsizetype D = documentSides.size();
                const qsizetype K = keys.size();
                // Cells and totals by (document side, key); index D or K is the total.
                QList<QList<Value>> values(D + 1, QList<Value>(K + 1));
                for (qsizetype e = 0; e < D; ++e) {
                    for (qsizetype k = 0; k < K; ++k) {
                        for (const int d : documentSides.at(e))
                            values[e][k].absoluteFrequency += counts[d][k];
                        values[e][k].binaryFrequency = values[e][k].absoluteFrequency > 0;
                        values[e][K].absoluteFrequency += values[e][k].absoluteFrequency;
                        values[e][K].binaryFrequency += values[e][k].binaryFrequency;
                    }
                }
                if (normalize) {
                    double largest = 0;
                    for (qsizetype e = 0; e < D; ++e)
                        largest = std::max(largest, values[e][K].absoluteFrequency);
                    for (qsizetype e = 0; e < D; ++e) {
                        const double total = values[e][K].absoluteFrequency;
                        const double multiplier = total != 0 ? largest / total : 1;
                        for (qsizetype k = 0; k <= K; ++k)
                            values[e][k].absoluteFrequency *= multiplier;
                    }
                }
                for (qsizetype k = 0; k < K; ++k) {
                    for (qsizetype e = 0; e < D; ++e) {
                        values[D][k].absoluteFrequency += values[e][k].absoluteFrequency;
                        values[D][k].binaryFrequency += values[e][k].binaryFrequency;
                    }
                }
                for (qsizetype e = 0; e < D; ++e) {
                    values[D][K].absoluteFrequency += values[e][K].absoluteFrequency;
                    values[D][K].binaryFrequency += values[e][K].binaryFrequency;
                }
                // Relative values in display coordinates of the computation.
                const qsizetype C = orientation == 0 ? D : K;
                const qsizetype R = orientation == 0 ? K : D;
                const auto at = [&](qsizetype c, qsizetype r) -> Value & {
                    return orientation == 0 ? values[c][r] : values[r][c];
                };
                const auto quotient = [](double a, double b) { return b != 0 ? a / b : 0; };
                const double grand = at(C, R).absoluteFrequency;
                for (qsizetype c = 0; c <= C; ++c) {
                    for (qsizetype r = 0; r <= R; ++r) {
                        Value &v = at(c, r);
                        if (c < C && r < R) {
                            v.rowRelativeFrequency
                                = quotient(v.absoluteFrequency, at(C, r).absoluteFrequency);
                            v.columnRelativeFrequency
                                = quotient(v.absoluteFrequency, at(c, R).absoluteFrequency);
                            v.tableRelativeFrequency = quotient(v.absoluteFrequency, grand);
                        } else if (c < C) {
                            v.rowRelativeFrequency = quotient(v.absoluteFrequency, grand);
                            for (qsizetype i = 0; i < R; ++i) {
                                v.columnRelativeFrequency += at(c, i).columnRelativeFrequency;
                                v.tableRelativeFrequency += at(c, i).tableRelativeFrequency;
                            }
                        } else if (r < R) {
                            v.columnRelativeFrequency = quotient(v.absoluteFrequency, grand);
                            for (qsizetype i = 0; i < C; ++i) {
                                v.rowRelativeFrequency += at(i, r).rowRelativeFrequency;
                                v.tableRelativeFrequency += at(i, r).tableRelativeFrequency;
                            }
                        } else {
                            for (qsizetype i = 0; i < C; ++i) {
                                v.rowRelativeFrequency += at(i, R).rowRelativeFrequency;
                                v.tableRelativeFrequency += at(i, R).tableRelativeFrequency;
                            }
                            for (qsizetype i = 0; i < R; ++i)
                                v.columnRelativeFrequency += at(C, i).columnRelativeFrequency;
                        }
                    }
                }
                for (qsizetype c = 0; c <= C; ++c) {
                    for (qsizetype r = 0; r <= R; ++r) {
                        const auto value = table->resultForColumn(c, r, orientation);
                        ASSERT_TRUE(value);
                        const Value &expected = at(c, r);
                        const auto where = [&] {
                            return ::testing::Message()
                                << "seed " << GetParam() << " words " << countWords
                                << " normalised " << normalize << " orientation " << orientation
                                << " at " << c << ", " << r;
                        };
                        EXPECT_DOUBLE_EQ(value->absoluteFrequency, expected.absoluteFrequency)
                            << where();
                        EXPECT_DOUBLE_EQ(value->binaryFrequency, expected.binaryFrequency)
                            << where();
                        EXPECT_NEAR(value->rowRelativeFrequency, expected.rowRelativeFrequency,
                                    1e-12)
                            << where();
                        EXPECT_NEAR(value->columnRelativeFrequency,
                                    expected.columnRelativeFrequency, 1e-12)
                            << where();
                        EXPECT_NEAR(value->tableRelativeFrequency, expected.tableRelativeFrequency,
                                    1e-12)
                            << where();
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, TagDocumentTableProperty, ::testing::Range(0, 50));

} // namespace
