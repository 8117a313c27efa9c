// Makes the project the network run opens, through the headless library and project controllers
// and the actions the program performs: the project "Network study" with one interview, three
// codes ("Stress" is cause of "Sleep loss"; "Coping") on four passages, a memo, and the network
// "Stress map" showing all of them.
//
//   NetworkProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Positions/VKTTextLocator.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Network study"_s;
const QString interview
    = u"Work kept me up at night. I could not sleep before the deadline. Walking helped a "
      u"little. Talking to friends helped more.\n"_s;

VKTLocatorPtr passage(const QString &words)
{
    const quint32 offset = quint32(interview.indexOf(words));
    return std::make_shared<VKTTextLocator>(
        VKTHTMLRangeMakeWithTextOffsetsInElement(2, offset, offset + quint32(words.size())),
        VKTNaturalRangeMake(offset, quint32(words.size())));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return ProjectMaker::make(projectName, [](const auto &controller, VKTProject *project) {
        const auto document
            = std::make_shared<VKTCreateTextDocumentAction>(project, u"Interview"_s, interview);
        if (const auto result = VKTActions::performAction(controller, document); !result
            || !result->isSuccess() || !document->document()
            || document->document()->layers().isEmpty())
            return ProjectMaker::failed("creating the document", result);
        VKTLayer *layer = document->document()->layers().first();
        QList<VKTEntity *> shown;
        const std::pair<QString, QString> codings[] = {
            { u"Work kept me up at night."_s, u"Stress"_s },
            { u"I could not sleep before the deadline."_s, u"Sleep loss"_s },
            { u"Walking helped a little."_s, u"Coping"_s },
            { u"Talking to friends helped more."_s, u"Coping"_s },
        };
        QHash<QString, VKTTag *> codes;
        for (const auto &[words, name] : codings) {
            const auto coding
                = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    layer, QList { passage(words) }, QStringList { name });
            if (const auto result = VKTActions::performAction(controller, coding);
                !result || !result->isSuccess() || coding->tags().isEmpty())
                return ProjectMaker::failed("coding a passage", result);
            shown.append(coding->quotations().first());
            codes.insert(name, coding->tags().first());
        }
        const auto context = controller->managedObjectContext();
        VKTRelation *cause = nullptr;
        for (VKTRelation *relation :
             VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
            if (relation->name() == u"is cause of"_s)
                cause = relation;
        if (!cause)
            return ProjectMaker::failed("finding the relation \"is cause of\"", nullptr);
        auto *link = VKTTagTagLink::insertInManagedObjectContext(context.get());
        link->setSource(codes.value(u"Stress"_s));
        link->setTarget(codes.value(u"Sleep loss"_s));
        link->setRelation(cause);
        const auto memo = std::make_shared<VKTCreateMemoAction>(
            project, u"Sleep and work"_s, u"Deadlines come back in every answer."_s);
        if (const auto result = VKTActions::performAction(controller, memo);
            !result || !result->isSuccess() || !memo->memo())
            return ProjectMaker::failed("creating the memo", result);
        for (const QString &name : { u"Stress"_s, u"Sleep loss"_s, u"Coping"_s })
            shown.append(codes.value(name));
        shown.append(memo->memo());
        const auto network = std::make_shared<VKTCreateNetworkAction>(
            project, std::optional<QString>(u"Stress map"_s), false,
            std::optional<QList<VKTEntity *>>(shown), false);
        if (const auto result = VKTActions::performAction(controller, network);
            !result || !result->isSuccess() || !network->network())
            return ProjectMaker::failed("creating the network", result);
        return 0;
    });
}
