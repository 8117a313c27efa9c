#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "Editors/VKTTextLookupTableLoader.h"
#include "EditorsUI/EditorsUILogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"
#include "TextViewUI/VKTTextView.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString ShowOnlySelectedQuotationsKey = u"ShowOnlySelectedQuotations"_s;

VKTTextLookupTableLoader loaderFor(VKTDocument *document,
                                   VKTWindowedProjectController *projectController)
{
    // The document's context is the project's main context.
    std::shared_ptr<Platform::ManagedObjectContext> context
        = document->managedObjectContext()->weak_from_this().lock();
    VKTTextLookupTableLoader::Stores stores;
    stores.project = document->project();
    stores.projectContext = context;
    stores.libraryContext = VKTModel::libraryManagedObjectContext(context.get());
    // The rebuilt table reaches the project's working copy; the user's own Save stays theirs.
    if (projectController->project()) {
        stores.save = [projectController](Platform::Error *error) {
            return projectController->autosave(error);
        };
    }
    return VKTTextLookupTableLoader(std::move(stores));
}

bool recreateAllowed()
{
    return Platform::UserDefaults::standardUserDefaults().boolForKey(
        VKTRecreateMissingTextLookupTablesUserDefaultsKey);
}

} // namespace

const Platform::ObjectClass &VKTTextDocumentEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTextDocumentEditorArea>(u"VKTTextDocumentEditorArea"_s)
              .build();
    return info;
}

VKTTextDocumentEditorArea *VKTTextDocumentEditorArea::make(
    VKTDocument *document, VKTWindowedProjectController *projectController, Platform::Error *error)
{
    if (!VKTTextLookupTableLoader::isQHTML2Document(document)) {
        if (error)
            *error = VKTTextLookupTableLoader::unableToOpenDocumentError();
        return nullptr;
    }
    auto table = loaderFor(document, projectController)
                     .loadTextLookupTable(document, recreateAllowed(), error);
    if (!table)
        return nullptr;
    auto *editor = new VKTTextDocumentEditorArea(document, projectController);
    editor->m_initialTextLookupTable = std::move(table);
    return editor;
}

VKTTextDocumentEditorArea::VKTTextDocumentEditorArea(
    VKTDocument *document, VKTWindowedProjectController *projectController)
    : VKTDocumentEditorArea(document, projectController)
{ }

VKTTextDocumentEditorArea::~VKTTextDocumentEditorArea() = default;

std::shared_ptr<VKTHTMLLookupTable> VKTTextDocumentEditorArea::lookupTable() const
{
    return m_textView ? m_textView->lookupTable() : nullptr;
}

void VKTTextDocumentEditorArea::setShowOnlySelectedQuotations(bool value)
{
    if (value == m_showOnlySelectedQuotations)
        return;
    m_showOnlySelectedQuotations = value;
    markRestorableStateInvalid();
}

Platform::View *
VKTTextDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    auto *textView = new VKTTextView(frame);
    m_textView = textView;
    return textView;
}

void VKTTextDocumentEditorArea::loadView()
{
    VKTDocumentEditorArea::loadView();
    reloadText();
}

void VKTTextDocumentEditorArea::viewDidInstall()
{
    VKTDocumentEditorArea::viewDidInstall();
    if (m_loadedText)
        switchToEditModeIfNew();
}

void VKTTextDocumentEditorArea::reloadText()
{
    VKTMedium *medium = document()->medium();
    if (!medium) {
        TAVREL_LOG(lcEditorsUI, Warning) << "Could not reload text, because no medium is given.";
        return;
    }
    std::shared_ptr<VKTHTMLLookupTable> table = m_initialTextLookupTable;
    if (!table) {
        Platform::Error error;
        table = loaderFor(document(), projectController())
                    .loadTextLookupTable(document(), recreateAllowed(), &error);
        if (!table) {
            TAVREL_LOG(lcEditorsUI, Warning).noquote()
                << u"Unable to load lookup table: %1"_s.arg(error.debugDescription());
            return;
        }
    }
    VKTContentHandle *handle = medium->contentHandle();
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (!content || content->type() != VKTUTTypeQHTML2) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Could not reload text, because content is not QHTML2: %1"_s.arg(
                   content ? content->type() : QString());
        return;
    }
    const QUrl url = content->currentURL();
    if (url.isEmpty()) {
        TAVREL_LOG(lcEditorsUI, Warning) << "Could not reload text, because no URL is given.";
        return;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        TAVREL_LOG(lcEditorsUI, Warning).noquote()
            << u"Error occurred: %1"_s.arg(file.errorString());
        return;
    }
    file.close();
    m_currentRequest = url;
    m_loadingText = true;
    QPointer<VKTTextDocumentEditorArea> self(this);
    m_textView->loadRequestInMainFrame(
        url, table,
        [self] {
            if (!self)
                return;
            self->postProcessLoad();
            self->m_initialTextLookupTable.reset();
            self->m_loadingText = false;
            self->m_loadedText = true;
            self->performDeferredBlocksAfterLoading();
            Q_EMIT self->textDidLoad();
        },
        [](const Platform::Error &error) {
            TAVREL_LOG(lcEditorsUI, Warning).noquote()
                << u"Failed to load request: %1"_s.arg(error.debugDescription());
        });
}

void VKTTextDocumentEditorArea::postProcessLoad()
{
    TAVREL_ASSERT(m_textView->lookupTable(), u"Expected text lookup table"_s);
    if (hasShadowLocators())
        createShadowLocators();
    if (viewInstalled())
        switchToEditModeIfNew();
}

void VKTTextDocumentEditorArea::switchToEditModeIfNew()
{
    if (!document()->isNewTextDocument())
        return;
    document()->setIsNewTextDocument(false);
    m_textView->setContentEditable(true);
}

void VKTTextDocumentEditorArea::performAfterLoading(std::function<void()> block)
{
    if (!m_loadingText) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTTextDocumentEditorArea::performDeferredBlocksAfterLoading()
{
    // Blocks queued by the blocks run after these, at the next load.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const auto &block : blocks)
        block();
}

std::optional<QVariantMap> VKTTextDocumentEditorArea::stateDataForRestoration() const
{
    QVariantMap state = VKTDocumentEditorArea::stateDataForRestoration().value_or(QVariantMap());
    state.insert(ShowOnlySelectedQuotationsKey, m_showOnlySelectedQuotations);
    return state;
}

void VKTTextDocumentEditorArea::restoreStateWithData(const QVariantMap &data)
{
    VKTDocumentEditorArea::restoreStateWithData(data);
    const QVariant value = data.value(ShowOnlySelectedQuotationsKey);
    if (value.typeId() == QMetaType::Bool)
        setShowOnlySelectedQuotations(value.toBool());
}
