/*
 * Holds the installed sheets and the SPSS action maker in two local statics that the static
 * members replace and read. The two are set independently, in either order, and availability is
 * worked out from both on each call.
 */
#include "ProjectControllerUI/VKTExportSheets.h"

namespace {

std::shared_ptr<VKTExportSheets> &exportSheetsInstalled()
{
    static std::shared_ptr<VKTExportSheets> sheets;
    return sheets;
}

VKTExportSheets::SPSSActionMaker &exportSheetsSPSSMaker()
{
    static VKTExportSheets::SPSSActionMaker maker;
    return maker;
}

} // namespace

VKTExportSheets::~VKTExportSheets() = default;

VKTWindowController *
VKTExportSheets::showDuplicateDocumentsSettingsSheet(VKTWindowedProjectController &,
                                                     const VKTDuplicateDocumentsSettings &,
                                                     Platform::Window *, DuplicationDone)
{
    return nullptr;
}

void VKTExportSheets::install(std::shared_ptr<VKTExportSheets> sheets)
{
    exportSheetsInstalled() = std::move(sheets);
}

VKTExportSheets *VKTExportSheets::installed()
{
    // Ownership stays with the shared pointer: a later install() drops that reference, so callers
    // should ask again instead of keeping the raw pointer.
    return exportSheetsInstalled().get();
}

void VKTExportSheets::setSPSSActionMaker(SPSSActionMaker maker)
{
    exportSheetsSPSSMaker() = std::move(maker);
}

const VKTExportSheets::SPSSActionMaker &VKTExportSheets::spssActionMaker()
{
    return exportSheetsSPSSMaker();
}

bool VKTExportSheets::spssExportIsAvailable()
{
    return installed() && bool(spssActionMaker());
}
