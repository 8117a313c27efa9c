/*
 * Holds two fixed tables of report presets and finds their entries by selector. Each table is
 * built on the first call that needs it and stays unchanged until the program ends, so the lookups
 * can hand out plain pointers to its entries. The helpers above the tables build the entity types
 * and option templates that the rows are made of. A new row needs no other change here to be
 * listed and found.
 */
#include "Exports/VKTReportPresets.h"

#include "Exports/VKTReportInfo.h"

using namespace Qt::StringLiterals;

namespace {

// The first field is the entity type. The other three stay 0 except in the two helpers below:
// groups put the type of their members second, links put their link type third. The groups of
// codes are thus { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 }.
constexpr VKTResultType presetDocuments { VKTEntityTypeDocument, 0, 0, 0 };
constexpr VKTResultType presetQuotations { VKTEntityTypeQuotation, 0, 0, 0 };
constexpr VKTResultType presetMemos { VKTEntityTypeMemo, 0, 0, 0 };
constexpr VKTResultType presetCodes { VKTEntityTypeTag, 0, 0, 0 };

constexpr VKTResultType presetGroupsOf(VKTEntityType items)
{
    return { VKTEntityTypeGroup, items, 0, 0 };
}

constexpr VKTResultType presetLinks(VKTLinkType type)
{
    return { VKTEntityTypeLink, 0, type, 0 };
}

// A template of \a infos with sub-templates of \a relationships, which have nothing of their
// own.
VKTReportOptionTemplate presetTemplate(quint64 infos,
                                       std::initializer_list<quint64> relationships = {})
{
    // The relationship of the outer template stays 0, which marks it as a top template. For
    // example, presetTemplate(0, { 8 }) ticks no info option and has one sub-template, with
    // relationship 8 and infos 0.
    VKTReportOptionTemplate made;
    made.infos = infos;
    for (const quint64 relationship : relationships) {
        VKTReportOptionTemplate sub;
        sub.relationship = relationship;
        made.optionTemplates.append(sub);
    }
    return made;
}

constexpr quint64 presetContent = VKTReportInfoContent;
constexpr quint64 presetComments = VKTReportInfoComments;
constexpr quint64 presetOwnership = VKTReportInfoOwnership;
// These two are grouping values and not relationships, although both are small numbers: the 5 in
// presetTemplate(…, { 5 }) names a related list and has nothing to do with byDocuments.
constexpr quint64 byCodes = 2;
constexpr quint64 byDocuments = 5;

} // namespace

