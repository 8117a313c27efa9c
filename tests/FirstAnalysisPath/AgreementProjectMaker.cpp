// Makes the project the agreement window's run opens, through the headless library and project
// controllers and the same actions the program performs: the project "Agreement study" in the
// intercoder agreement mode with the coders Ann and Bob, two text documents and the codes A and
// B, each coder coding passages of both as the project's current user.
//
//   AgreementProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//
// Interview A (one paragraph): Ann A [0, 20), B [30, 60); Bob A [5, 25), B [30, 50).
// Interview B: Ann A [0, 25); Bob A [0, 20), B [15, 45).

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTUser.h"
#include "Positions/VKTTextLocator.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Agreement study"_s;

struct Passage
{
    int coder;
    quint32 offset;
    quint32 length;
    QString code;
};

const QString firstText = u"I felt anger at first, then fear of losing the job, and finally a "
                          u"little hope for the future.\n"_s;
const QString secondText = u"Hope came back slowly; anger stayed with me for weeks, and then "
                           u"joy returned.\n"_s;

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return ProjectMaker::make(projectName, [](const auto &controller, VKTProject *project) {
        const auto context = controller->managedObjectContext();
        QList<VKTUser *> coders;
        context->performAndWait([&] {
            project->setInIntercoderAgreementMode(true);
            for (const QString &name : { u"Ann"_s, u"Bob"_s }) {
                auto *coder = VKTUser::insertInManagedObjectContext(context.get());
                coder->setName(name);
                coder->setProject(project);
                coders.append(coder);
            }
            project->setCurrentUser(coders[0]);
            context->processPendingChanges();
        });
        Platform::Error error;
        if (!controller->save(&error)) {
            std::fprintf(stderr, "saving the coders failed: %s\n",
                         qPrintable(error.debugDescription()));
            return 1;
        }
        const std::pair<QString, QString> texts[]
            = { { u"Interview A"_s, firstText }, { u"Interview B"_s, secondText } };
        const QList<Passage> passages[] = {
            { { 0, 0, 20, u"A"_s },
              { 0, 30, 30, u"B"_s },
              { 1, 5, 20, u"A"_s },
              { 1, 30, 20, u"B"_s } },
            { { 0, 0, 25, u"A"_s }, { 1, 0, 20, u"A"_s }, { 1, 15, 30, u"B"_s } },
        };
        QList<VKTLayer *> layers;
        for (const auto &[name, text] : texts) {
            const auto document
                = std::make_shared<VKTCreateTextDocumentAction>(project, name, text);
            if (const auto result = VKTActions::performAction(controller, document); !result
                || !result->isSuccess() || !document->document()
                || document->document()->layers().isEmpty())
                return ProjectMaker::failed("creating a document", result);
            layers.append(document->document()->layers().first());
        }
        // Each coder codes as the project's current user, as the program records codings.
        for (int coder = 0; coder < 2; ++coder) {
            context->performAndWait([&] {
                project->setCurrentUser(coders[coder]);
                context->processPendingChanges();
            });
            if (!controller->save(&error))
                return 1;
            for (int index = 0; index < 2; ++index) {
                for (const Passage &passage : passages[index]) {
                    if (passage.coder != coder)
                        continue;
                    const QList<VKTLocatorPtr> locators { std::make_shared<VKTTextLocator>(
                        VKTHTMLRangeMakeWithTextOffsetsInElement(2, passage.offset,
                                                                 passage.offset + passage.length),
                        VKTNaturalRangeMake(passage.offset, passage.length)) };
                    const auto coding
                        = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                            layers[index], locators, QStringList { passage.code });
                    if (const auto result = VKTActions::performAction(controller, coding);
                        !result || !result->isSuccess())
                        return ProjectMaker::failed("coding a passage", result);
                }
            }
        }
        context->performAndWait([&] {
            project->setCurrentUser(coders[0]);
            context->processPendingChanges();
        });
        return 0;
    });
}
