// The tablet reader: its routing, the version check, users, quotations with their compact
// locations, codes, memos and code-quotation links of the tablet editions' files.

#include "ProjectImport/VKTHPRXiPadParser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/RTF.h"
#include "Platform/XML/TextSpool.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTHPRXRoutes_p.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include <QFile>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

using ReaderT = VKTHPRXiPadParser;

const ReaderT::StartRoute VKTHPRXiPadParser::s_tabletStartTable[] = {
    { u"kHPRXHeader", false, &ReaderT::checkRootWithAttributes },
    { u"kProject", false, &ReaderT::createProjectWithAttributes },
    { u"kUser", false, &ReaderT::createUserWithAttributes },
    { u"kDataSource", true, nullptr, &ReaderT::createContentHandleWithAttributes },
    { u"kIPadPrimDoc", true, &ReaderT::createDocumentWithAttributes },
    { u"kMemo", true, &ReaderT::createMemoWithAttributes },
    { u"kQuotation", true, &ReaderT::createQuotationWithAttributes },
    { u"kTextLocation", true, nullptr, &ReaderT::createTextLocatorWithAttributes },
    { u"kPDFTextLocation", true, nullptr, &ReaderT::createPDFTextLocatorWithAttributes },
    { u"kPDFGraphicLocation", true, &ReaderT::createPDFGraphicLocatorWithAttributes },
    { u"kIPadCode", true, &ReaderT::createTagWithAttributes },
    { u"kDocumentGroup", true, &ReaderT::createDocumentGroupWithAttributes },
    { u"kMemoGroup", true, &ReaderT::createMemoGroupWithAttributes },
    { u"kGroupItem", true, &ReaderT::addItemToCurrentGroup },
    { u"kTagTagRelation", true, &ReaderT::createTagTagRelationWithAttributes },
    { u"kQuotationQuotationRelation", true,
      &ReaderT::createQuotationQuotationRelationWithAttributes },
    { u"kTagTagLink", true, &ReaderT::createTagTagLinkWithAttributes },
    { u"kQuotationQuotationLink", true, &ReaderT::createQuotationQuotationLinkWithAttributes },
    { u"kTagQuotationLink", true, &ReaderT::createTagQuotationLinkWithAttributes },
    { u"kIPadTagQuotationLink", true, &ReaderT::createTabletTagQuotationLinkWithAttributes },
    { u"kMemoQuotationLink", true, &ReaderT::createMemoQuotationLinkWithAttributes },
    { u"kMemoTagLink", true, &ReaderT::createMemoTagLinkWithAttributes },
};

const ReaderT::EndRoute VKTHPRXiPadParser::s_tabletEndTable[] = {
    { u"kHPRXHeader", false, &ReaderT::finalizeRoot },
    { u"kProject", false, &ReaderT::finalizeProject },
    { u"sDataSources", true, &ReaderT::finalizeDataSources },
    { u"kDocument", false, &ReaderT::clearCurrentDocument },
    { u"kQuotation", false, &ReaderT::clearCurrentQuotation },
};

namespace {

QString tabletLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The recovery suggestion of the tablet reader's position failures.
QString tabletContactSupportSuggestion()
{
    return VKTLocalization::vkt_stringByAppendingErrorCode(
        VKTLocalizationErrorImportFailedRecoverySuggestion(), 516, true);
}

// "a, b" → the two pieces, "x@y" → the two pieces; fewer than two give none.
std::optional<std::pair<QString, QString>> tabletPair(const QString &text, const QString &separator)
{
    const QStringList pieces = text.split(separator);
    if (pieces.size() < 2)
        return std::nullopt;
    return std::make_pair(pieces.at(0), pieces.at(1));
}

} // namespace

