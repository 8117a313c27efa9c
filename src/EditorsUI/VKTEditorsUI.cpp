#include "EditorsUI/VKTEditorsUI.h"

#include "EditorsUI/VKTMemoEditorArea.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

void VKTEditorsUI::install()
{
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeText,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTTextDocumentEditorArea::make(document, projectController, error);
        });
    VKTEditorAreas::registerMemoEditorMaker([](VKTMemo *memo,
                                               VKTWindowedProjectController *projectController,
                                               Platform::Error *error) -> VKTArea * {
        return VKTMemoEditorArea::make(memo, projectController, error);
    });
}
