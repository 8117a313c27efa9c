#include "ProjectExchange/QDPX/VKTQDPXSourceElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"
#include "ProjectExchange/QDPX/VKTUTF16ToCodePointMap.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString qdpxSourceCleanName(const QString &name)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(name);
}

QString qdpxSourceUser(const VKTUser *user)
{
    return user ? VKTQDPXExportSession::GUIDString(user) : QString();
}

QString qdpxSourceDate(const VKTQDPXExportSession &session, const QDateTime &date)
{
    const QString text = session.definition().QDPXStringFromDate(date);
    return text.isEmpty() ? QString() : text;
}

void qdpxSourceAddOwnership(VKTQDPXAttributes &attributes, const VKTQDPXExportSession &session,
                            const VKTEntity *entity)
{
    const VKTQDPXDefinition &names = session.definition();
    attributes.append({ names.creatingUserAttribute(), qdpxSourceUser(entity->creatingUser()) });
    attributes.append(
        { names.creationDateTimeAttribute(), qdpxSourceDate(session, entity->creationDate()) });
    attributes.append({ names.modifyingUserAttribute(), qdpxSourceUser(entity->modifyingUser()) });
    attributes.append(
        { names.modifiedDateTimeAttribute(), qdpxSourceDate(session, entity->modificationDate()) });
}

// The quotations of the document's layer, by number (then UUID), so that two exports agree.
QList<VKTQuotation *> qdpxSourceQuotations(VKTDocument *document)
{
    QList<VKTQuotation *> quotations;
    const QList<VKTLayer *> layers = document->layers();
    if (!layers.isEmpty() && layers.first())
        for (VKTQuotation *quotation : layers.first()->quotations())
            if (quotation && !quotation->isDeleted())
                quotations.append(quotation);
    std::sort(quotations.begin(), quotations.end(),
              [](const VKTQuotation *a, const VKTQuotation *b) {
                  if (a->numberValue() != b->numberValue())
                      return a->numberValue() < b->numberValue();
                  return a->UUID().toString() < b->UUID().toString();
              });
    return quotations;
}

const VKTDocument *qdpxSelectionDocument(const VKTQuotation *quotation)
{
    const VKTLayer *layer = quotation->layer();
    return layer ? layer->document() : nullptr;
}

} // namespace

// --- Sources --------------------------------------------------------------------------------

VKTQDPXSourceElement::VKTQDPXSourceElement(VKTDocument *document)
    : m_document(document)
{ }

QString VKTQDPXSourceElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition()
        .QDPXSourceTypeElementNameForRendererType(m_document->rendererType())
        .value_or(QString());
}

VKTQDPXAttributes
VKTQDPXSourceElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    VKTQDPXAttributes attributes = {
        { names.GUIDAttribute(), VKTQDPXExportSession::GUIDString(m_document) },
        { names.nameAttribute(), qdpxSourceCleanName(m_document->name()) },
    };
    qdpxSourceAddOwnership(attributes, session, m_document);
    const QString path = session.pathAttributeForDocument(*m_document, false);
    if (m_document->rendererType() == VKTRendererTypeText) {
        attributes.append(
            { names.plainTextPathAttribute(),
              path.isEmpty() ? QString() : VKTAdditions::vkt_stringByAddingXMLEscapes(path) });
        // Only a rich text that was made is named.
        if (session.hasRichText(*m_document)) {
            const QString name
                = session.exportNameForUUID(session.richTextUUIDForTextDocument(*m_document));
            attributes.append(
                { names.richTextPathAttribute(),
                  VKTAdditions::vkt_stringByAddingXMLEscapes(
                      names.XMLPathAttributeForDocumentName(name, VKTRendererTypeText)) });
        }
    } else {
        attributes.append(
            { names.pathAttribute(),
              path.isEmpty() ? QString() : VKTAdditions::vkt_stringByAddingXMLEscapes(path) });
    }
    return attributes;
}

