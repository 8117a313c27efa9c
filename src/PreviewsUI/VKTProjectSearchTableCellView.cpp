#include "PreviewsUI/VKTProjectSearchTableCellView.h"

#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// The image at the left, 16 points square, and the text's left edge beside it.
constexpr int searchCellImageSize = 16;
constexpr int searchCellTextLeft = 20;

// The small control size of the application font, as the entity rows' cells take it.
QFont searchCellFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    return font;
}

void searchCellPrepare(QTextDocument &document)
{
    document.setDefaultFont(searchCellFont());
    document.setDocumentMargin(0);
}

} // namespace

VKTProjectSearchTableCellView::VKTProjectSearchTableCellView(QWidget *parent)
    : QWidget(parent)
    , m_imageView(new QLabel(this))
    , m_document(new QTextDocument(this))
{
    searchCellPrepare(*m_document);
    m_imageView->setGeometry(0, 1, searchCellImageSize, searchCellImageSize);
    m_imageView->setScaledContents(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKTProjectSearchTableCellView::~VKTProjectSearchTableCellView() = default;

void VKTProjectSearchTableCellView::setResult(const Platform::AttributedString &result)
{
    m_result = result;
    updateResult();
}

void VKTProjectSearchTableCellView::setSelectedResult(const Platform::AttributedString &result)
{
    m_selectedResult = result;
    updateResult();
}

void VKTProjectSearchTableCellView::setBackgroundStyle(int style)
{
    if (style == m_backgroundStyle)
        return;
    m_backgroundStyle = style;
    updateResult();
}

QString VKTProjectSearchTableCellView::shownText() const
{
    return m_document->toPlainText();
}

void VKTProjectSearchTableCellView::updateResult()
{
    Platform::setAttributedString(*m_document,
                                  m_backgroundStyle == 1 ? m_selectedResult : m_result);
    m_document->setDefaultFont(searchCellFont());
    m_document->setTextWidth(std::max(1, width() - searchCellTextLeft));
    update();
}

double VKTProjectSearchTableCellView::heightForText(const Platform::AttributedString &text,
                                                    double width)
{
    static QTextDocument *measuring = [] {
        auto *document = new QTextDocument;
        searchCellPrepare(*document);
        return document;
    }();
    Platform::setAttributedString(*measuring, text);
    measuring->setDefaultFont(searchCellFont());
    measuring->setTextWidth(std::max(1.0, width));
    return std::ceil(measuring->documentLayout()->documentSize().height());
}

void VKTProjectSearchTableCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(searchCellTextLeft, 1);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    if (m_backgroundStyle == 1)
        context.palette.setColor(QPalette::Text, palette().color(QPalette::HighlightedText));
    m_document->documentLayout()->draw(&painter, context);
}

void VKTProjectSearchTableCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_document->setTextWidth(std::max(1, width() - searchCellTextLeft));
}