VKTHPRXiPadParser::VKTHPRXiPadParser(quint64 version, const VKTHPRXCreatorInfo &creator,
                                     const Platform::TextSpool &spool, bool transient,
                                     VKTHPRXParserDelegate *delegate)
    : VKTHPRX1Parser(version, creator, spool, transient, delegate)
{
    m_tabletStartRoutes = routeIndex(int(std::size(s_tabletStartTable)),
                                     [](int row) { return s_tabletStartTable[row].property; });
    m_tabletEndRoutes = routeIndex(int(std::size(s_tabletEndTable)),
                                   [](int row) { return s_tabletEndTable[row].property; });
}

VKTHPRXiPadParser::~VKTHPRXiPadParser() = default;

// --- The parse ---

VKTActionResultPtr VKTHPRXiPadParser::willParse()
{
    // No pre-pass: every text gets its lookup table.
    return nullptr;
}

void VKTHPRXiPadParser::startElement(Platform::XMLEventParser &parser, const QString &name,
                                     const Attributes &attributes)
{
    TAVREL_LOG(lcProjectImport, Debug).noquote() << name;
    if (cancelParseIfAsked())
        return;
    // The first failure is the import's: nothing is made after it.
    if (abortedByActionResult()->hasNotCompleted()) {
        parser.abort();
        return;
    }
    routeStartElement(this, name, attributes, s_tabletStartTable, m_tabletStartRoutes);
    abortParseOnFailure(parser);
}

void VKTHPRXiPadParser::didEndElement(Platform::XMLEventParser &parser, const QString &name)
{
    routeEndElement(this, parser, name, s_tabletEndTable, m_tabletEndRoutes);
    abortParseOnFailure(parser);
}

bool VKTHPRXiPadParser::checkVersionWithAttributes(const Attributes &attributes,
                                                   Platform::Error *error) const
{
    const int platform = VKTHPRXCreatorPlatformOfCreator(creatorInfo());
    const QString version = attributes.value(u"version");
    if (platform == VKTHPRXCreatorPlatformAndroid && version == u"1.0"_s
        && !attributes.contains(u"formatVerion"))
        return true;
    if (platform == VKTHPRXCreatorPlatformiOS && version == u"1.0"_s
        && attributes.value(u"formatVersion") == u"2"_s)
        return true;
    if (error)
        *error = Platform::Error(
            VKTErrorDomain, 134,
            VKTImportProjectFromFileAction::userInfoForError(
                tabletLocalized("Could not import Tavrel iPad Project"),
                tabletLocalized("Please update Tavrel for iPad to the newest version and export "
                                "the project again."),
                {}));
    return false;
}

void VKTHPRXiPadParser::checkRootWithAttributes(const Attributes &attributes)
{
    if (m_rootSeen)
        return;
    m_rootSeen = true;
    Platform::Error error;
    if (!checkVersionWithAttributes(attributes, &error))
        recordResult(VKTActionResult::failureWithError(error));
}

QUuid VKTHPRXiPadParser::UUIDFromID(const QString &id, const QString &element)
{
    // A piece that is no UUID gets a new one; uniqueUUIDFromText() hands each out once.
    return uniqueUUIDFromText(id.isNull() ? QString() : id.mid(id.lastIndexOf(u'_') + 1), element);
}

void VKTHPRXiPadParser::addCommentOfAttributes(const Attributes &attributes,
                                               Platform::ManagedObject *entity)
{
    const QString commentID = attributes.value(HPRXName(u"attComment"));
    if (!commentID.isNull())
        addCommentWithID(commentID, entity);
}

// --- Users ---

void VKTHPRXiPadParser::createUserWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString name
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    setTaskName(tabletLocalized("Importing user \"%@\"").replace(u"%@"_s, name));
    const QUuid uuid = UUIDFromID(id, names.kUser());
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    VKTUser *user = dynamic_cast<VKTUser *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
        *projectContext, VKTUser::entityName(), u"uuidData"_s, uuid.toRfc4122()));
    if (!user) {
        Platform::Error error;
        user = VKTUser::insertInManagedObjectContext(projectContext, &error);
        if (!user) {
            recordResult(VKTActionResult::failureWithError(error));
            return;
        }
        user->setUUID(uuid);
    }
    user->setName(name);
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    user->setCreationDate(epoch);
    user->setModificationDate(epoch);
    if (id.isNull()) {
        m_usersWithoutID.append(user);
        return;
    }
    if (VKTUser *earlier = m_users.value(id); earlier && earlier != user)
        m_usersWithoutID.append(earlier);
    m_users.insert(id, user);
}

