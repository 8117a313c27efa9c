#pragma once

#include "Platform/PDF/PDFDocument.h"

#include <QList>
#include <QString>

#include <vector>

namespace TavrelTest {

// A page given by its fields; a bounds entry equal to the zero rectangle counts as "no glyph".
struct PDFTestPage
{
    Platform::Rect box { 0, 0, 612, 792 };
    int rotation = 0;
    QString text = QStringLiteral("");
    std::vector<Platform::Rect> bounds;
};

class PDFTestPageImpl final : public Platform::PDFPage
{
public:
    explicit PDFTestPageImpl(PDFTestPage page)
        : m_page(std::move(page))
    { }
    Platform::Rect mediaBox() const override { return m_page.box; }
    int rotation() const override { return m_page.rotation; }
    QString string() const override { return m_page.text; }
    std::optional<Platform::Rect> boundsForCharacterAtIndex(qint64 index) const override
    {
        if (index < 0 || quint64(index) >= m_page.bounds.size()
            || m_page.bounds[size_t(index)] == Platform::Rect())
            return std::nullopt;
        return m_page.bounds[size_t(index)];
    }

private:
    PDFTestPage m_page;
};

// A document of pages given in full, standing in for a PDF file.
class PDFTestDocument final : public Platform::PDFDocument
{
public:
    explicit PDFTestDocument(const QList<PDFTestPage> &pages)
    {
        for (const PDFTestPage &page : pages)
            m_pages.push_back(std::make_shared<PDFTestPageImpl>(page));
    }
    qint64 pageCount() const override { return qint64(m_pages.size()); }
    std::shared_ptr<const Platform::PDFPage> pageAtIndex(qint64 index) const override
    {
        if (index < 0 || quint64(index) >= m_pages.size())
            return nullptr;
        return m_pages[size_t(index)];
    }

private:
    std::vector<std::shared_ptr<const Platform::PDFPage>> m_pages;
};

} // namespace TavrelTest
