#include "AnalysisTables/VKTTagCooccurrenceTable.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "Common/NSString+VKTAdditions.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTTag+VKTView.h"

using namespace Qt::StringLiterals;

namespace {

// The longest text a workbook cell holds.
constexpr qint64 cooccurrenceCellTextLength = 32767;

QString cooccurrenceCellText(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
        VKTAdditions::vkt_stringByTruncatingToLength(text, cooccurrenceCellTextLength));
}

// The heading of a column or row code: its colour mark, name and, with extended headers, its
// groundedness on a second line. A code that cannot be fetched gets an empty heading.
QString cooccurrenceHeading(const Platform::ObjectID &id, bool extendedHeaders,
                            Platform::ManagedObjectContext *context)
{
    QString heading
        = u"   <col textAlignment='left' verticalAlignment='top' width='11' wrap='true'><bold>"_s;
    if (auto *tag = dynamic_cast<VKTTag *>(VKTAnalysisTableSupport::objectInContext(id, context))) {
        if (VKTColor *color = tag->color()) {
            heading += u"<textColor color='%1'>&#x25CF;</textColor>"_s.arg(
                WZAdditions::hexadecimalValue(color->foregroundNSColor()));
        } else {
            heading += u"<textColor color='#000000'>&#x25CB;</textColor>"_s;
        }
        heading += u"<textColor color='#000000'>"_s + cooccurrenceCellText(tag->name())
            + u"</textColor>"_s;
        if (extendedHeaders) {
            heading += u"<textColor color='#7F7F7F'>\nGr=%1</textColor>"_s.arg(
                qint64(VKTTagView::validGroundedness(*tag)));
        }
    }
    heading += u"</bold></col>\n"_s;
    return heading;
}

} // namespace

QString VKTTagCooccurrenceTable::XMLStringForHeaderRowWithColumnTagIDs(
    const QList<Platform::ObjectID> &columnTagIDs, const VKTTagCooccurrenceTableOptions &options,
    Platform::ManagedObjectContext *context) const
{
    const bool both = options.showsCounts() && options.showsCoefficients();
    QString xml = u"  <row freeze='true' autofitRow='true'>\n"_s;
    xml += u"   <col  freeze='true' width='30' />\n"_s;
    for (const Platform::ObjectID &id : columnTagIDs) {
        xml += cooccurrenceHeading(id, options.showsExtendedHeaders(), context);
        if (both)
            xml += u"   <col />\n"_s;
    }
    xml += u"  </row>\n"_s;
    if (both) {
        const QString count = cooccurrenceCellText(VKTAnalysisTableSupport::localized("Count"));
        const QString coefficient
            = cooccurrenceCellText(VKTAnalysisTableSupport::localized("Coefficient"));
        xml += u"  <row>\n"_s;
        xml += u"   <col width='30' />\n"_s;
        for (qsizetype index = 0; index < columnTagIDs.size(); ++index) {
            xml += u"   <col textAlignment='right' width='11'><bold>"_s + count
                + u"</bold></col>\n"_s;
            xml += u"   <col textAlignment='right' width='11'><bold>"_s + coefficient
                + u"</bold></col>\n"_s;
        }
        xml += u"  </row>\n"_s;
    }
    return xml;
}

QString VKTTagCooccurrenceTable::XMLStringForContentRow(
    qint64 row, const QList<Platform::ObjectID> &columnTagIDs,
    const QList<Platform::ObjectID> &rowTagIDs, const VKTTagCooccurrenceTableOptions &options,
    Platform::ManagedObjectContext *context) const
{
    namespace Measures = VKTTagCooccurrenceMeasures;
    QString xml = u"  \n  <row autofitRow='true'>\n"_s;
    xml += cooccurrenceHeading(row >= 0 && row < rowTagIDs.size() ? rowTagIDs.at(row)
                                                                  : Platform::ObjectID(),
                               options.showsExtendedHeaders(), context);
    for (qint64 column = 0; column < qint64(columnTagIDs.size()); ++column) {
        const VKTTagCooccurrenceTableResultPointer result
            = resultForColumn(column, row, options.orientation());
        const qint64 pairs = Measures::numberOfPairs(result.get());
        const double coefficient = Measures::coefficientOfResult(result.get());
        const std::optional<QColor> heat = Measures::heatColorOfResult(result.get());
        const QString background = pairs > 0 && heat
            ? u" backgroundColor='%1'"_s.arg(WZAdditions::hexadecimalValue(*heat))
            : QString();
        if (options.showsCounts()) {
            xml += u"   <col textAlignment='right' verticalAlignment='center' type='integer' "
                   u"width='11'"_s
                + background + u">"_s + QString::number(pairs) + u"</col>\n"_s;
        }
        if (options.showsCoefficients()) {
            xml += u"   <col textAlignment='right' verticalAlignment='center' type='float' "
                   u"numericFormat='0.00' width='11'"_s
                + background + u">"_s + QString::asprintf("%f", pairs > 0 ? coefficient : 0.0)
                + u"</col>\n"_s;
        }
    }
    xml += u"  </row>\n"_s;
    return xml;
}

VKTAnalysisTableWorkbook
VKTTagCooccurrenceTable::excelExportWithOptions(const VKTTagCooccurrenceTableOptions &options,
                                                const VKTInfoSheet *infoSheet,
                                                Platform::ManagedObjectContext *context) const
{
    const QList<Platform::ObjectID> &columns = columnIDs(options.orientation());
    const QList<Platform::ObjectID> &rows = rowIDs(options.orientation());
    VKTAnalysisTableWorkbook workbook;
    QString &xml = workbook.xml;
    xml = u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n"_s;
    xml += u" <sheet name='%1'>\n"_s.arg(
        cooccurrenceCellText(VKTAnalysisTableSupport::localized("Code Co-Occurrence Table")));
    xml += XMLStringForHeaderRowWithColumnTagIDs(columns, options, context);
    for (qint64 row = 0; row < qint64(rows.size()); ++row)
        xml += XMLStringForContentRow(row, columns, rows, options, context);
    xml += u" </sheet>\n"_s;
    if (infoSheet && context)
        xml += QString::fromUtf8(infoSheet->XMLStringWithContext(context));
    xml += u"</workbook>\n"_s;

    const bool both = options.showsCounts() && options.showsCoefficients();
    workbook.maxNumberOfRows = quint64(rows.size()) + (both ? 2 : 1);
    workbook.maxNumberOfColumns = 1 + quint64(columns.size()) * (both ? 2 : 1);
    workbook.hasEntities = !columnTagsWithOrientation(options.orientation(), context).isEmpty()
        && !rowTagsWithOrientation(options.orientation(), context).isEmpty();
    return workbook;
}