QList<VKTQDPXExportablePtr>
VKTQDPXSourceElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    if (auto description = VKTQDPXDescription::forCommentsOf(m_document))
        children.append(description);
    const QString rendererType = m_document->rendererType();
    if (rendererType == VKTRendererTypePDF) {
        // A rectangle once; a text quotation once per page it touches.
        using Form = VKTQDPXSelectionElement::Form;
        for (VKTQuotation *quotation : qdpxSourceQuotations(m_document)) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (const auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator.get())) {
                children.append(std::make_shared<VKTQDPXSelectionElement>(quotation, Form::PDFPage,
                                                                          rect->pageIndex(), 0));
            } else if (const auto *text = dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
                for (quint64 page = text->startPageIndex(); page <= text->endPageIndex(); ++page)
                    children.append(std::make_shared<VKTQDPXSelectionElement>(
                        quotation, Form::PDFPage, page, page - text->startPageIndex()));
            }
        }
        children.append(std::make_shared<VKTQDPXPlainTextRepresentation>(m_document));
        return children;
    }
    if (rendererType == VKTRendererTypeAudio || rendererType == VKTRendererTypeVideo) {
        // Its transcripts first: the synchro lists whose media it is, with an exported text.
        QList<VKTSynchroList *> lists;
        for (VKTSynchroList *list : m_document->synchroLists())
            if (list && !list->isDeleted() && list->primaryDocument() == m_document
                && session.isExported(list->secondaryDocument()))
                lists.append(list);
        std::sort(lists.begin(), lists.end(), [](const VKTSynchroList *a, const VKTSynchroList *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        for (VKTSynchroList *list : std::as_const(lists))
            children.append(std::make_shared<VKTQDPXTranscriptElement>(list));
    }
    for (VKTQuotation *quotation : qdpxSourceQuotations(m_document))
        children.append(std::make_shared<VKTQDPXSelectionElement>(quotation));
    return children;
}

void VKTQDPXSourceElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                       quint64 indentationLevel) const
{
    const bool text = m_document->rendererType() == VKTRendererTypeText;
    const bool pdf = m_document->rendererType() == VKTRendererTypePDF;
    if (text) {
        session.setCurrentCodePointMap(
            VKTUTF16ToCodePointMap::forText(VKTQDPXExportSession::plainTextOfDocument(m_document)));
        session.setCurrentTextTable(std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(m_document)));
    } else if (pdf) {
        // The representation's positions count the page texts joined, as written.
        session.setCurrentCodePointMap(VKTUTF16ToCodePointMap::forPages(
            VKTQDPXExportSession::pageTextsOfPDFDocument(m_document)));
    }
    writeGenericQDPXML(session, sink, indentationLevel, false);
    if (text || pdf) {
        session.setCurrentCodePointMap(VKTUTF16ToCodePointMap());
        session.setCurrentTextTable(nullptr);
    }
}

VKTQDPXPlainTextRepresentation::VKTQDPXPlainTextRepresentation(VKTDocument *document)
    : m_document(document)
{ }

QString
VKTQDPXPlainTextRepresentation::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().representationAttribute();
}

VKTQDPXAttributes
VKTQDPXPlainTextRepresentation::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    const QString guid = session.plaintextUUIDForPDFDocument(*m_document);
    VKTQDPXAttributes attributes = {
        { names.GUIDAttribute(), guid.isEmpty() ? VKTQDPXExportSession::freshGUID() : guid },
        { names.nameAttribute(), names.plainTextRepresentationNameForDocument(*m_document) },
    };
    qdpxSourceAddOwnership(attributes, session, m_document);
    const QString path = session.pathAttributeForDocument(*m_document, true);
    // Without a lookup table no text file is written, so none is named.
    if (!VKTQDPXExportSession::pageTextsOfPDFDocument(m_document).isEmpty() && !path.isEmpty())
        attributes.append(
            { names.plainTextPathAttribute(), VKTAdditions::vkt_stringByAddingXMLEscapes(path) });
    return attributes;
}

QList<VKTQDPXExportablePtr>
VKTQDPXPlainTextRepresentation::QDPXChildrenForExportSession(VKTQDPXExportSession &) const
{
    QList<VKTQDPXExportablePtr> children;
    for (VKTQuotation *quotation : qdpxSourceQuotations(m_document))
        if (dynamic_cast<const VKTPDFTextLocator *>(quotation->locatorObject().get()))
            children.append(std::make_shared<VKTQDPXSelectionElement>(
                quotation, VKTQDPXSelectionElement::Form::Representation));
    return children;
}

// --- Selections -----------------------------------------------------------------------------

VKTQDPXSelectionElement::VKTQDPXSelectionElement(VKTQuotation *quotation, Form form, quint64 page,
                                                 quint64 part)
    : m_quotation(quotation)
    , m_form(form)
    , m_page(page)
    , m_part(part)
    , m_freshGUID(form == Form::Representation || part > 0 ? VKTQDPXExportSession::freshGUID()
                                                           : QString())
{ }

void VKTQDPXSelectionElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                          quint64 indentationLevel) const
{
    if (m_form == Form::PDFPage && m_part == 1) {
        const VKTDocument *document = qdpxSelectionDocument(m_quotation);
        const QString label = document && !document->name().isEmpty()
            ? document->name()
            : VKTQDPXExportSession::GUIDString(document);
        const QString name = m_quotation->name().isEmpty()
            ? VKTQDPXExportSession::GUIDString(m_quotation)
            : m_quotation->name();
        session.addNote(1, label,
                        QCoreApplication::translate("VKTQDPXXMLGenerator",
                                                    "Quotation %@ was split. The exchange format "
                                                    "does not support multi-page PDF quotations.")
                            .replace(u"%@"_s, name));
    }
    if (m_part > 0)
        session.addSplitPart(*m_quotation, m_freshGUID);
    // A copy of the quotation gets codings of its own.
    const bool previous = session.convertPDFLocatorsToPlaintextSelections();
    session.setConvertPDFLocatorsToPlaintextSelections(!hasOwnGUID());
    writeGenericQDPXML(session, sink, indentationLevel, false);
    session.setConvertPDFLocatorsToPlaintextSelections(previous);
}

QString VKTQDPXSelectionElement::coordinateText(double value)
{
    const double rounded = std::round(value);
    if (!(rounded >= double(INT_MIN)))
        return QString::number(INT_MIN);
    if (rounded > double(INT_MAX))
        return QString::number(INT_MAX);
    return QString::number(int(rounded));
}

QString
VKTQDPXSelectionElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    const VKTDocument *document = qdpxSelectionDocument(m_quotation);
    if (!document)
        return {};
    const VKTQDPXDefinition &names = session.definition();
    if (m_form == Form::Representation)
        return names.plainTextSelectionElement();
    const auto source = names.QDPXSourceTypeElementNameForRendererType(document->rendererType());
    if (!source)
        return {};
    return names.QDPXSelectionElementNameForQDPXSourceType(*source).value_or(QString());
}

