// Makes the project the word frequencies run opens (word_frequencies_path.py), through the
// headless library and project controllers and the same actions the program performs: the
// project "Word study" with two text documents and one coded passage.
//
//   WordsProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//   WordsProjectMaker clipboard
//     prints the text of the display's clipboard (what the program copied) and exits 0.
//
// With case ignored the words of both texts count: "the" 3 (only the first text's "The the
// THE"), "a" 4, "interview" 3, "and" 2, "or" 2, the numbers "2019", "45" and "3" once each, the
// halves of the hyphenated "well-known" and "follow-up" (words break at a hyphen) and the
// accented "café" and "naïve" once each. The code "Places" codes "well-known café" in the
// second text.

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Word study"_s;

// Each text one paragraph (one line of its page: element 2).
const QString firstText
    = u"The the THE interview began in 2019 and lasted 45 minutes, or a little more; "
      u"we planned a follow-up.\n"_s;
const QString secondText
    = u"A well-known caf\u00e9 and a na\u00efve interview: interview 3 or none.\n"_s;
const QString codedPassage = u"well-known caf\u00e9"_s;
const QString codeName = u"Places"_s;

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
    if (argc > 1 && qstrcmp(argv[1], "clipboard") == 0) {
        // The owner of the selection answers through the event loop: asked until it does.
        QElapsedTimer waited;
        waited.start();
        QString text;
        while (text.isEmpty() && waited.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            text = QGuiApplication::clipboard()->text();
        }
        std::printf("%s\n", text.toUtf8().constData());
        return 0;
    }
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
        VKTLayer *secondLayer = nullptr;
        for (const auto &[name, text] : { std::pair { u"Interview 1"_s, firstText },
                                          std::pair { u"Interview 2"_s, secondText } }) {
            const auto document
                = std::make_shared<VKTCreateTextDocumentAction>(project, name, text);
            if (const auto result = VKTActions::performAction(controller, document); !result
                || !result->isSuccess() || !document->document()
                || document->document()->layers().isEmpty()) {
                status = failed("creating a document", result);
                return;
            }
            secondLayer = document->document()->layers().first();
        }
        const quint32 offset = quint32(secondText.indexOf(codedPassage));
        const quint32 length = quint32(codedPassage.size());
        const QList<VKTLocatorPtr> locators { std::make_shared<VKTTextLocator>(
            VKTHTMLRangeMakeWithTextOffsetsInElement(2, offset, offset + length),
            VKTNaturalRangeMake(offset, length)) };
        const auto coding = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
            secondLayer, locators, QStringList { codeName });
        if (const auto result = VKTActions::performAction(controller, coding);
            !result || !result->isSuccess()) {
            status = failed("coding the passage", result);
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
    // The lock the library took is given back, as the program does when it quits.
    QFile::remove(VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile());
    if (status == 0)
        std::printf("made %s\n", qPrintable(projectName));
    return status;
}
