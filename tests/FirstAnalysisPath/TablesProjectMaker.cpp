// Makes the project the analysis tables' run opens (analysis_tables_path.py), through the
// headless library and project controllers and the same actions the program performs: the
// project "Table study" with two text documents, four codes on overlapping passages and the
// code group "Feelings".
//
//   TablesProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//
// Interview A: [0, 20) Anger and Fear, [10, 40) Fear, [30, 60) Hope; Interview B: [0, 25) Hope
// and Joy, [15, 45) Anger. Co-occurring pairs: Anger with Fear 2 (the first passage with itself
// and with the second), Anger with Hope 1 (in B), Fear with Hope 1 (in A), Hope with Joy 1 (the
// passage with itself) and Joy with Anger 1.
// Quotations per document: A has Anger 1, Fear 2, Hope 1; B has Anger 1, Hope 1, Joy 1.

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Table study"_s;

struct Passage
{
    quint32 offset;
    quint32 length;
    QStringList codes;
};

// Each text one paragraph (one line of its page: element 2).
const QString firstText = u"I felt anger at first, then fear of losing the job, and finally a "
                          u"little hope for the future.\n"_s;
const QString secondText = u"Hope came back slowly; anger stayed with me for weeks, and then "
                           u"joy returned.\n"_s;

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return ProjectMaker::make(projectName, [](const auto &controller, VKTProject *project) {
        const std::pair<QString, QString> texts[]
            = { { u"Interview A"_s, firstText }, { u"Interview B"_s, secondText } };
        const QList<Passage> passages[] = {
            { { 0, 20, { u"Anger"_s, u"Fear"_s } },
              { 10, 30, { u"Fear"_s } },
              { 30, 30, { u"Hope"_s } } },
            { { 0, 25, { u"Hope"_s, u"Joy"_s } }, { 15, 30, { u"Anger"_s } } },
        };
        for (int index = 0; index < 2; ++index) {
            VKTLayer *layer = ProjectMaker::textDocument(controller, project, texts[index].first,
                                                         texts[index].second);
            if (!layer)
                return 1;
            for (const Passage &passage : passages[index])
                if (!ProjectMaker::codePassage(controller, layer, 2, passage.offset, passage.offset,
                                               passage.length, passage.codes))
                    return 1;
        }
        QList<VKTEntity *> feelings;
        const auto context = controller->managedObjectContext();
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName())) {
            auto *tag = dynamic_cast<VKTTag *>(object);
            if (tag && (tag->name() == u"Anger"_s || tag->name() == u"Fear"_s))
                feelings.append(tag);
        }
        const auto group = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(feelings, project);
        if (const auto result = VKTActions::performAction(controller, group);
            !result || !result->isSuccess())
            return ProjectMaker::failed("grouping the codes", result);
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTEntityGroup::entityName())) {
            if (auto *made = dynamic_cast<VKTEntityGroup *>(object))
                made->setName(u"Feelings"_s);
        }
        return 0;
    });
}