VKTQDPXAttributes
VKTQDPXSelectionElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    const QString element = QDPXElementNameForExportSession(session);
    const VKTLocatorPtr locator = m_quotation->locatorObject();
    VKTQDPXAttributes attributes;
    if (m_form == Form::Representation) {
        const auto *text = dynamic_cast<const VKTPDFTextLocator *>(locator.get());
        const VKTPagedRange range = text ? text->pagedRange() : VKTPagedRange {};
        const VKTUTF16ToCodePointMap &map = session.currentCodePointMap();
        const auto positions = map.QDPXSelectionPositionsForPagedRange(
            range.start.pageIndex, range.start.location, range.end.pageIndex, range.end.location);
        if (!positions)
            session.addNote(2, m_quotation->displayName(),
                            QCoreApplication::translate(
                                "VKTQDPXExportSession",
                                "The quotation lies outside the text of its PDF; its plain-text "
                                "selection was written at the start."));
        const auto value = positions.value_or(VKTUTF16ToCodePointMap::Positions {});
        attributes.append({ names.startPostitionAttribute(), QString::number(value.start) });
        attributes.append({ names.endPositionAttribute(), QString::number(value.end) });
    } else if (m_form == Form::PDFPage) {
        Platform::Rect r;
        VKTLayer *layer = m_quotation->layer();
        VKTDocument *document = layer ? layer->document() : nullptr;
        const auto table = document ? VKTDocumentView::pdfLookupTable(document) : nullptr;
        if (const auto *rect = dynamic_cast<const VKTPDFRectLocator *>(locator.get())) {
            r = rect->rect();
        } else if (const auto *text = dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
            const VKTPagedRange range = text->pagedRange();
            if (table && m_page < table->numberOfPages()) {
                const quint64 characters = table->numberOfCharactersForPage(m_page);
                const quint64 start = std::min(
                    range.start.pageIndex >= m_page ? range.start.location : 0, characters);
                const quint64 end = std::max(
                    start,
                    std::min(range.end.pageIndex <= m_page ? range.end.location : characters,
                             characters));
                r = table->rectForRange(Platform::Range(qint64(start), qint64(end - start)), m_page,
                                        1);
            }
        }
        // The format counts from the lower left corner of the page's media box; the locators
        // and the table hold the page's own coordinates, where that box may start elsewhere.
        if (table && m_page < table->numberOfPages()) {
            const Platform::Point origin = table->rectForPage(m_page).origin;
            r.origin.x -= origin.x;
            r.origin.y -= origin.y;
        }
        attributes.append({ names.pageAttribute(), QString::number(m_page) });
        attributes.append({ names.firstXAttribute(), coordinateText(r.minX()) });
        attributes.append({ names.secondXAttribute(), coordinateText(r.maxX()) });
        attributes.append({ names.firstYAttribute(), coordinateText(r.minY()) });
        attributes.append({ names.secondYAttribute(), coordinateText(r.maxY()) });
    } else if (element == names.plainTextSelectionElement()) {
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
        const auto table = session.currentTextTable();
        quint64 location = 0, length = 0;
        if (text && table) {
            const Platform::Range range = table->codeUnitRangeForHTMLRange(text->HTMLRange());
            location = quint64(std::max<qint64>(0, range.location));
            length = quint64(std::max<qint64>(0, range.length));
        }
        const VKTUTF16ToCodePointMap &map = session.currentCodePointMap();
        auto positions = map.QDPXSelectionPositionsForUTF16Range(location, length);
        if (!positions) {
            // A range reaching past the text ends at the text's end.
            const quint64 end = std::min(location + length, map.length());
            const quint64 start = std::min(location, end);
            positions = map.QDPXSelectionPositionsForUTF16Range(start, end - start);
            session.addNote(2, m_quotation->displayName(),
                            QCoreApplication::translate(
                                "VKTQDPXExportSession",
                                "The quotation reaches past the end of its text; it was "
                                "shortened to the text."));
        }
        const VKTUTF16ToCodePointMap::Positions value
            = positions.value_or(VKTUTF16ToCodePointMap::Positions {});
        attributes.append({ names.startPostitionAttribute(), QString::number(value.start) });
        attributes.append({ names.endPositionAttribute(), QString::number(value.end) });
    } else if (element == names.pictureSelectionElement()) {
        const auto *rect = dynamic_cast<const VKTImageRectLocator *>(locator.get());
        const Platform::Rect r = rect ? rect->rect() : Platform::Rect();
        attributes.append({ names.firstXAttribute(), coordinateText(r.minX()) });
        attributes.append({ names.secondXAttribute(), coordinateText(r.maxX()) });
        attributes.append({ names.firstYAttribute(), coordinateText(r.minY()) });
        attributes.append({ names.secondYAttribute(), coordinateText(r.maxY()) });
    } else if (element == names.audioSelectionElement()
               || element == names.videoSelectionElement()) {
        const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
        const Platform::MediaTimeRange range
            = time ? time->timeRange() : Platform::MediaTimeRange();
        attributes.append({ names.beginAttribute(), names.QDPXStartTimeAttributeForCMTime(range) });
        attributes.append({ names.endAttribute(), names.QDPXEndTimeAttributeForCMTime(range) });
    }
    attributes.append(
        { names.GUIDAttribute(),
          hasOwnGUID() ? VKTQDPXExportSession::GUIDString(m_quotation) : m_freshGUID });
    attributes.append({ names.nameAttribute(), qdpxSourceCleanName(m_quotation->displayName()) });
    qdpxSourceAddOwnership(attributes, session, m_quotation);
    return attributes;
}

QList<VKTQDPXExportablePtr>
VKTQDPXSelectionElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    if (auto description = VKTQDPXDescription::forCommentsOf(m_quotation))
        children.append(description);
    for (VKTLink *link : m_quotation->sortedLinksFromTags())
        if (auto coding
            = VKTQDPXCodingElement::make(dynamic_cast<VKTTagQuotationLink *>(link), session))
            children.append(coding);
    for (VKTTag *tag : session.smartTagsForQuotation(*m_quotation))
        children.append(VKTQDPXCodingElement::forSmartTag(tag));
    // The memos linked to the quotation, through its stored links.
    QList<VKTEntity *> memos;
    for (const VKTMemoQuotationLink *link : m_quotation->linksFromMemos())
        if (link && !link->isDeleted() && link->source() && !memos.contains(link->source()))
            memos.append(link->source());
    std::sort(memos.begin(), memos.end(), [](const VKTEntity *a, const VKTEntity *b) {
        return a->UUID().toString() < b->UUID().toString();
    });
    for (const VKTEntity *memo : std::as_const(memos))
        children.append(std::make_shared<VKTQDPXRefType>(memo));
    return children;
}

// --- Transcripts ----------------------------------------------------------------------------

