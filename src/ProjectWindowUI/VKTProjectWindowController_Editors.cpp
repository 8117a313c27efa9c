// The project window's editors: making them by kind, finding the open one of an entity,
// choosing the tab area that receives a new one, and the open requests.

#include "ProjectWindowUI/VKTProjectWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectWindowUI/ProjectWindowUILogging.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;

namespace {

// Maps a renderer type to the name of the metrics event that createAreaForDocument() posts. Only
// the six types tested here have an event name.
QString openEventName(const QString &rendererType)
{
    if (rendererType == VKTRendererTypeText)
        return u"OpenTextDocument"_s;
    if (rendererType == VKTRendererTypePDF)
        return u"OpenPDFDocument"_s;
    if (rendererType == VKTRendererTypeImage)
        return u"OpenImageDocument"_s;
    if (rendererType == VKTRendererTypeVideo)
        return u"OpenVideoDocument"_s;
    if (rendererType == VKTRendererTypeAudio)
        return u"OpenAudioDocument"_s;
    if (rendererType == VKTRendererTypeGeo)
        return u"OpenGeoDocument"_s;
    // The empty string tells the caller that there is no event, and it then posts nothing.
    return {};
}

// Why a document of \a rendererType has no editor, in the user's words: the kinds whose editors
// this build lacks by name, any other (an undefined or unknown renderer type) as such.
QString missingEditorReason(const QString &rendererType)
{
    if (rendererType == VKTRendererTypePDF)
        return VKTProjectWindowController::tr("PDF documents cannot be opened yet.");
    if (rendererType == VKTRendererTypeImage)
        return VKTProjectWindowController::tr("Image documents cannot be opened yet.");
    if (rendererType == VKTRendererTypeAudio)
        return VKTProjectWindowController::tr("Audio documents cannot be opened yet.");
    if (rendererType == VKTRendererTypeVideo)
        return VKTProjectWindowController::tr("Video documents cannot be opened yet.");
    if (rendererType == VKTRendererTypeGeo)
        return VKTProjectWindowController::tr("Geo documents cannot be opened yet.");
    return VKTProjectWindowController::tr("Its content is of a kind Tavrel cannot open.");
}

// Adds up the quotations of all layers for the open event: layers holding 3, 0 and 5 quotations
// give 8, and a document without layers gives 0.
qint64 quotationCount(const VKTDocument *document)
{
    qint64 count = 0;
    for (const VKTLayer *layer : document->layers())
        count += layer->quotations().size();
    return count;
}

} // namespace

// --- Making editors ---

VKTArea *VKTProjectWindowController::createAreaForDocument(VKTDocument *document,
                                                           Platform::Error *error)
{
    // This overload only makes the editor or fills in the error. It shows no alert and places
    // nothing; the one-argument overload does the alerting and openEditorArea() the placing.
    const QString rendererType = document->rendererType();
    // The maker is looked up by renderer type, and a null pointer means that no editor is
    // available for that type.
    const VKTEditorAreas::DocumentEditorMaker *maker
        = VKTEditorAreas::documentEditorMaker(rendererType);
    if (!maker) {
        // The user reads the kind in words; the renderer type itself goes to the log only.
        TAVREL_LOG(lcProjectWindowUI, Info).noquote()
            << u"No editor for renderer type %1 of document %2"_s.arg(rendererType,
                                                                      document->name());
        // The error is optional for the caller. The two-argument arg() fills both places in one
        // pass, so a document name that itself contains "%2" is not replaced by the reason.
        if (error)
            *error = Platform::Error::make(
                VKTErrorDomain, 131,
                tr("Unable to open document \"%1\". %2")
                    .arg(document->name(), missingEditorReason(rendererType)));
        return nullptr;
    }
    // The maker may still return null, with or without an error filled in, so callers have to
    // check the result.
    return (*maker)(document, VKTWindowedProjectController::from(projectController().get()), error);
}

