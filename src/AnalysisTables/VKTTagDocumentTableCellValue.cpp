#include "AnalysisTables/VKTTagDocumentTableCellValue.h"

QString VKTTagDocumentTableCellValue::description() const
{
    return QString::asprintf("VKTTagDocumentTableCellValue  abs %f, row %f, col %f, tbl %f",
                             absoluteFrequency, rowRelativeFrequency, columnRelativeFrequency,
                             tableRelativeFrequency);
}
