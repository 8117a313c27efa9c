/*
 * Keeps the registered makers of editor areas for the whole process, a table by renderer type for
 * documents and a single slot each for memos and networks, and gives the editor faces their
 * default behaviour. Registration and lookup both go through the three accessors below, so they
 * share the same state.
 */
#include "ProjectControllerUI/VKTEditorAreas.h"

#include <QHash>

#include <optional>

VKTDocumentEditor::~VKTDocumentEditor() = default;
// The requests with a default do nothing, so an editor overrides just those it supports;
// document() stays pure and must be implemented.
void VKTDocumentEditor::scrollToLocator(const VKTLocatorPtr &, bool) { }
void VKTDocumentEditor::selectWithLocator(const VKTLocatorPtr &) { }
void VKTDocumentEditor::setSelectedQuotations(const QList<VKTQuotation *> &) { }
void VKTDocumentEditor::clearSelectedQuotationAssociations() { }
void VKTDocumentEditor::scrollToQuotation(VKTQuotation *, bool) { }
void VKTDocumentEditor::openSynchroList(VKTSynchroList *) { }

VKTMemoEditor::~VKTMemoEditor() = default;
VKTNetworkEditor::~VKTNetworkEditor() = default;

namespace {

// The local static is built on the first call, so a registration that runs during another file's
// static initialisation still finds a constructed table.
QHash<QString, VKTEditorAreas::DocumentEditorMaker> &documentMakers()
{
    static QHash<QString, VKTEditorAreas::DocumentEditorMaker> makers;
    return makers;
}

VKTEditorAreas::MemoEditorMaker &memoMaker()
{
    static VKTEditorAreas::MemoEditorMaker maker;
    return maker;
}

VKTEditorAreas::NetworkEditorMaker &networkMaker()
{
    static VKTEditorAreas::NetworkEditorMaker maker;
    return maker;
}

} // namespace

void VKTEditorAreas::registerDocumentEditorMaker(const QString &rendererType,
                                                 DocumentEditorMaker maker)
{
    if (maker)
        documentMakers().insert(rendererType, std::move(maker));
    else
        documentMakers().remove(rendererType);
}

const VKTEditorAreas::DocumentEditorMaker *
VKTEditorAreas::documentEditorMaker(const QString &rendererType)
{
    // The answer points into the table itself, so a later registration or removal can invalidate
    // it: use it at once and don't keep it.
    const auto found = documentMakers().constFind(rendererType);
    return found == documentMakers().cend() ? nullptr : &found.value();
}

void VKTEditorAreas::registerMemoEditorMaker(MemoEditorMaker maker)
{
    memoMaker() = std::move(maker);
}

const VKTEditorAreas::MemoEditorMaker *VKTEditorAreas::memoEditorMaker()
{
    // An empty std::function tests false, so a slot that was never set and one that was cleared
    // look alike.
    return memoMaker() ? &memoMaker() : nullptr;
}

void VKTEditorAreas::registerNetworkEditorMaker(NetworkEditorMaker maker)
{
    networkMaker() = std::move(maker);
}

const VKTEditorAreas::NetworkEditorMaker *VKTEditorAreas::networkEditorMaker()
{
    return networkMaker() ? &networkMaker() : nullptr;
}
