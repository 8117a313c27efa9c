#include "ProjectImport/VKTImportProjectPrompts.h"

namespace VKTImportProjectPrompts {

namespace {

Hooks &installedHooks()
{
    static Hooks hooks;
    return hooks;
}

} // namespace

void setHooks(const Hooks &hooks)
{
    installedHooks() = hooks;
}

const Hooks &hooks()
{
    return installedHooks();
}

bool hasHooks()
{
    const Hooks &installed = installedHooks();
    return installed.askPassword || installed.askLinkedDocuments
        || installed.chooseLinkedDocumentsFolder;
}

} // namespace VKTImportProjectPrompts