// The form that the open requests use: it makes the editor and, on failure, tells the user itself.
// Callers that get null need only stop, since a message has already been presented.
VKTArea *VKTProjectWindowController::createAreaForDocument(VKTDocument *document)
{
    Platform::Error error;
    VKTArea *area = createAreaForDocument(document, &error);
    if (!area) {
        TAVREL_LOG(lcProjectWindowUI, Warning).noquote() << u"Unable to open document %1: %2"_s.arg(
            document->name(), error.localizedDescription());
        // The window is asked for only if it is loaded already, so that reporting an error does
        // not load it. With a null window the message is not tied to this window.
        Platform::Window *window = isWindowLoaded() ? this->window() : nullptr;
        // An empty domain means that the maker returned null without filling in the error. There
        // is then no text to present, and the general alert below stands in for it.
        if (!error.domain().isEmpty()) {
            presentError(error, window, [](bool) {});
        } else {
            Platform::Alert alert;
            alert.setMessageText(tr("Unable to open document %1: \"%2\".")
                                     .arg(document->number().toLongLong())
                                     .arg(document->name()));
            alert.setInformativeText(
                tr("Tavrel is unable to open the document because of an unknown reason."));
            alert.addButton(tr("OK"));
            Blocks::wz_beginSheetApplicationModalForWindow(alert, window, {});
        }
    }
    // The event name depends on the renderer type alone. A type that openEventName() does not list
    // gives an empty name and no event.
    const QString event = openEventName(document->rendererType());
    if (!event.isEmpty())
        VKTMetricsEvent().postWithEventName(event, {},
                                            { { u"NumLayers"_s, qint64(document->layers().size()) },
                                              { u"NumQuotations"_s, quotationCount(document) } });
    return area;
}

// The memo counterpart of the document maker. Memos have a single maker and no renderer type, so
// the error carries no further reason.
VKTArea *VKTProjectWindowController::createAreaForMemo(VKTMemo *memo, Platform::Error *error)
{
    const VKTEditorAreas::MemoEditorMaker *maker = VKTEditorAreas::memoEditorMaker();
    if (!maker) {
        if (error)
            *error = Platform::Error::make(VKTErrorDomain, 131,
                                           tr("Unable to open memo \"%1\".").arg(memo->name()));
        return nullptr;
    }
    return (*maker)(memo, VKTWindowedProjectController::from(projectController().get()), error);
}

VKTArea *VKTProjectWindowController::createAreaForMemo(VKTMemo *memo)
{
    // Stays without a domain unless the maker or the overload above fills it in, which is how the
    // two kinds of failure message are told apart below.
    Platform::Error error;
    VKTArea *area = createAreaForMemo(memo, &error);
    if (area)
        return area;
    TAVREL_LOG(lcProjectWindowUI, Warning).noquote()
        << u"Unable to open memo %1: %2"_s.arg(memo->name(), error.localizedDescription());
    // As for documents, a window that is not loaded yet is left alone and the message goes up
    // without one.
    Platform::Window *window = isWindowLoaded() ? this->window() : nullptr;
    if (!error.domain().isEmpty()) {
        presentError(error, window, [](bool) {});
    } else {
        Platform::Alert alert;
        alert.setMessageText(tr("Unable to open memo \"%1\".").arg(memo->name()));
        alert.setInformativeText(
            tr("Tavrel is unable to open the memo because of an unknown reason."));
        alert.addButton(tr("OK"));
        Blocks::wz_beginSheetApplicationModalForWindow(alert, window, {});
    }
    return nullptr;
}

// Networks have no error to hand back. A missing maker is only logged, and openNetwork() then
// returns null without a message to the user.
VKTArea *VKTProjectWindowController::createAreaForNetwork(VKTNetwork *network)
{
    const VKTEditorAreas::NetworkEditorMaker *maker = VKTEditorAreas::networkEditorMaker();
    if (!maker) {
        TAVREL_LOG(lcProjectWindowUI, Info).noquote()
            << u"No network editor: network %1 is not opened"_s.arg(network->name());
        return nullptr;
    }
    return (*maker)(network, VKTWindowedProjectController::from(projectController().get()));
}

// --- Finding editors and tab areas ---

VKTArea *VKTProjectWindowController::areaForDocument(const VKTDocument *document) const
{
    VKTArea *found = nullptr;
    // Null is ruled out first, because the comparison below would otherwise match an editor whose
    // own document is null.
    if (m_primaryArea && document)
        m_primaryArea->enumerateAreaWithOptions(0, [&](VKTArea *area, bool *stop) {
            const auto *editor = dynamic_cast<const VKTDocumentEditor *>(area);
            if (editor && editor->document() == document) {
                found = area;
                *stop = true;
            }
        });
    return found;
}

