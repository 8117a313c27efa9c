// Makes the project the coding tools' run opens (coding_tools_path.py), through the headless
// library and project controllers and the same actions the program performs: the project
// "Group study" with two focus-group transcripts in the document group "Transcripts" and the
// code "Trust" on two overlapping passages of the first.
//
//   CodingToolsProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//
// Each transcript has two turns, "Anna:" and then "Ben:", each a line of its own; "knowledge"
// stands four times in the two, each time in a sentence of its own. "Trust" codes [6, 30) and
// [20, 52) of the first line of "Group 1": one redundant pair.

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Group study"_s;

const QString firstText = u"Anna: We build knowledge together in the group. It takes time to "
                          u"trust each other.\n"
                          u"Ben: Our knowledge of the town is old.\n"_s;
const QString secondText = u"Anna: Local knowledge matters here.\n"
                           u"Ben: I learn a lot. Shared knowledge helps.\n"_s;

// In the first line of the first transcript (its page's element 2).
struct Passage
{
    quint32 offset;
    quint32 length;
};
const Passage trustPassages[] = { { 6, 24 }, { 20, 32 } };
const QString trustCode = u"Trust"_s;

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return ProjectMaker::make(projectName, [](const auto &controller, VKTProject *project) {
        VKTLayer *firstLayer = nullptr;
        QList<VKTEntity *> transcripts;
        for (const auto &[name, text] :
             { std::pair { u"Group 1"_s, firstText }, std::pair { u"Group 2"_s, secondText } }) {
            VKTLayer *layer = ProjectMaker::textDocument(controller, project, name, text);
            if (!layer)
                return 1;
            if (!firstLayer)
                firstLayer = layer;
            transcripts.append(layer->document());
        }
        const auto group
            = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(transcripts, project);
        if (const auto result = VKTActions::performAction(controller, group);
            !result || !result->isSuccess() || !group->entityGroup())
            return ProjectMaker::failed("grouping the transcripts", result);
        group->entityGroup()->setName(u"Transcripts"_s);
        for (const Passage &passage : trustPassages)
            if (!ProjectMaker::codePassage(controller, firstLayer, 2, passage.offset,
                                           passage.offset, passage.length, { trustCode }))
                return 1;
        return 0;
    });
}
