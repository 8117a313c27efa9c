// Focus-group coding through the perform pipeline on a headless project: 50 transcripts of 200
// speaker turns each (eight speakers, every turn a marked paragraph and one that joins it), the
// speakers found, then their turns coded (10,000 quotations and codings, saved) and undone. The
// goal is 10 s for the coding run; the counter "ratio" is the run divided by it.

#include "BenchHeadlessProject.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "CodingTools/VKTCodingFocusGroupsAction.h"
#include "CodingTools/VKTCreateFocusGroupsCodingAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Together these fix the expected result: 50 × 200 = 10,000 codings, which the benchmark checks
// before it reports a time.
constexpr int focusGroupTranscripts = 50;
constexpr int turnsPerTranscript = 200;
constexpr double focusGroupGoalMilliseconds = 10'000.0;

// One transcript in QHTML2 markup with element IDs.
QString transcriptHTML()
{
    QString body;
    int id = 1;
    // Each turn uses four IDs, two for the paragraphs and two for their spans: turn 0 takes 1 to
    // 4, turn 1 takes 5 to 8, and turn 199 ends at 800. Speakers go round from 0 to 7, so each has
    // 25 turns in a transcript. Only the first paragraph of a turn holds a colon; a second one
    // would change what the colon pattern can find.
    for (int turn = 0; turn < turnsPerTranscript; ++turn) {
        body += u"<p id=\"%1\"><span id=\"%2\">Speaker %3: turn %4, in a few words.</span></p>"_s
                    .arg(id)
                    .arg(id + 1)
                    .arg(turn % 8)
                    .arg(turn);
        body
            += u"<p id=\"%1\"><span id=\"%2\">More of that turn, unmarked.</span></p>"_s.arg(id + 2)
                   .arg(id + 3);
        id += 4;
    }
    return u"<html><body>%1</body></html>"_s.arg(body);
}

// Adds no fields of its own, so the fill callback depends on nothing but what the base class has
// set up; library must be set there before the callback runs.
class TranscriptProject : public BenchHeadlessProject
{
public:
    TranscriptProject()
        : BenchHeadlessProject(u"focus-groups-bench"_s, u"Focus Groups"_s,
                               [this](Platform::ManagedObjectContext &context) { fill(context); })
    {
        // The content handles made in fill are given the library's context rather than the
        // project's, so the library is saved once they all exist.
        library->save();
    }

private:
    void fill(Platform::ManagedObjectContext &context)
    {
        Platform::ManagedObjectContext *libraryContext = library->managedObjectContext().get();
        VKTRelation::createDefaultRelationsForManagedObjectContext(&context);
        // All transcripts have the same text, so one parse, one lookup table and one archive serve
        // the 50 documents. Text that differed between documents would need a table for each,
        // since a table describes the positions in one text.
        const QString html = transcriptHTML();
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        const auto table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));
        const QByteArray tableBytes = Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(table)), false);
        VKTProject *project
            = dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
                context, VKTProject::entityName(), {}, {}, nullptr));
        for (int d = 0; d < focusGroupTranscripts; ++d) {
            auto *document = VKTDocument::insertInManagedObjectContext(&context);
            document->setNumberValue(quint64(d + 1));
            document->setName(u"Group %1"_s.arg(d + 1));
            document->setRendererType(VKTRendererTypeText);
            document->setProject(project);
            auto *medium = VKTMedium::insertInManagedObjectContext(&context);
            medium->setName(document->name());
            // The handle gets the library's context, while the medium that refers to it lives in
            // the project's context.
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, libraryContext));
            document->setMedium(medium);
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(&context);
            metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
            metadatum->setMedium(medium);
            metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
                tableBytes, QString(), u"public.data"_s, libraryContext));
            VKTLayer::insertInManagedObjectContext(&context)->setDocument(document);
        }
    }
};

double focusGroupMilliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

void BM_FocusGroupCodingOfFiftyTranscripts(benchmark::State &state)
{
    for (auto _ : state) {
        // A new project for each iteration, so no codings or undo steps are left from an earlier
        // one. Building it is outside the manual time.
        TranscriptProject bench;
        if (!bench.controller) {
            state.SkipWithError("the project did not open");
            return;
        }
        QList<VKTDocument *> documents;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *bench.controller->managedObjectContext(), VKTDocument::entityName()))
            documents.append(dynamic_cast<VKTDocument *>(object));

        QElapsedTimer timer;
        timer.start();
        const auto find = std::make_shared<VKTCreateFocusGroupsCodingAction>(
            documents, VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon));
        VKTActions::performAction(bench.controller, find);
        const qint64 found = timer.nsecsElapsed();
        timer.restart();
        // Eight because the transcripts number their speakers with turn % 8. The timer is already
        // running again here, so this check and the making of the next action count towards the
        // coding time, as the check after the coding counts towards the undo.
        if (!find->coding() || find->coding()->speakers.size() != 8) {
            state.SkipWithError("the speakers were not found");
            return;
        }
        const auto code = std::make_shared<VKTCodingFocusGroupsAction>(find->coding());
        const VKTActionResultPtr result = VKTActions::performAction(bench.controller, code);
        const qint64 coded = timer.nsecsElapsed();
        timer.restart();
        // One coding per marked paragraph, 50 × 200 = 10,000. If the unmarked paragraphs were
        // taken as turns of their own instead of joining the one before, the count would differ
        // and the run would be rejected.
        if (!result->isSuccess()
            || code->numberOfCodings() != focusGroupTranscripts * turnsPerTranscript) {
            state.SkipWithError("the coding failed");
            return;
        }
        // A single undo has to take back the whole coding run. Pending changes are processed
        // before the timer is read, so that work is part of undo_ms and done before the quotations
        // are counted.
        bench.controller->undoManager()->undo();
        bench.controller->managedObjectContext()->processPendingChanges();
        const qint64 undone = timer.nsecsElapsed();
        // The project is filled without quotations, so a full undo brings the count back to zero.
        if (Platform::ObjectStoreConvenience::countOf(*bench.controller->managedObjectContext(),
                                                      VKTQuotation::entityName())
            != 0) {
            state.SkipWithError("the undo left quotations");
            return;
        }

        state.counters["find_ms"] = focusGroupMilliseconds(found);
        state.counters["coding_ms"] = focusGroupMilliseconds(coded);
        state.counters["undo_ms"] = focusGroupMilliseconds(undone);
        state.counters["goal_ms"] = focusGroupGoalMilliseconds;
        // Only the coding is held against the goal, not the search or the undo: 2,500 ms of coding
        // gives 0.25, and anything above 1 misses it.
        state.counters["ratio"] = focusGroupMilliseconds(coded) / focusGroupGoalMilliseconds;
        state.SetIterationTime(double(coded) / 1e9);
    }
}
// One iteration, as each builds a whole project. The counters are assigned, not summed, so with
// more iterations they would show the last one alone.
BENCHMARK(BM_FocusGroupCodingOfFiftyTranscripts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