// --- Quotations and their locations ---

void VKTHPRXiPadParser::createQuotationWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    VKTHPRX2Parser::createQuotationWithAttributes(attributes);
    VKTQuotation *quotation = m_currentQuotation;
    if (!quotation)
        return;
    const QString id = attributes.value(names.attID());
    quotation->setUUID(UUIDFromID(id, names.kQuotation()));
    const QString name = quotation->name();
    if (name.isEmpty())
        quotation->setName(QString());
    const QString truncated = attributes.value(HPRXName(u"attTruncatedTextContent"));
    if (!truncated.isNull())
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
            *quotation, VKTAdditions::vkt_stringByReplacingXMLEscapes(truncated));
    addCommentOfAttributes(attributes, quotation);
    if (abortedByActionResult()->hasNotCompleted())
        return;
    m_currentQuotation = quotation;
    createLocatorFromCompactLocation(attributes);
}

qint64 VKTHPRXiPadParser::proposedQuotationNumber(const QString &, const Attributes &)
{
    // The document's next number; the store keeps numbers unique in the whole project, so one
    // an earlier document took gives the next free.
    return qint64(m_quotationNumber++);
}

void VKTHPRXiPadParser::warnOfReorderedRectangle(double width, double height)
{
    if (width < 0 || height < 0)
        warn(u"The rectangle of quotation %1 is given right to left or bottom to top; its "
             u"corners are ordered."_s.arg(m_currentQuotation ? m_currentQuotation->numberValue()
                                                              : 0));
}

void VKTHPRXiPadParser::createLocatorFromCompactLocation(const Attributes &attributes)
{
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    if (loc.isNull() || !m_currentDocument || !m_currentQuotation)
        return;
    const QString renderer = m_currentDocument->rendererType();
    if (renderer == VKTRendererTypeVideo || renderer == VKTRendererTypeAudio) {
        const auto pair = tabletPair(loc, u", "_s);
        if (!pair)
            return;
        setTimeRangeOfCurrentQuotation(pair->first, pair->second, HPRXName(u"kQuotation"));
        return;
    }
    if (renderer == VKTRendererTypeImage || renderer == VKTRendererTypeText) {
        const auto corners = tabletPair(loc, u", "_s);
        if (!corners)
            return;
        const auto first = tabletPair(corners->first, u"@"_s);
        const auto second = tabletPair(corners->second, u"@"_s);
        if (!first || !second)
            return;
        const qint64 a = hprx2LenientInteger(first->first);
        const qint64 b = hprx2LenientInteger(first->second);
        const qint64 c = hprx2LenientInteger(second->first);
        const qint64 d = hprx2LenientInteger(second->second);
        if (renderer == VKTRendererTypeImage) {
            warnOfReorderedRectangle(double(c) - double(a), double(d) - double(b));
            const VKTImageRectLocator locator(
                0,
                Platform::Rect(double(std::min(a, c)), double(std::min(b, d)),
                               std::abs(double(c) - double(a)), std::abs(double(d) - double(b))));
            m_currentQuotation->setLocatorObject(&locator);
            return;
        }
        // Text: an index within a line, both from 1, the end inclusive.
        const auto failure = [&](const QString &description) {
            abortWithResult(tabletQuotationFailure(
                "VKTHPRXParser.createTextLocator.conversionFailed.description",
                u"Project import could not be completed. Conversion of text locator for "
                u"quotation %ld in document \u201c%@\u201d failed.\n\n%@"_s,
                description));
        };
        const auto unplaced = [&] {
            failure(u"Failed to convert location %1 and length %2 to natural range."_s.arg(
                QString::number(a), QString::number(c)));
        };
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return unplaced();
        bool startFailed = false;
        bool endFailed = false;
        const std::optional<quint64> start
            = m_tabletText.absoluteIndex(quint64(a), quint64(b), m_currentContentID, &startFailed);
        const std::optional<quint64> end
            = m_tabletText.absoluteIndex(quint64(c), quint64(d), m_currentContentID, &endFailed);
        if (!start || !end)
            return unplaced();
        // A line past the recorded ones (its position summed over the lines there are), start 0
        // (no character before it), an end before the start: refused with the range they give.
        if (startFailed || endFailed || *start == 0 || *end + 1 < *start
            || *start > quint64(std::numeric_limits<qint64>::max())
            || *end >= quint64(std::numeric_limits<qint64>::max())) {
            failure(u"Failed to convert location %1 and length %2 to natural range."_s.arg(
                QString::number(qint64(*start) - 1), QString::number(qint64(*end - *start) + 1)));
            return;
        }
        // The table would shorten a range past the text's end: it is refused here.
        const std::shared_ptr<VKTTextLookupTable> &table
            = textImportHelper().currentTextLookupTable();
        if (!table || *end > table->codeUnitLength()) {
            failure(u"Failed to convert location %1 and length %2 to natural range."_s.arg(
                QString::number(*start - 1), QString::number(*end - *start + 1)));
            return;
        }
        VKTHPRXAttributesToRangeConverter::Attributes positions;
        positions.insert(HPRXName(u"attLocation"), QString::number(*start - 1));
        positions.insert(HPRXName(u"attLength"), QString::number(*end - *start + 1));
        if (const VKTActionResultPtr result = placeTabletText(positions);
            result && result->hasNotCompleted())
            abortWithResult(result);
        return;
    }
    if (renderer == VKTRendererTypePDF) {
        const QStringList fields = loc.split(u':');
        if (fields.size() < 6)
            return;
        placeTabletPDFText(fields.at(2), fields.at(3).section(u'#', 0, 0), fields.at(4),
                           fields.at(5).section(u'#', 0, 0));
    }
}

