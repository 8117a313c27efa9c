// Feeds arbitrary bytes as the converter's document groups XML to the document-groups import
// over a project of two documents in one group: it never crashes; it answers success, a mixed
// result with its report (262), or a failure of its own (261, 262, 275, or the parser's error);
// and a run leaves no content file and no request folder behind.

#include "DataImport/VKTImportDocumentGroupsAction.h"

#include "DataImportFuzzRun.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Shell/VKTConstants.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("DocumentGroupsXMLFuzzer");
    static DataImportFuzzRun stores;
    static const bool documents = [] {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.projectContext.get());
        group->setName(QStringLiteral("North"));
        group->setItemEntityTypeValue(3);
        group->setProject(stores.project);
        for (const char *name : { "Interview 1", "I\"2" }) {
            auto *document = VKTDocument::insertInManagedObjectContext(stores.projectContext.get());
            document->setName(QString::fromUtf8(name));
            document->setProject(stores.project);
            group->includedDocumentsSet().add(document);
        }
        return stores.projectContext->save();
    }();
    if (!documents)
        std::abort();
    const auto action = std::make_shared<VKTImportDocumentGroupsAction>(
        stores.project, stores.input(data, size, QStringLiteral("documentgroups.xml")));
    const VKTActionResultPtr result = stores.run(action);
    if (action->parser())
        std::abort();
    if (result->isMixed() && result->error().code() != 262)
        std::abort();
    if (result->isFailure() && result->error().domain() == VKTErrorDomain
        && result->error().code() != 261 && result->error().code() != 262
        && result->error().code() != 275)
        std::abort();
    return 0;
}
