#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QList>

#include <memory>
#include <optional>

namespace Platform {
class PDFDocument;
}
class VKTActionProgressTask;
class VKTDocument;
class VKTHTMLLookupTable;
class VKTLayer;
class VKTPDFRectLocator;
class VKTQuotation;

/*!
    \brief The base of the developer's actions that fill a layer with random quotations or move
    them: the layer (held by object ID), the quotations of the run and the loading of a
    document's PDF and text with their lookup tables.

    Every draw is Platform::rand() ÷ 2147483647.0, a number in [0, 1]; the generator is not
    seeded. After a completed run quotations() holds the main context's objects, otherwise none.
    Loading failures are VKTErrorDomain 138 (no document, file, PDF or UTF-8 text) and 136 (a
    lookup table missing or unreadable).
*/
class VKTTestQuotationsAction : public VKTProjectAction
{
public:
    static constexpr int rectanglesPerPage = 100;
    static constexpr int textRanges = 100;
    static constexpr double greatestTextLength = 500.0;
    static constexpr double smallestTextLength = 3.0;

    ~VKTTestQuotationsAction() override;

    QList<VKTQuotation *> quotations() const;

    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    // One random draw in [0, 1].
    static double randomUnit();
    // The PDF of \a document's content file, checked against its "PDFLookupTable"; null with
    // \a error (138, 136).
    static std::shared_ptr<Platform::PDFDocument> loadPDFDocument(VKTDocument &document,
                                                                  Platform::Error *error);
    // The HTML lookup table of \a document's "TextLookupTable", its content file read as UTF-8
    // first; null with \a error (138, 136).
    static std::shared_ptr<VKTHTMLLookupTable> loadHTMLLookupTable(VKTDocument &document,
                                                                   Platform::Error *error);
    // 100 random rectangles on every page of \a pdf, page by page.
    static QList<VKTLocatorPtr> randomRectLocatorsForPDFDocument(const Platform::PDFDocument &pdf);
    // A random rectangle inside \a bounds on page \a pageIndex: four draws x1, y1, x2, y2.
    static std::shared_ptr<VKTPDFRectLocator>
    randomPDFRectLocatorOnPageWithIndex(quint64 pageIndex, const Platform::Rect &bounds);
    // 100 random ranges of 3 to 500 characters, always inside the text: a text shorter than a
    // drawn length gets the whole text, an empty one no range.
    static QList<VKTLocatorPtr>
    randomTextLocatorsForHTMLLookupTable(const VKTHTMLLookupTable &table);

    // The content file of \a document's medium; empty when there is none.
    static QString contentFilePath(VKTDocument &document);
    // The same; empty with \a error (138 "Missing URL for document.") when there is none.
    static QString contentFileOrError(VKTDocument &document, Platform::Error *error);
    // The PDF of \a document's content file; null with \a error (138).
    static std::shared_ptr<Platform::PDFDocument> openPDFDocument(VKTDocument &document,
                                                                  Platform::Error *error);
    // The bytes of \a document's lookup table \a metadatum; none with \a error (136).
    static std::optional<QByteArray>
    lookupTableData(VKTDocument &document, const QString &metadatum, Platform::Error *error);
    // VKTErrorDomain \a code with \a description, "(Error code: %llu)" filled with the code.
    static Platform::Error loadError(qint64 code, const char *description,
                                     const Platform::Error &underlying = {});

protected:
    // Hard assertion: a layer.
    explicit VKTTestQuotationsAction(VKTLayer *layer);

    const Platform::ObjectID &layerID() const { return m_layerID; }
    void setQuotations(const QList<VKTQuotation *> &quotations);

private:
    Platform::ObjectID m_layerID;
    QList<Platform::WeakRef<VKTQuotation>> m_quotations;
};
