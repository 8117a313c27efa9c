#include "DataImport/VKTDirectMemoImportAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "DataImport/VKTDirectTextDocumentImportAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

VKTDirectMemoImportAction::VKTDirectMemoImportAction(VKTProject *project, const QList<QUrl> &URLs)
    : VKTImportDataAction(project, URLs.value(0))
    , m_URLs(URLs)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTDirectMemoImportAction::~VKTDirectMemoImportAction() = default;

QString VKTDirectMemoImportAction::className() const
{
    return u"VKTDirectMemoImportAction"_s;
}

QString VKTDirectMemoImportAction::plainTextOfHTML(const QByteArray &bytes)
{
    const std::unique_ptr<Platform::DOM::Document> page
        = Platform::DOM::HTMLParser::parseDocument(QString::fromUtf8(bytes));
    if (!page || !page->body())
        return {};
    const auto table
        = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*page));
    return table ? table->string() : QString();
}

VKTActionResultPtr VKTDirectMemoImportAction::performImport(VKTActionContext &context)
{
    TAVREL_ASSERT(!m_URLs.isEmpty(), u"No URLs given."_s);
    m_memos.clear();
    Platform::Error error;
    VKTProject *found = projectInContext(context, &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    setProject(found);
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTProgressMonitor *run
        = beginMonitoredRun(2 * quint64(m_URLs.size()) + 1, localized("Importing memo(s)…"));
    const auto cancelled = [run] { return run && run->isCancelled(); };
    const auto advance = [run] {
        if (run)
            run->updateTask(1);
    };
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(found);
    const VKTActionResultPtr checked = context.performAction(userStep);
    if (checked->hasNotCompleted())
        return endMonitoredRun(checked);
    VKTUser *user = userStep->user();
    if (cancelled())
        return endMonitoredRun(VKTActionResult::cancelled());
    advance();

    QList<VKTMemo *> made;
    for (const QUrl &url : std::as_const(m_URLs)) {
        const QString fileName = url.fileName();
        if (run)
            run->setTaskName(formatted(localized("Import memo \"%@\""), { fileName }));
        const std::optional<QByteArray> bytes
            = VKTDirectTextDocumentImportAction::readValidatedFile(url, &error);
        if (!bytes)
            return endMonitoredRun(VKTActionResult::failureWithError(error));
        const QString plainText = plainTextOfHTML(*bytes);
        const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(*bytes, u"html"_s,
                                                                                  UTTypeQHTML2);
        const VKTActionResultPtr stored = context.performAction(store);
        if (stored->hasNotCompleted())
            return endMonitoredRun(stored);
        advance();
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        const QString name = !fileName.isEmpty()
            ? fileName
            : VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                                    &projectContext)
                  .uniqueNameWithBaseName(QString());
        auto *memo = VKTMemo::insertInManagedObjectContext(&projectContext);
        memo->setName(name);
        memo->setPlainText(plainText);
        VKTProjectActionSupport::stampCreated(*memo, date, user);
        memo->setProject(found);
        memo->setContentHandle(store->contentHandle());
        VKTProjectActionSupport::noteName(*memo);
        made.append(memo);
        advance();
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
    }
    m_memos = made;
    context.setUndoActionName(localized("Import Memo(s)"));
    return endMonitoredRun(VKTActionResult::success());
}

VKTActionResultPtr VKTDirectMemoImportAction::finishSuccessfully(bool successfully,
                                                                 VKTActionContext &context)
{
    VKTImportDataAction::finishSuccessfully(successfully, context);
    if (!successfully) {
        m_memos.clear();
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects(m_memos.cbegin(), m_memos.cend());
    Platform::Error error;
    const std::optional<QList<Platform::ManagedObject *>> found
        = VKTProjectActionSupport::objectsInContext(objects, *context.projectContext(), &error);
    m_memos.clear();
    if (!found)
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : *found)
        m_memos.append(static_cast<VKTMemo *>(object));
    return VKTActionResult::unchanged();
}
