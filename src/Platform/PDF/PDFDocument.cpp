#include "Platform/PDF/PDFDocument.h"

#include "Platform/PlatformLogging.h"

#include <QFile>

#include <poppler-qt6.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <limits>
#include <mutex>
#include <vector>

namespace Platform {

PDFPage::~PDFPage() = default;

QString PDFPage::selectionString(Range range) const
{
    const QString text = string();
    if (range.location < 0 || range.length < 0 || range.location >= text.size())
        return QStringLiteral("");
    const qint64 length = std::min<qint64>(range.length, text.size() - range.location);
    return text.mid(range.location, length);
}

PDFDocument::~PDFDocument() = default;

namespace {

// poppler reports damaged objects on its own; they are read (or refused) all the same.
void popplerPDFMessage(const QString &message, const QVariant &)
{
    qCDebug(lcPlatformFileSystem) << "poppler:" << message;
}

void installPopplerPDFMessageHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(&popplerPDFMessage, QVariant()); });
}

class PopplerPDFPage final : public PDFPage
{
public:
    Rect m_mediaBox;
    int m_rotation = 0;
    QString m_string;
    std::vector<std::optional<Rect>> m_bounds;

    Rect mediaBox() const override { return m_mediaBox; }
    int rotation() const override { return m_rotation; }
    QString string() const override { return m_string; }
    std::optional<Rect> boundsForCharacterAtIndex(qint64 index) const override
    {
        if (index < 0 || quint64(index) >= m_bounds.size())
            return std::nullopt;
        return m_bounds[size_t(index)];
    }
};

int popplerPDFRotationDegrees(Poppler::Page::Orientation orientation)
{
    switch (orientation) {
    case Poppler::Page::Landscape:
        return 90;
    case Poppler::Page::UpsideDown:
        return 180;
    case Poppler::Page::Seascape:
        return 270;
    case Poppler::Page::Portrait:
        break;
    }
    return 0;
}

Rect popplerPDFRect(const poppler::rectf &rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

/*
    Two views of one file: poppler-qt6 for the text and glyph boxes, poppler's C++ interface for
    the media and crop boxes with their origins (poppler-qt6 reports only the crop box's size).
*/
class PopplerPDFDocument final : public PDFDocument
{
public:
    QByteArray m_data; // both libraries read from these bytes without copying them
    std::unique_ptr<Poppler::Document> m_document;
    std::unique_ptr<poppler::document> m_boxes;
    mutable std::vector<std::shared_ptr<const PDFPage>> m_pages;

    qint64 pageCount() const override { return m_document->numPages(); }

    std::shared_ptr<const PDFPage> pageAtIndex(qint64 index) const override
    {
        if (index < 0 || index >= pageCount())
            return nullptr;
        if (m_pages.empty())
            m_pages.resize(size_t(pageCount()));
        std::shared_ptr<const PDFPage> &page = m_pages[size_t(index)];
        if (!page)
            page = readPage(int(index));
        return page;
    }

private:
    std::shared_ptr<const PDFPage> readPage(int index) const
    {
        std::unique_ptr<Poppler::Page> textPage = m_document->page(index);
        std::unique_ptr<poppler::page> boxPage(
            index < m_boxes->pages() ? m_boxes->create_page(index) : nullptr);
        if (!textPage || !boxPage)
            return nullptr;
        auto page = std::make_shared<PopplerPDFPage>();
        page->m_mediaBox = popplerPDFRect(boxPage->page_rect(poppler::media_box));
        page->m_rotation = popplerPDFRotationDegrees(textPage->orientation());
        const Rect crop = popplerPDFRect(boxPage->page_rect(poppler::crop_box));

        // textList() lays the page out turned by the page's own rotation plus the one asked
        // for: asking for the opposite turn gives the unrotated page, with the origin at the crop
        // box's top left corner and y growing downward.
        const auto unrotated = Poppler::Page::Rotation((4 - page->m_rotation / 90) % 4);
        const std::vector<std::unique_ptr<Poppler::TextBox>> words = textPage->textList(unrotated);
        QString text = QStringLiteral("");
        auto append = [&](const QString &units, std::optional<Rect> bounds) {
            text += units;
            page->m_bounds.insert(page->m_bounds.end(), size_t(units.size()), bounds);
        };
        for (size_t w = 0; w < words.size(); ++w) {
            const Poppler::TextBox &word = *words[w];
            const QString wordText = word.text();
            // Glyph boxes are per code point; both units of a surrogate pair get the glyph's.
            int glyph = 0;
            for (qsizetype u = 0; u < wordText.size(); ++glyph) {
                const qsizetype units
                    = wordText.at(u).isHighSurrogate() && u + 1 < wordText.size() ? 2 : 1;
                const QRectF box = word.charBoundingBox(glyph);
                append(wordText.mid(u, units),
                       Rect(crop.minX() + box.x(), crop.maxY() - box.y() - box.height(),
                            box.width(), box.height()));
                u += units;
            }
            if (w + 1 == words.size())
                break;
            if (word.nextWord() != words[w + 1].get())
                append(QStringLiteral("\n"), std::nullopt);
            else if (word.hasSpaceAfter())
                append(QStringLiteral(" "), std::nullopt);
        }
        page->m_string = text;
        return page;
    }
};

Error popplerPDFUnreadableError(const QString &reason)
{
    return Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                       QStringLiteral("The PDF document could not be read: %1").arg(reason));
}

} // namespace

std::shared_ptr<PDFDocument> PDFDocument::documentWithData(const QByteArray &data, Error *error)
{
    installPopplerPDFMessageHandler();
    auto fail = [error](const QString &reason) {
        if (error)
            *error = popplerPDFUnreadableError(reason);
        return nullptr;
    };
    if (data.isEmpty())
        return fail(QStringLiteral("no data"));
    if (data.size() > std::numeric_limits<int>::max())
        return fail(QStringLiteral("too large"));
    auto document = std::make_shared<PopplerPDFDocument>();
    document->m_data = data;
    document->m_document = Poppler::Document::loadFromData(document->m_data);
    if (!document->m_document)
        return fail(QStringLiteral("not a PDF file"));
    if (document->m_document->isLocked())
        return fail(QStringLiteral("the document is encrypted"));
    document->m_boxes.reset(poppler::document::load_from_raw_data(document->m_data.constData(),
                                                                  int(document->m_data.size())));
    if (!document->m_boxes || document->m_boxes->is_locked())
        return fail(QStringLiteral("not a PDF file"));
    if (document->m_boxes->pages() != document->m_document->numPages())
        return fail(QStringLiteral("inconsistent page tree"));
    if (error)
        *error = Error();
    return document;
}

std::shared_ptr<PDFDocument> PDFDocument::documentWithContentsOfFile(const QString &path,
                                                                     Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error
                = Error::make(CocoaErrorDomain,
                              file.exists() ? FileReadNoPermissionError : FileReadNoSuchFileError,
                              QStringLiteral("The PDF document could not be opened."),
                              { { FilePathErrorKey, path } });
        return nullptr;
    }
    return documentWithData(file.readAll(), error);
}

} // namespace Platform
