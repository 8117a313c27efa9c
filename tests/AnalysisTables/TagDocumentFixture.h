#pragma once

// The code-document suites' fixture: the co-occurrence fixture's documents, quotations and
// codings, with names for documents, document and code groups, text documents (a medium with
// the HTML lookup table of one paragraph) quoted by word ranges, and the table computed from
// names.

#include "CooccurrenceFixture.h"

#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTPresentationModelHooks.h"

namespace AnalysisTablesTest {

class TagDocumentFixture : public CooccurrenceFixture
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        CooccurrenceFixture::SetUp();
    }

    // The document of that name (a layer of its own), made on first use.
    VKTLayer *layerOf(const QString &name)
    {
        VKTLayer *&layer = m_layers[name];
        if (!layer) {
            layer = document();
            layer->document()->setName(name);
        }
        return layer;
    }
    VKTDocument *doc(const QString &name) { return layerOf(name)->document(); }

    // A text document of that name whose text is \a text (ASCII: natural ranges are code units).
    VKTLayer *textDocument(const QString &name, const QString &text)
    {
        VKTLayer *layer = layerOf(name);
        VKTDocument *document = layer->document();
        document->setRendererType(VKTRendererTypeText);
        auto *medium = VKTMedium::insertInManagedObjectContext(project());
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project());
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(lookupTableHandle(text));
        return layer;
    }

    // A content handle of the library holding the lookup table of \a text in one span.
    VKTContentHandle *lookupTableHandle(const QString &text)
    {
        const auto dom = Platform::DOM::HTMLParser::parseDocument(
            u"<body id=\"0\"><p id=\"1\"><span id=\"2\">%1</span></p></body>"_s.arg(text));
        const QByteArray table = Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(VKTHTMLLookupTable::tableWithLUTData(
                VKTLookupTablePageData::pageDataForDocument(*dom)))),
            false);
        return VKTContentHandle::contentHandleWithData(table, QString(), u"public.data"_s,
                                                       stores.library());
    }

    // A quotation of the text at [location, location + length) of a text document.
    VKTQuotation *quoteText(VKTLayer *layer, quint64 location, quint64 length)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(++m_quotationNumbers));
        const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(layer->document()));
        const VKTNaturalRange natural { location, length };
        const VKTTextLocator locator(table->HTMLRangeForNaturalRange(natural), natural);
        quotation->setLocatorObject(&locator);
        return quotation;
    }

    VKTEntityGroup *documentGroup(const QString &name, const QStringList &members)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        QList<VKTDocument *> documents;
        for (const QString &member : members)
            documents.append(doc(member));
        group->setIncludedDocuments(documents);
        m_groups.insert(name, group);
        return group;
    }

    VKTEntityGroup *tagGroup(const QString &name, const QString &members)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags(tags(members));
        m_groups.insert(name, group);
        return group;
    }

    QList<Platform::ObjectID> documentIDs(const QStringList &names)
    {
        QList<Platform::ObjectID> ids;
        for (const QString &name : names)
            ids.append(doc(name)->objectID());
        return ids;
    }
    QList<Platform::ObjectID> tagIDs(const QString &names)
    {
        QList<Platform::ObjectID> ids;
        for (VKTTag *tag : tags(names))
            ids.append(tag->objectID());
        return ids;
    }
    QList<Platform::ObjectID> groupIDs(const QStringList &names)
    {
        QList<Platform::ObjectID> ids;
        for (const QString &name : names)
            ids.append(m_groups.value(name)->objectID());
        return ids;
    }

    // The table of documents and codes named, with \a options copied.
    std::shared_ptr<VKTTagDocumentTable>
    tagDocumentTable(const QStringList &documents, const QStringList &documentGroups,
                     const QString &codes, const QStringList &codeGroups,
                     const VKTTagDocumentTableOptions &options = VKTTagDocumentTableOptions(),
                     const VKTEphemeralQueryTerms &terms = {})
    {
        return VKTTagDocumentTable::make(Platform::ObjectID(), documentIDs(documents),
                                         groupIDs(documentGroups), tagIDs(codes),
                                         groupIDs(codeGroups), options.copy(), terms, project());
    }

    QHash<QString, VKTLayer *> m_layers;
    QHash<QString, VKTEntityGroup *> m_groups;
};

} // namespace AnalysisTablesTest
