#pragma once

#include "EditorsUI/Printing/VKTPagedDocumentPrintingView.h"

#include <memory>

namespace Platform {
class PDFDocument;
}

/*!
    \brief Prints the pages of a PDF document: one page view a page, each as large as the
    page's box in points, drawing the page.
*/
class VKTPDFDocumentPrintingView : public VKTPagedDocumentPrintingView
{
    Q_OBJECT

public:
    explicit VKTPDFDocumentPrintingView(QObject *parent = nullptr);
    ~VKTPDFDocumentPrintingView() override;

    // Makes the page views of \a document's pages.
    void setDocument(const std::shared_ptr<Platform::PDFDocument> &document);

    void drawContentForPage(QPainter &painter, qint64 page) override;
    Platform::Rect boxForPage(qint64 page) const override;
    double maxLocationForPage(qint64 page) const override;

private:
    std::shared_ptr<Platform::PDFDocument> m_document;
    std::vector<std::unique_ptr<QWidget>> m_ownViews;
};