namespace VKTReportPresets {

const QList<VKTReportPreset> &optionReports()
{
    // Rows are filled by position: selector, title, entity type, entity template, grouping,
    // grouping template. The entity template applies to the listed entities and the last one to
    // the entities they are grouped by: "Quotations by Code with Comments" asks for content
    // (0x1000) on the quotations and comments (0x800) on the codes. Info bits combine with "|", so
    // content with ownership is 0x1002. An absent template differs from presetTemplate(0), which
    // is a template that ticks nothing.
    static const QList<VKTReportPreset> presets {
        { u"exportGroupsDocumentsReport:"_s, "List of Documents and Associated Groups",
          presetDocuments, presetTemplate(0, { 8 }), std::nullopt, std::nullopt },
        { u"exportListDocumentGroupsReport:"_s, "List of Document Groups and their Members",
          presetGroupsOf(VKTEntityTypeDocument), presetTemplate(0, { 9 }), std::nullopt,
          std::nullopt },
        { u"exportListDocumentsQuotationsReport:"_s, "Commented Quotations by Documents",
          presetQuotations, presetTemplate(presetContent | presetComments), byDocuments,
          std::nullopt },
        { u"exportPrintQuotationsTableReport:"_s, "Quotations by Code", presetQuotations,
          presetTemplate(presetContent), byCodes, std::nullopt },
        { u"exportPrintQuotationsInFullReport:"_s, "Quotations by Code with Comments",
          presetQuotations, presetTemplate(presetContent), byCodes,
          presetTemplate(presetComments) },
        { u"exportCodeQuoteAuthorReport:"_s, "Quotations by Code (Alternative View)",
          presetQuotations, presetTemplate(presetContent | presetOwnership, { 1 }), byCodes,
          std::nullopt },
        { u"exportCodebookReport:"_s, "Codebook", presetCodes,
          presetTemplate(presetComments | presetOwnership), std::nullopt, std::nullopt },
        { u"exportListCodesReport:"_s, "List of Codes and Associated Groups", presetCodes,
          presetTemplate(presetComments | presetOwnership, { 8 }), std::nullopt, std::nullopt },
        { u"exportDocumentsCodesReport:"_s, "List of Codes by Document", presetCodes, std::nullopt,
          byDocuments, presetTemplate(presetOwnership) },
        { u"exportListCodeGroupsReport:"_s, "List of Code Groups and their Members",
          presetGroupsOf(VKTEntityTypeTag), presetTemplate(0, { 9 }), std::nullopt, std::nullopt },
        { u"exportTableMemosReport:"_s, "All Memos Including Content", presetMemos,
          presetTemplate(presetContent | presetOwnership), std::nullopt, std::nullopt },
        { u"exportListMemosReport:"_s, "List of Memos and Associated Groups", presetMemos,
          presetTemplate(0, { 8 }), std::nullopt, std::nullopt },
        { u"exportMemoTablesReport:"_s, "Memos with Content and Linked Quotations", presetMemos,
          presetTemplate(presetContent | presetOwnership, { 5 }), std::nullopt, std::nullopt },
        { u"exportListMemoGroupsReport:"_s, "List of Memo Groups and their Members",
          presetGroupsOf(VKTEntityTypeMemo), presetTemplate(0, { 9 }), std::nullopt, std::nullopt },
        { u"exportCodeLinksReport:"_s, "List of Code-Code Links with Comments", presetLinks(1),
          presetTemplate(presetComments), std::nullopt, std::nullopt },
        { u"exportHyperlinksReport:"_s, "List of Hyperlinks with Comments", presetLinks(2),
          presetTemplate(presetComments), std::nullopt, std::nullopt },
        { u"exportMemoMultiLinksReport:"_s, "List(s) of Memo Links", presetLinks(5),
          presetTemplate(presetComments), std::nullopt, std::nullopt },
    };
    return presets;
}

const QList<VKTStylesheetReportPreset> &stylesheetReports()
{
    // These rows carry no entity type, template or grouping, because the stylesheet decides what
    // the page shows.
    static const QList<VKTStylesheetReportPreset> presets {
        { u"exportTagsCloudReport:"_s, u"report_tagcloud"_s, "Code Cloud" },
        { u"exportTagsCloudColorReport:"_s, u"report_tagcloud_color"_s,
          "Code Cloud with Code Colors" },
        { u"exportMemoLinksReport:"_s, u"report_memo_links"_s,
          "List of Code-Code Links with Comments" },
    };
    return presets;
}

QStringList selectors()
{
    // Option reports come first, then stylesheet reports, each in table order.
    QStringList all;
    for (const VKTReportPreset &preset : optionReports())
        all.append(preset.selector);
    for (const VKTStylesheetReportPreset &preset : stylesheetReports())
        all.append(preset.selector);
    return all;
}

// The match is exact, with case and the final colon: "exportCodebookReport" without its colon
// finds nothing. The loop runs over a const reference, so the address returned is that of the
// entry in the static list and not of a copy.
const VKTReportPreset *optionReport(const QString &selector)
{
    for (const VKTReportPreset &preset : optionReports())
        if (preset.selector == selector)
            return &preset;
    return nullptr;
}

// Searches the second table only, so a selector of an option report gives null here. Titles cannot
// stand in for selectors, as "List of Code-Code Links with Comments" occurs in both tables.
const VKTStylesheetReportPreset *stylesheetReport(const QString &selector)
{
    for (const VKTStylesheetReportPreset &preset : stylesheetReports())
        if (preset.selector == selector)
            return &preset;
    return nullptr;
}

} // namespace VKTReportPresets
