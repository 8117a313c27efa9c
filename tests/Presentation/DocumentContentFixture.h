#pragma once

// Documents with content for the lookup-table, content and search tests: a medium whose main
// content and metadata are content files of the library store, and the stored forms of the
// tables (keyed archives, "PLUT" data) made from small texts.

#include "PresentationFixture.h"

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"

#include <QMap>

namespace PresentationTest {

class DocumentContentFixture : public PresentationFixture
{
protected:
    // A document of \a rendererType with a medium; \a mainContent, when given, is the medium's
    // file, and each entry of \a metadata a metadatum of that name holding the bytes.
    VKTDocument *documentWithContent(const QString &rendererType,
                                     const std::optional<QByteArray> &mainContent,
                                     const QMap<QString, QByteArray> &metadata = {})
    {
        VKTDocument *document = this->document(++m_documentNumber, QStringLiteral("document"));
        document->setRendererType(rendererType);
        auto *medium = VKTMedium::insertInManagedObjectContext(project());
        document->setMedium(medium);
        if (mainContent)
            medium->setContentHandle(contentHandle(*mainContent));
        for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project());
            metadatum->setName(it.key());
            metadatum->setMedium(medium);
            metadatum->setContentHandle(contentHandle(it.value()));
        }
        return document;
    }

    VKTContentHandle *contentHandle(const QByteArray &bytes)
    {
        return VKTContentHandle::contentHandleWithData(
            bytes, QString(), QStringLiteral("public.data"), stores.library());
    }

    static QByteArray archived(const Platform::CodingPtr &object)
    {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object),
                                                                   false);
    }

    // The keyed archive of the HTML lookup table of \a html (QHTML2 markup with element IDs).
    static QByteArray htmlTableArchive(const QString &html)
    {
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        return archived(VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom)));
    }

    // The keyed archive of the encoded-DOM-range table (type 1) of \a html.
    static QByteArray edrTableArchive(const QString &html)
    {
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        return archived(
            VKTEDRLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom)));
    }

    // The keyed archive of the search lookup table of \a pages.
    static QByteArray searchTableArchive(const QStringList &pages)
    {
        return archived(VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(pages));
    }

    // "PLUT" data of pages with one rectangle of 10 × 10 points per character, in a row.
    static QByteArray pdfTableData(const QStringList &pages)
    {
        std::vector<VKTPDFLookupTable::Page> tablePages;
        for (const QString &text : pages) {
            VKTPDFLookupTable::Page page;
            page.rect = Platform::Rect(0, 0, 612, 792);
            page.characters = text;
            for (qsizetype i = 0; i < text.size(); ++i)
                VKTPDFLookupTableAppendRect(page.characterRects,
                                            Platform::Rect(10 + 10 * double(i), 700, 10, 10));
            tablePages.push_back(page);
        }
        return VKTPDFLookupTable::lookupTableWithPages(std::move(tablePages))
            ->serialRepresentation();
    }

    // The lines the presentation logged.
    static QStringList presentationLines(const Platform::CapturingDiagnosticsSink &sink)
    {
        QStringList lines;
        for (const auto &line : sink.lines()) {
            if (line.category == QLatin1StringView("tavrel.presentation"))
                lines.append(line.message);
        }
        return lines;
    }

private:
    quint64 m_documentNumber = 0;
};

} // namespace PresentationTest
