#pragma once

#include "Positions/VKTLocatorDataTransformer.h"

#include <QList>
#include <QString>

#include <functional>

class VKTArea;
class VKTDocument;
class VKTMemo;
class VKTNetwork;
class VKTQuotation;
class VKTSynchroList;
class VKTWindowedProjectController;

namespace Platform {
class Error;
} // namespace Platform

/*!
    \brief The face of a document editor that the project window uses: every document editor
    area implements it beside its VKTArea base. The project window finds an open document's
    editor by document(), and opens positions and quotations in it.
*/
class VKTDocumentEditor
{
public:
    virtual ~VKTDocumentEditor();
    virtual VKTDocument *document() const = 0;
    virtual void scrollToLocator(const VKTLocatorPtr &locator, bool animated);
    virtual void selectWithLocator(const VKTLocatorPtr &locator);
    // The quotations selected in the editor; an empty list clears the selection. The
    // associations selected beside them are cleared.
    virtual void setSelectedQuotations(const QList<VKTQuotation *> &quotations);
    virtual void clearSelectedQuotationAssociations();
    virtual void scrollToQuotation(VKTQuotation *quotation, bool animated);
    virtual void openSynchroList(VKTSynchroList *synchroList);
};

// The face of a memo editor area.
class VKTMemoEditor
{
public:
    virtual ~VKTMemoEditor();
    virtual VKTMemo *memo() const = 0;
};

// The face of a network editor area.
class VKTNetworkEditor
{
public:
    virtual ~VKTNetworkEditor();
    virtual VKTNetwork *network() const = 0;
};

/*!
    Makers of the editor areas, registered by the editor modules: document editors by the
    document's renderer type (its stored text, e.g. VKTRendererTypeText), one memo editor and one
    network editor. A maker answers a new area that implements the face of its kind, made with
    the project controller, or null with the reason in \a error. A registration replaces an
    earlier one of the same key; an empty function removes it.

    \note Main thread only.
*/
namespace VKTEditorAreas {

using DocumentEditorMaker = std::function<VKTArea *(VKTDocument *document,
                                                    VKTWindowedProjectController *projectController,
                                                    Platform::Error *error)>;
using MemoEditorMaker = std::function<VKTArea *(
    VKTMemo *memo, VKTWindowedProjectController *projectController, Platform::Error *error)>;
using NetworkEditorMaker = std::function<VKTArea *(
    VKTNetwork *network, VKTWindowedProjectController *projectController)>;

void registerDocumentEditorMaker(const QString &rendererType, DocumentEditorMaker maker);
// Null when no maker is registered for \a rendererType.
const DocumentEditorMaker *documentEditorMaker(const QString &rendererType);
void registerMemoEditorMaker(MemoEditorMaker maker);
const MemoEditorMaker *memoEditorMaker();
void registerNetworkEditorMaker(NetworkEditorMaker maker);
const NetworkEditorMaker *networkEditorMaker();

} // namespace VKTEditorAreas
