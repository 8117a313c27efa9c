#pragma once

// The finished table export lives in the exports module; this name stays for the callers of
// the project controller's spreadsheet save flow.
#include "Exports/VKTExcelExport.h"
