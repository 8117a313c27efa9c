// Makes the project the margin's run opens (margin_path.py), through the headless library and
// project controllers and the same actions the program performs: the project "Margin study" with
// one text document, "Interview 1", and three coded quotations — the first two overlapping, the
// second with three codes, the third alone further down — each code in its own colour.
//
//   MarginProjectMaker [long]
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//     With "long" the document is a long interview of many lines, and its passages lie far
//     apart: "Student engagement" on line 60, an uncoded passage on line 64, two consecutive
//     lines coded apart on lines 70 and 71, "Work" near the end.

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Margin study"_s;

// Two paragraphs; the passages below are UTF-16 ranges of this text.
const QString interview
    = u"Q1: How did you cope in the first week? A1: We met every morning at the cafe; my family "
      u"helped, and talking about it was the hardest part of the day.\n"
      u"Q2: What changed in the second month? A2: The mornings got calmer, and I could go back to "
      u"work for a few hours without calling home.\n"_s;

// A passage in one line of the document's page (the element of its line: the page holds each
// line in a span, the first with the element 2, each break between two lines one more) and in
// the whole text (each line ends with one separator), as the text editor's selection gives both.
struct Passage
{
    quint32 element;
    quint32 offset;
    quint64 location;
    quint32 length;
    QStringList codes;
    // The codes' colours, one for each.
    QStringList colours;
};

// The first two overlap ("A1: … at the cafe" and "at the cafe; … about it"), the second has
// three codes; the third is the second answer.
const QList<Passage> passages {
    { 2, 40, 40, 36, { u"Coping"_s }, { u"#D02020"_s } },
    { 2,
      65,
      65,
      51,
      { u"Family"_s, u"Routine"_s, u"Support"_s },
      { u"#20A020"_s, u"#2060E0"_s, u"#E08000"_s } },
    { 4, 38, 188, 94, { u"Work"_s }, { u"#9020C0"_s } },
};

// One line per paragraph, each a little different, long enough to read but never wrapped in the
// editor's first width.
QString longInterview(int lines)
{
    QString text;
    for (int line = 0; line < lines; ++line)
        text += u"Line %1: the students talked.\n"_s.arg(
            QString::number(line + 1).rightJustified(3, u'0'));
    return text;
}

// A passage of the whole line \a line (from 0) of longInterview().
Passage longPassage(int line, const QStringList &codes, const QStringList &colours)
{
    const quint32 length = quint32(longInterview(1).size() - 1);
    return { quint32(2 + 2 * line), 0, quint64(line) * (length + 1), length, codes, colours };
}

int failed(const char *step, const VKTActionResultPtr &result)
{
    std::fprintf(stderr, "%s failed: %s\n", step,
                 result ? qPrintable(result->description()) : "no result");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const bool isLong = argc > 1 && qstrcmp(argv[1], "long") == 0;
    const QString text = isLong ? longInterview(160) : interview;
    const QList<Passage> coded = isLong
        ? QList<Passage> { longPassage(60, { u"Student engagement"_s }, { u"#20A020"_s }),
                           longPassage(64, {}, {}),
                           longPassage(70, { u"Coping"_s }, { u"#D02020"_s }),
                           longPassage(71, { u"Routine"_s }, { u"#2060E0"_s }),
                           longPassage(150, { u"Work"_s }, { u"#9020C0"_s }) }
        : passages;
    Platform::Error error;
    const auto library = VKTProjectLibraryController::makeStarted(
        VKTProjectLibraryControllerOptionHeadless | VKTProjectLibraryControllerOptionCheck, &error);
    if (!library) {
        std::fprintf(stderr, "the library's start failed: %s\n",
                     qPrintable(error.debugDescription()));
        return 1;
    }
    int status = 0;
    [&] {
        const auto create = std::make_shared<VKTCreateProjectAction>(projectName);
        if (const auto result = VKTActions::performAction(*library, create);
            !result || !result->isSuccess() || !create->projectProxy()) {
            status = failed("creating the project", result);
            return;
        }
        const auto controller = VKTProjectController::make(
            create->projectProxy(), VKTProjectControllerOptionHeadless, &error);
        if (!controller) {
            std::fprintf(stderr, "opening the project failed: %s\n",
                         qPrintable(error.debugDescription()));
            status = 1;
            return;
        }
        library->addProjectController(controller);
        const auto context = controller->managedObjectContext();
        auto *project = dynamic_cast<VKTProject *>(
            Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
        const auto document
            = std::make_shared<VKTCreateTextDocumentAction>(project, u"Interview 1"_s, text);
        if (const auto result = VKTActions::performAction(controller, document); !result
            || !result->isSuccess() || !document->document()
            || document->document()->layers().isEmpty()) {
            status = failed("creating the document", result);
        } else {
            VKTLayer *layer = document->document()->layers().first();
            for (const Passage &passage : coded) {
                const QList<VKTLocatorPtr> locators { std::make_shared<VKTTextLocator>(
                    VKTHTMLRangeMakeWithTextOffsetsInElement(passage.element, passage.offset,
                                                             passage.offset + passage.length),
                    VKTNaturalRangeMake(passage.location, passage.length)) };
                // A passage without codes is a quotation alone.
                if (passage.codes.isEmpty()) {
                    const auto quotation
                        = std::make_shared<VKTCreateQuotationsAction>(layer, locators);
                    if (const auto result = VKTActions::performAction(controller, quotation);
                        !result || !result->isSuccess()) {
                        status = failed("making a quotation", result);
                        break;
                    }
                    continue;
                }
                const auto coding
                    = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                        layer, locators, passage.codes);
                if (const auto result = VKTActions::performAction(controller, coding);
                    !result || !result->isSuccess()) {
                    status = failed("coding a passage", result);
                    break;
                }
                const QList<VKTTag *> tags = coding->tags();
                for (qsizetype i = 0; i < tags.size() && i < passage.colours.size(); ++i)
                    tags[i]->setColor(VKTColor::colorFromString(passage.colours[i], context.get()));
            }
        }
        if (status == 0 && !controller->save(&error)) {
            std::fprintf(stderr, "saving the project failed: %s\n",
                         qPrintable(error.debugDescription()));
            status = 1;
        }
        // Closed as the program closes a project, so that its store is shut down and the
        // program does not restore it from the working copy.
        if (!controller->close(true)) {
            std::fprintf(stderr, "closing the project failed\n");
            status = 1;
            controller->closeImmediately();
        }
    }();
    if (!library->shutdown(&error)) {
        std::fprintf(stderr, "the library's shutdown failed: %s\n",
                     qPrintable(error.debugDescription()));
        status = 1;
    }
    // The lock the library took is given back, as the program does when it quits: the program
    // would otherwise ask whether another user still has the library open.
    QFile::remove(VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile());
    if (status == 0)
        std::printf("made %s\n", qPrintable(projectName));
    return status;
}