VKTActionResultPtr VKTHPRXiPadParser::tabletQuotationFailure(const char *key, const QString &text,
                                                             const QString &description) const
{
    const QString documentName = m_currentDocument ? m_currentDocument->name() : QString();
    const QString number
        = m_currentQuotation ? QString::number(m_currentQuotation->numberValue()) : u"0"_s;
    return VKTActionResult::failureWithError(
        Platform::Error(VKTErrorDomain, 262,
                        VKTImportProjectFromFileAction::userInfoForError(
                            hprx2Fill(VKTLocalization::VKTLocalizedString(key, text),
                                      { number, documentName, description }),
                            tabletContactSupportSuggestion(), {})));
}

VKTActionResultPtr
VKTHPRXiPadParser::placeTabletText(const VKTHPRXAttributesToRangeConverter::Attributes &positions)
{
    if (!m_currentQuotation)
        return VKTActionResult::success();
    VKTNaturalRange range = VKTNaturalRangeMakeNone();
    QString description;
    // A range past the text's end is refused, not shortened.
    if (!textImportHelper().makeNaturalRange(&range, positions, legacyPositionDefinition(), false,
                                             &description))
        return tabletQuotationFailure(
            "VKTHPRXParser.createTextLocator.conversionFailed.description",
            u"Project import could not be completed. Conversion of text locator for quotation "
            u"%ld in document \u201c%@\u201d failed.\n\n%@"_s,
            description);
    const quint64 length = textImportHelper().currentTextLookupTable()
        ? textImportHelper().currentTextLookupTable()->naturalLength()
        : 0;
    if (range.location > length || range.length > length - range.location)
        return tabletQuotationFailure(
            "VKTHPRXParser.createTextLocator.conversionFailed.description",
            u"Project import could not be completed. Conversion of text locator for quotation "
            u"%ld in document \u201c%@\u201d failed.\n\n%@"_s,
            u"Natural range %1 exceeds natural length %2 of document."_s.arg(
                VKTStringFromNaturalRange(range), QString::number(length)));
    const VKTQHTML1TextLocator locator(range);
    m_currentQuotation->setLocatorObject(&locator);
    return VKTActionResult::success();
}

