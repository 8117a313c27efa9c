// Makes the library the migration's run starts on (migration_path.py): two projects made
// through the headless library and the actions the program performs — "Field notes" with a coded
// text document and "Transcripts" with an interview transcript (speakers and timestamps) coded
// twice — then left as the previous release left its data (the older-data builder): every store
// at model version 13 and the record at 569.
//
//   MigrationLibraryMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" for each and "relabelled 569", and exits 0, or names the step that
//     failed and exits 1.

#include "../Migration/LegacyLibraryBuilder.h"
#include "ProjectMaker.h"

#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/VKTResourceManager.h"
#include "Positions/VKTTextLocator.h"

#include <QApplication>
#include <QMap>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Passage
{
    // The element of its line in the document's page and the offset in it, and the place in the
    // whole text (UTF-16), as the text editor's selection gives both.
    quint32 element;
    quint32 offset;
    quint64 location;
    quint32 length;
    QString code;
};

int makeProject(const QString &name, const QString &documentName, const QString &text,
                const QList<Passage> &passages)
{
    return ProjectMaker::make(name, [&](const auto &controller, VKTProject *project) {
        const auto document
            = std::make_shared<VKTCreateTextDocumentAction>(project, documentName, text);
        if (const auto result = VKTActions::performAction(controller, document); !result
            || !result->isSuccess() || !document->document()
            || document->document()->layers().isEmpty())
            return ProjectMaker::failed("creating the document", result);
        VKTLayer *layer = document->document()->layers().first();
        // The passages of one code are quoted and coded in one step, each a quotation.
        QStringList codes;
        QMap<QString, QList<VKTLocatorPtr>> locators;
        for (const Passage &passage : passages) {
            if (!codes.contains(passage.code))
                codes.append(passage.code);
            locators[passage.code].append(std::make_shared<VKTTextLocator>(
                VKTHTMLRangeMakeWithTextOffsetsInElement(passage.element, passage.offset,
                                                         passage.offset + passage.length),
                VKTNaturalRangeMake(passage.location, passage.length)));
        }
        for (const QString &code : codes) {
            const auto coding
                = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    layer, locators.value(code), QStringList { code });
            if (const auto result = VKTActions::performAction(controller, coding);
                !result || !result->isSuccess())
                return ProjectMaker::failed("coding a passage", result);
        }
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The notes of many visits: the first passage coded, then every visit's line.
    QString notes = u"Visit to the allotment: the gardeners share their tools and their "
                    u"harvest, and nobody locks the shed.\n"_s;
    QList<Passage> visits { { 2, 24, 24, 31, u"Sharing"_s } };
    for (int visit = 1; visit <= 1500; ++visit) {
        const QString line = u"Visit %1: the beds were watered.\n"_s.arg(visit, 4, 10, QChar(u'0'));
        visits.append({ quint32(2 + 2 * visit), 0, quint64(notes.size()), quint32(line.size() - 1),
                        u"Visits"_s });
        notes += line;
    }
    if (makeProject(u"Field notes"_s, u"Allotment"_s, notes, visits) != 0)
        return 1;
    const QString transcript = u"[00:00:04] Interviewer: When did you start?\n"
                               u"[00:00:09] Ana: Two years ago, after I moved here.\n"_s;
    // "Two years ago" and "after I moved here"
    if (makeProject(u"Transcripts"_s, u"Interview Ana"_s, transcript,
                    { { 4, 16, 60, 13, u"Beginnings"_s }, { 4, 31, 75, 18, u"Moving"_s } })
        != 0)
        return 1;
    const QUrl data = VKTResourceManager::sharedResourceManager().applicationDataURL();
    if (!LegacyLibraryBuilder::relabel(data, u"13"_s, 569)) {
        std::fprintf(stderr, "relabelling the stores failed\n");
        return 1;
    }
    std::printf("relabelled 569\n");
    return 0;
}