// Decides whether a request to open a document beside an area can use an editor that exists. Null
// tells openDocument() to make another one, which is how a document comes to be shown twice, side
// by side.
VKTArea *VKTProjectWindowController::areaForDocument(const VKTDocument *document,
                                                     VKTArea *nextToArea, VKTAreaSide side) const
{
    if (VKTArea *open = areaForDocument(document)) {
        // The holder is the container whose children are the neighbours of nextToArea: the area
        // itself if it is a container, otherwise its parent.
        VKTCompoundArea *holder = qobject_cast<VKTCompoundArea *>(nextToArea);
        if (!holder)
            holder = nextToArea->parentArea();
        // An editor outside the holder is reused where it stands. One inside it shares the tabs
        // with nextToArea, so reusing it would not put the document beside that area, and the
        // search goes on.
        if (!holder || !holder->areas().contains(open))
            return open;
    }
    // Example: document D is open in tab area A and is to open to the right of its own editor. A
    // contains that editor, so the tab area right of A is searched. An editor of D there is
    // returned; without one the result is null and a second editor is made.
    if (VKTTabArea *beside = findTabAreaNextToArea(nextToArea, side)) {
        for (VKTArea *child : beside->areas()) {
            const auto *editor = dynamic_cast<const VKTDocumentEditor *>(child);
            if (editor && editor->document() == document)
                return child;
        }
    }
    return nullptr;
}

// Looks only at the tabs of the first tab area in the primary area, unlike areaForDocument(),
// which walks the whole tree. That first tab area is also where openEditorArea() puts a new editor
// when no neighbour is given.
VKTArea *VKTProjectWindowController::areaForMemo(const VKTMemo *memo) const
{
    TAVREL_PARAMETER_ASSERT(memo);
    if (VKTTabArea *first = findFirstTabAreaInArea(m_primaryArea)) {
        for (VKTArea *child : first->areas()) {
            const auto *editor = dynamic_cast<const VKTMemoEditor *>(child);
            if (editor && editor->memo() == memo)
                return child;
        }
    }
    return nullptr;
}

// Searches the same place as areaForMemo(): the direct children of the first tab area.
VKTArea *VKTProjectWindowController::areaForNetwork(const VKTNetwork *network) const
{
    TAVREL_PARAMETER_ASSERT(network);
    if (VKTTabArea *first = findFirstTabAreaInArea(m_primaryArea)) {
        for (VKTArea *child : first->areas()) {
            const auto *editor = dynamic_cast<const VKTNetworkEditor *>(child);
            if (editor && editor->network() == network)
                return child;
        }
    }
    return nullptr;
}

// Starts from the root area of the host rather than from the primary area, so every tab area in
// the window counts. The order is that of the tree, then that of the tabs.
QList<VKTArea *> VKTProjectWindowController::allDocumentEditorAreas() const
{
    QList<VKTArea *> editors;
    if (!m_areaHost || !m_areaHost->area())
        return editors;
    for (VKTTabArea *tabArea : findTabAreasInArea(m_areaHost->area()))
        for (VKTArea *child : tabArea->areas())
            if (dynamic_cast<VKTDocumentEditor *>(child))
                editors.append(child);
    return editors;
}

// Collects tab areas depth first, children in their stored order. Null gives an empty list, since
// both casts then yield null.
QList<VKTTabArea *> VKTProjectWindowController::findTabAreasInArea(VKTArea *area)
{
    // A tab area ends the descent. This test has to come before the one for compound areas,
    // because a tab area is a compound area too and would otherwise be searched for tab areas
    // among its tabs.
    if (auto *tab = qobject_cast<VKTTabArea *>(area))
        return { tab };
    QList<VKTTabArea *> found;
    if (auto *compound = qobject_cast<VKTCompoundArea *>(area))
        for (VKTArea *child : compound->areas())
            found += findTabAreasInArea(child);
    return found;
}

// Gives the first element that findTabAreasInArea() would list, without visiting the rest of the
// tree, or null if there is no tab area.
VKTTabArea *VKTProjectWindowController::findFirstTabAreaInArea(VKTArea *area)
{
    if (auto *tab = qobject_cast<VKTTabArea *>(area))
        return tab;
    if (auto *compound = qobject_cast<VKTCompoundArea *>(area))
        for (VKTArea *child : compound->areas())
            if (VKTTabArea *found = findFirstTabAreaInArea(child))
                return found;
    return nullptr;
}