VKTActionResultPtr VKTHPRXiPadParser::createTextLocatorWithAttributes(const Attributes &attributes)
{
    return placeTabletText(VKTHPRXRangeConverters::converterAttributes(attributes));
}

VKTActionResultPtr
VKTHPRXiPadParser::createPDFTextLocatorWithAttributes(const Attributes &attributes)
{
    placeTabletPDFText(
        attributes.value(HPRXName(u"attStartPage")), attributes.value(HPRXName(u"attStartIndex")),
        attributes.value(HPRXName(u"attEndPage")), attributes.value(HPRXName(u"attEndIndex")));
    // A failure is recorded; the routing stops at it.
    return VKTActionResult::success();
}

void VKTHPRXiPadParser::placeTabletPDFText(const QString &startPage, const QString &startIndex,
                                           const QString &endPage, const QString &endIndex)
{
    if (!m_currentQuotation)
        return;
    TAVREL_LOG(lcProjectImport, Debug).noquote()
        << u"Creating PDF Text Locator for Quotation \"%1\""_s.arg(m_currentQuotation->name());
    const std::shared_ptr<VKTPDFLookupTable> table = m_currentPDFLookupTable;
    if (!table) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"### Cannot create PDF Text Locator: No current PDF Lookup Table."_s;
        return;
    }
    // Pages from 1, characters from 0 with an inclusive end; the locator counts pages from 0
    // with an exclusive end. Every bound is checked against the file's table.
    const qint64 p1 = hprx2LenientInteger(startPage);
    const qint64 s = hprx2LenientInteger(startIndex);
    const qint64 p2 = hprx2LenientInteger(endPage);
    const qint64 e = hprx2LenientInteger(endIndex);
    const qint64 pages = qint64(table->numberOfPages());
    const auto characters
        = [&](qint64 page) { return qint64(table->numberOfCharactersForPage(quint64(page))); };
    const bool pagesValid = p1 >= 1 && p2 >= 1 && p1 <= pages && p2 <= pages;
    const bool valid = pagesValid && s >= 0 && e >= 0 && e < std::numeric_limits<qint64>::max()
        && s <= characters(p1 - 1) && e + 1 <= characters(p2 - 1)
        && (p1 < p2 || (p1 == p2 && s <= e + 1));
    if (!valid) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Invalid range: startPage=%1 start=%2 endPage=%3 end=%4; LUT says document has "
               u"%5 pages."_s.arg(p1)
                   .arg(s)
                   .arg(p2)
                   .arg(e)
                   .arg(pages);
        abortWithResult(tabletQuotationFailure(
            "Project import could not be completed. Conversion of PDF locator for quotation %ld "
            "in document \"%@\" failed. (Error code: %llu)",
            u"Project import could not be completed. Conversion of PDF locator for quotation %ld "
            u"in document \"%@\" failed. (Error code: %llu)"_s,
            u"262"_s));
        return;
    }
    if (p1 != p2)
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"### multi-page location. This will have wrong coordinates."_s;
    const VKTPDFTextLocator locator { quint64(p1 - 1), quint64(s), quint64(p2 - 1),
                                      quint64(e + 1) };
    m_currentQuotation->setLocatorObject(&locator);
}

void VKTHPRXiPadParser::createPDFGraphicLocatorWithAttributes(const Attributes &attributes)
{
    if (m_currentQuotation) {
        const double left = hprx2LenientInteger(attributes.value(HPRXName(u"attLeft")));
        const double right = hprx2LenientInteger(attributes.value(HPRXName(u"attRight")));
        const double top = hprx2LenientInteger(attributes.value(HPRXName(u"attTop")));
        const double bottom = hprx2LenientInteger(attributes.value(HPRXName(u"attBottom")));
        warnOfReorderedRectangle(right - left, top - bottom);
    }
    VKTHPRX2Parser::createPDFGraphicLocatorWithAttributes(attributes);
}