VKTQDPXTranscriptElement::VKTQDPXTranscriptElement(VKTSynchroList *list)
    : m_list(list)
    , m_GUID(VKTQDPXExportSession::freshGUID())
{ }

QString
VKTQDPXTranscriptElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().transcriptElement();
}

VKTQDPXAttributes
VKTQDPXTranscriptElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    VKTDocument *text = m_list->secondaryDocument();
    VKTQDPXAttributes attributes = { { names.GUIDAttribute(), m_GUID } };
    const QString path = session.pathAttributeForDocument(*text, false);
    attributes.append(
        { names.plainTextPathAttribute(),
          path.isEmpty() ? QString() : VKTAdditions::vkt_stringByAddingXMLEscapes(path) });
    if (session.hasRichText(*text))
        attributes.append(
            { names.richTextPathAttribute(),
              VKTAdditions::vkt_stringByAddingXMLEscapes(names.XMLPathAttributeForDocumentName(
                  session.exportNameForUUID(session.richTextUUIDForTextDocument(*text)),
                  VKTRendererTypeText)) });
    attributes.append({ names.nameAttribute(), qdpxSourceCleanName(text->name()) });
    qdpxSourceAddOwnership(attributes, session, text);
    return attributes;
}

QList<VKTQDPXExportablePtr>
VKTQDPXTranscriptElement::QDPXChildrenForExportSession(VKTQDPXExportSession &) const
{
    QList<VKTQDPXExportablePtr> children;
    for (VKTSynchroListEntry *entry : m_list->entries())
        if (entry && !entry->isDeleted())
            children.append(std::make_shared<VKTQDPXSyncPointElement>(entry));
    return children;
}

void VKTQDPXTranscriptElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                           quint64 indentationLevel) const
{
    VKTDocument *text = m_list->secondaryDocument();
    session.setCurrentCodePointMap(
        VKTUTF16ToCodePointMap::forText(VKTQDPXExportSession::plainTextOfDocument(text)));
    session.setCurrentTextTable(std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        VKTDocumentView::textLookupTable(text)));
    writeGenericQDPXML(session, sink, indentationLevel, false);
    session.setCurrentCodePointMap(VKTUTF16ToCodePointMap());
    session.setCurrentTextTable(nullptr);
}

VKTQDPXSyncPointElement::VKTQDPXSyncPointElement(VKTSynchroListEntry *entry)
    : m_entry(entry)
{ }

QString
VKTQDPXSyncPointElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().syncPointElement();
}

VKTQDPXAttributes
VKTQDPXSyncPointElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    const QString guid = VKTQDPXExportSession::freshGUID();
    session.addSynchroEntryGUID(guid);
    // The locators are held while they are read.
    const VKTLocatorPtr primary = m_entry->primaryLocator();
    const VKTLocatorPtr secondary = m_entry->secondaryLocator();
    const auto *time = dynamic_cast<const VKTTimeLocator *>(primary.get());
    const QString stamp = time ? names.QDPXStartTimeAttributeForCMTime(time->timeRange()) : u"0"_s;
    QString position;
    const VKTUTF16ToCodePointMap &map = session.currentCodePointMap();
    const auto *text = dynamic_cast<const VKTTextLocator *>(secondary.get());
    const auto table = session.currentTextTable();
    if (!map.hasTable()) {
        position = u"0"_s;
    } else {
        // An entry without a place in the text (no locator, an unknown element, past the
        // text) has no position.
        std::optional<quint64> point;
        if (text && table) {
            const Platform::Range range = table->codeUnitRangeForHTMLRange(text->HTMLRange());
            if (range.location >= 0)
                point = map.codePointAt(quint64(range.location));
        }
        if (point) {
            position = QString::number(*point);
        } else {
            TAVREL_LOG(lcProjectExchange, Info)
                << "Code unit range out of bounds for sync list entry.";
            session.addNote(2,
                            qdpxSourceCleanName(m_entry->synchroList()
                                                    ? m_entry->synchroList()->name()
                                                    : QString()),
                            QCoreApplication::translate(
                                "VKTQDPXExportSession",
                                "A sync point lies past the end of its transcript; it was "
                                "written without a position."));
        }
    }
    return { { names.GUIDAttribute(), guid },
             { names.timeStampAttribute(), stamp },
             { names.positionAttribute(), position } };
}

void VKTQDPXSyncPointElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                          quint64 indentationLevel) const
{
    writeGenericQDPXML(session, sink, indentationLevel, true);
}