// Finds an existing tab area on the given side of an area. Sides 0 and 1 are before and after in a
// split that is not vertical, 2 and 3 the same in a vertical one, and 4 means the area itself.
// Null means that there is no tab area to reuse and the caller has to insert one.
VKTTabArea *VKTProjectWindowController::findTabAreaNextToArea(VKTArea *area, VKTAreaSide side)
{
    if (!area)
        return nullptr;
    // Side 4 asks for no neighbour: the area is the answer if it is a tab area, and an editor or a
    // split gives null.
    if (side == 4)
        return qobject_cast<VKTTabArea *>(area);
    if (side > 3)
        return nullptr;
    VKTArea *current = area;
    VKTCompoundArea *parent = current->parentArea();
    // An editor sits in a tab area, and the neighbour is that of the tab area, not of the editor.
    // The search therefore moves up one level before it looks for the split.
    if (qobject_cast<VKTTabArea *>(parent)) {
        current = parent;
        parent = parent->parentArea();
    }
    auto *split = qobject_cast<VKTSplitArea *>(parent);
    const bool sideBySide = side == 2 || side == 3;
    // Only a split that runs in the wanted direction has a neighbour on that side. With side 3, a
    // split that is not vertical gives null even if it has several children.
    if (!split || split->isVertical() != sideBySide)
        return nullptr;
    // Example: a vertical split holds tab areas A and B, and the area is an editor in A. For side
    // 3, current is A and the area after it, B, is returned. For side 2 there is nothing before A.
    // A neighbour that is itself a split also gives null through the cast.
    VKTArea *beside
        = (side == 0 || side == 2) ? split->areaBeforeArea(current) : split->areaAfterArea(current);
    return qobject_cast<VKTTabArea *>(beside);
}

// --- Placing editors ---

void VKTProjectWindowController::openEditorArea(VKTArea *editor)
{
    if (!editor)
        return;
    if (!editor->parentArea()) {
        VKTTabArea *first = findFirstTabAreaInArea(m_primaryArea);
        // A layout that emptied the primary area gets a tab area again.
        if (!first && m_primaryArea) {
            first = new VKTTabArea;
            first->setDefaultMinSize(EditorTabAreaMinSize);
            first->setDefaultPriorityIndex(VKTPriorityWorkArea);
            m_primaryArea->addArea(first);
        }
        if (first && !first->areas().contains(editor))
            first->addArea(editor);
    }
    // The editor has to be in the area tree by now: it is made visible, then active, and is then
    // recorded as the selected work area.
    editor->makeAreaVisible();
    editor->makeActive();
    selectActiveArea(editor);
}

// Places an editor on one side of an area, in the tab area that is there already or else by having
// the host insert the editor and so change the layout.
void VKTProjectWindowController::openEditorArea(VKTArea *editor, VKTArea *nextToArea,
                                                VKTAreaSide side)
{
    if (!editor)
        return;
    if (VKTTabArea *target = findTabAreaNextToArea(nextToArea, side)) {
        if (!target->areas().contains(editor))
            target->addArea(editor);
    } else if (nextToArea && m_areaHost) {
        // The insertion is made relative to the tab area or other container around nextToArea, so
        // that the editor lands beside the whole container and not among its children.
        VKTCompoundArea *parent = nextToArea->parentArea();
        // Read before the insertion, so that the editor's new container gets the priority that the
        // neighbouring container had at that time.
        const quint64 priority = parent ? parent->defaultPriorityIndex() : VKTPriorityWorkArea;
        m_areaHost->insertArea(editor, parent ? parent : nextToArea, side);
        // The parent is asked for again because the insertion has decided which container now
        // holds the editor.
        if (VKTCompoundArea *newParent = editor->parentArea()) {
            newParent->setDefaultPriorityIndex(priority);
            newParent->setDefaultMinSize(EditorTabAreaMinSize);
        }
        // Pruning comes after the new container has its priority and size. shouldPruneArea() keeps
        // the fixed areas and the last child of the primary area.
        m_areaHost->pruneUnnecessaryAreas();
    }
    editor->makeAreaVisible();
    editor->makeActive();
    selectActiveArea(editor);
    // The active state and the split buttons follow the layout of the primary area, so an editor
    // placed elsewhere leaves them as they are. The minimum size is brought up to date in both
    // cases.
    if (isInsidePrimaryArea(editor)) {
        updateActiveState();
        updateSplitButtons();
    }
    updateMinimumSize();
}

// --- Opening ---

QObject *VKTProjectWindowController::openDocument(VKTDocument *document)
{
    TAVREL_SOFT_ASSERT_MSG(document, u"Document expected"_s, return nullptr);
    VKTArea *editor = areaForDocument(document);
    if (!editor)
        editor = createAreaForDocument(document);
    if (!editor)
        return nullptr;
    openEditorArea(editor);
    return editor;
}