// --- Codes, memos and links ---

void VKTHPRXiPadParser::createTagWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    VKTTag *before = m_currentTag;
    VKTHPRX2Parser::createTagWithAttributes(attributes);
    VKTTag *tag = m_currentTag;
    if (!tag || tag == before)
        return;
    tag->setUUID(UUIDFromID(attributes.value(names.attID()), HPRXName(u"kIPadCode")));
    setCurrentEntity(tag->UUID(), tag);
    // The colour is written out: "#RRGGBB".
    if (const QString rgb = attributes.value(names.attColor()); !rgb.isEmpty()) {
        bool created = false;
        Platform::Error error;
        VKTColor *color = VKTColor::colorFromString(rgb, actionContext()->projectContext().get(),
                                                    &created, &error);
        if (!color) {
            warn(u"Code \"%1\" has the unreadable colour \"%2\"; it has none."_s.arg(tag->name(),
                                                                                     rgb));
        } else {
            if (created) {
                color->setUUID(QUuid::createUuid());
                color->setName(rgb);
            }
            tag->setColor(color);
        }
    }
    addCommentOfAttributes(attributes, tag);
}

void VKTHPRXiPadParser::createMemoWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString name
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    setTaskName(tabletLocalized("Importing memo \"%@\"").replace(u"%@"_s, name));
    // The memo's text is the data source its location names.
    VKTContentHandle *handle = m_contentHandles.value(attributes.value(HPRXName(u"attLoc")));
    const std::optional<QString> text = plainTextOfDataSource(handle);
    if (!text) {
        recordResult(VKTActionResult::failureWithError(missingPlainTextError()));
        return;
    }
    Platform::Error error;
    VKTMemo *memo
        = VKTMemo::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!memo) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    const QUuid uuid = UUIDFromID(id, HPRXName(u"kMemo"));
    memo->setUUID(uuid);
    memo->setName(name);
    memo->setPlainText(*text);
    memo->setContentHandle(handle);
    populateChangelogOfEntity(memo, attributes);
    memo->setProject(project());
    if (!id.isNull())
        m_memos.insert(id, memo);
    setCurrentEntity(uuid, memo);
}

void VKTHPRXiPadParser::createTabletTagQuotationLinkWithAttributes(const Attributes &attributes)
{
    // The code is "obj", the quotation "qRef".
    createTagQuotationLink(attributes, attributes.value(HPRXName(u"attNodeEntityID")),
                           attributes.value(HPRXName(u"attQRef")));
}

std::optional<QString> VKTHPRXiPadParser::plainTextOfDataSource(VKTContentHandle *handle) const
{
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (!content)
        return std::nullopt;
    QFile file(content->currentURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    return data.startsWith("{\\rtf") ? Platform::RTF::plainTextFromData(data)
                                     : plainTextOfHTMLData(data);
}

Platform::Error VKTHPRXiPadParser::missingPlainTextError() const
{
    return tabletFailure(134, tabletLocalized("Missing plain text string"), QString());
}

VKTComment *VKTHPRXiPadParser::createCommentWithID(const QString &commentID)
{
    VKTContentHandle *handle = m_contentHandles.value(commentID);
    const std::optional<QString> text = plainTextOfDataSource(handle);
    if (!text) {
        recordResult(VKTActionResult::failureWithError(missingPlainTextError()));
        return nullptr;
    }
    Platform::Error error;
    VKTComment *comment
        = VKTComment::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!comment) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    comment->setName(QString());
    comment->setUUID(QUuid::createUuid());
    comment->setCreationDate(epoch);
    comment->setModificationDate(epoch);
    comment->setCreatingUser(m_user);
    comment->setModifyingUser(m_user);
    comment->setContentHandle(handle);
    // The quotation being read keeps its own short text: a comment's text is not a quotation's.
    comment->setPlainText(*text);
    return comment;
}
