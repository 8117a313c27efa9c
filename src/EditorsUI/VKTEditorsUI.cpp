/*
 * Plugs the concrete editors into the places that create them, as functions to be called when an
 * editor is wanted. The document and memo makers pass the caller's error pointer straight on to
 * the editor's own make, while the comment factory takes no arguments and builds a new area on
 * each call.
 */
#include "EditorsUI/VKTEditorsUI.h"

#include "EditorsUI/VKTCommentEditorArea.h"
#include "EditorsUI/VKTMemoEditorArea.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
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
        // Null comes back for a memo without content of the expected type; the error, if one was
        // given, then holds the message.
        return VKTMemoEditorArea::make(memo, projectController, error);
    });
    // The inspectors' comment panes and the project navigator edit comments in the rich editor.
    VKTCommentInspector::setEditorFactory([]() -> VKTArea * { return new VKTCommentEditorArea; });
}