VKTArea *VKTProjectWindowController::openDocument(VKTDocument *document, VKTArea *nextToArea,
                                                  VKTAreaSide side)
{
    TAVREL_SOFT_ASSERT_MSG(document, u"Document expected"_s, return nullptr);
    // An editor that was found keeps its place, because the one-argument openEditorArea() does not
    // move an area that has a parent. Only a new editor is placed on the asked side.
    if (VKTArea *open = areaForDocument(document, nextToArea, side)) {
        openEditorArea(open);
        return open;
    }
    VKTArea *editor = createAreaForDocument(document);
    if (!editor)
        return nullptr;
    openEditorArea(editor, nextToArea, side);
    return editor;
}

QObject *VKTProjectWindowController::openDocumentBesideArea(VKTDocument *document, VKTArea *area)
{
    // Side 3: to the right.
    return openDocument(document, area, VKTAreaSide(3));
}

// Opens the document and then moves its editor to the locator. A missing locator is reported, but
// the document still opens, at whatever position its editor has.
QObject *VKTProjectWindowController::openDocumentWithLocator(VKTDocument *document,
                                                             const VKTLocatorPtr &locator)
{
    TAVREL_SOFT_ASSERT_MSG(document, u"Document expected"_s, );
    TAVREL_SOFT_ASSERT_MSG(locator, u"Locator expected"_s, );
    if (!document)
        return nullptr;
    QObject *opened = openDocument(document);
    // The result is null if opening failed, and the cast then gives null as well, so the locator
    // is used only on an editor that exists.
    if (auto *editor = dynamic_cast<VKTDocumentEditor *>(opened); editor && locator) {
        editor->scrollToLocator(locator, true);
        editor->selectWithLocator(locator);
    }
    return opened;
}

QObject *VKTProjectWindowController::openQuotation(VKTQuotation *quotation)
{
    TAVREL_SOFT_ASSERT_MSG(quotation, u"Quotation expected"_s, return nullptr);
    // The document is reached through the layer. A quotation without a layer is treated like one
    // without a document and opens nothing.
    VKTDocument *document = quotation->layer() ? quotation->layer()->document() : nullptr;
    TAVREL_SOFT_ASSERT_MSG(document, u"Document expected"_s, return nullptr);
    QObject *opened = openDocument(document);
    if (auto *editor = dynamic_cast<VKTDocumentEditor *>(opened)) {
        // The selection is replaced, not extended: afterwards this quotation is the only one
        // selected. Its associations are deselected before the editor scrolls to it.
        editor->setSelectedQuotations({ quotation });
        editor->clearSelectedQuotationAssociations();
        editor->scrollToQuotation(quotation, true);
    }
    return opened;
}

QObject *VKTProjectWindowController::openMemo(VKTMemo *memo)
{
    // With the Option key held, the memo's quotations are opened in place of its editor. Null is
    // returned in this case too, so it does not always mean failure. The key is tested before the
    // assertion, and a null memo then simply does nothing.
    if (Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option)) {
        if (auto *windowed = VKTWindowedProjectController::from(projectController().get());
            windowed && memo)
            windowed->openMemoQuotations(memo);
        return nullptr;
    }
    TAVREL_SOFT_ASSERT_MSG(memo, u"Memo expected"_s, return nullptr);
    VKTArea *editor = areaForMemo(memo);
    if (!editor)
        editor = createAreaForMemo(memo);
    if (!editor)
        return nullptr;
    openEditorArea(editor);
    return editor;
}

// Does not look for an open editor, so each successful call adds one. duplicateArea() relies on
// this to show the same memo twice.
VKTArea *VKTProjectWindowController::openMemo(VKTMemo *memo, VKTArea *nextToArea, VKTAreaSide side)
{
    TAVREL_SOFT_ASSERT_MSG(memo, u"Memo expected"_s, return nullptr);
    VKTArea *editor = createAreaForMemo(memo);
    if (editor)
        openEditorArea(editor, nextToArea, side);
    return editor;
}

QObject *VKTProjectWindowController::openNetwork(VKTNetwork *network)
{
    TAVREL_SOFT_ASSERT_MSG(network, u"Network expected"_s, return nullptr);
    VKTArea *editor = areaForNetwork(network);
    if (!editor)
        editor = createAreaForNetwork(network);
    if (!editor)
        return nullptr;
    openEditorArea(editor);
    return editor;
}

VKTArea *VKTProjectWindowController::openNetwork(VKTNetwork *network, VKTArea *nextToArea,
                                                 VKTAreaSide side)
{
    TAVREL_SOFT_ASSERT_MSG(network, u"Network expected"_s, return nullptr);
    VKTArea *editor = areaForNetwork(network);
    if (editor)
        openEditorArea(editor, nextToArea, side);
    return editor;
}

// A synchro list is shown within the editor of its primary document. Without that document
// openDocument() returns null, the cast gives null, and the list is not opened.
QObject *VKTProjectWindowController::openSynchroList(VKTSynchroList *synchroList)
{
    TAVREL_SOFT_ASSERT_MSG(synchroList, u"Synchro List expected"_s, return nullptr);
    QObject *opened = openDocument(synchroList->primaryDocument());
    if (auto *editor = dynamic_cast<VKTDocumentEditor *>(opened))
        editor->openSynchroList(synchroList);
    return opened;
}

void VKTProjectWindowController::searchWord(const QString &word)
{
    // Called for its effect, not its result: it loads the window if that has not happened yet. The
    // search area is therefore tested only afterwards.
    window();
    if (!m_projectSearchArea)
        return;
    m_projectSearchArea->makeAreaVisible();
    m_projectSearchArea->activate();
    m_projectSearchArea->searchWord(word);
}

// Here one type applies to the whole list, and the entities are opened one after the other in the
// order given. An entity of another class casts to null, which the open methods stop at their own
// assertions.
void VKTProjectWindowController::entityNavigatorAreaDidChooseEntities(
    qint64 navigatorEntityType, const QList<Platform::ManagedObject *> &entities)
{
    auto *windowed = VKTWindowedProjectController::from(projectController().get());
    for (Platform::ManagedObject *entity : entities) {
        switch (navigatorEntityType) {
        case 3:
            openDocument(dynamic_cast<VKTDocument *>(entity));
            break;
        case 6:
            openQuotation(dynamic_cast<VKTQuotation *>(entity));
            break;
        case 8:
            if (windowed)
                if (auto *tag = dynamic_cast<VKTTag *>(entity))
                    windowed->openTag(tag);
            break;
        case 7:
            openMemo(dynamic_cast<VKTMemo *>(entity));
            break;
        case 12:
            openNetwork(dynamic_cast<VKTNetwork *>(entity));
            break;
        default:
            TAVREL_ASSERT(false, u"Unexpected case"_s);
        }
    }
}

void VKTProjectWindowController::entityNavigatorAreaDidChooseEntities(
    VKTEntityNavigatorArea *navigator, const QList<VKTEntity *> &entities)
{
    // QList of a derived pointer does not convert to QList of its base pointer, so a new list is
    // built from the iterators. The entities themselves are not copied.
    entityNavigatorAreaDidChooseEntities(
        qint64(navigator->resultType().entityType),
        QList<Platform::ManagedObject *>(entities.begin(), entities.end()));
}

void VKTProjectWindowController::projectNavigatorAreaDidChooseEntities(
    VKTProjectNavigatorArea *, const QList<VKTEntity *> &entities)
{
    projectNavigatorAreaDidChooseEntities(
        QList<Platform::ManagedObject *>(entities.begin(), entities.end()));
}

// Unlike the entity navigator, a project selection can mix kinds, so the type is read from each
// object. Those with an editor in this window open at once; the rest go to the project controller
// together.
void VKTProjectWindowController::projectNavigatorAreaDidChooseEntities(
    const QList<Platform::ManagedObject *> &entities)
{
    QList<Platform::ManagedObject *> others;
    for (Platform::ManagedObject *object : entities) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (!entity)
            continue;
        // The type number decides the class, which is what the static casts below rest on.
        // Example: objects of types 3, 8 and 7 open a document and a memo in the loop, while the
        // one of type 8 is collected and handed over afterwards. Types outside 0 to 15 are
        // ignored.
        const auto type = qint64(entity->entityType());
        if (type == 3)
            openDocument(static_cast<VKTDocument *>(entity));
        else if (type == 6)
            openQuotation(static_cast<VKTQuotation *>(entity));
        else if (type == 7)
            openMemo(static_cast<VKTMemo *>(entity));
        else if (type == 12)
            openNetwork(static_cast<VKTNetwork *>(entity));
        else if (type >= 0 && type <= 15)
            others.append(object);
    }
    // The controller is called once with all remaining objects, and not at all if there are none.
    if (others.isEmpty())
        return;
    if (auto *windowed = VKTWindowedProjectController::from(projectController().get()))
        windowed->openEntities(others, true);
}
