#include "Externals/WZFoundation/Views/WZGrowingTextField.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QTextDocument>

#include <cmath>

WZGrowingTextField::WZGrowingTextField(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTextEdit::textChanged, this, [this] { updateGeometry(); });
}

QMargins WZGrowingTextField::drawingEdgeInsets() const
{
    const int frame = frameWidth();
    const int margin = int(std::ceil(document()->documentMargin()));
    const QMargins contents = contentsMargins() - QMargins(frame, frame, frame, frame);
    const QMargins viewport = viewportMargins();
    return contents + viewport + QMargins(frame + margin, frame + margin, frame + margin,
                                          frame + margin);
}

double WZGrowingTextField::defaultLineHeight() const
{
    return QFontMetricsF(font()).lineSpacing();
}

int WZGrowingTextField::textWidth() const
{
    const QMargins insets = drawingEdgeInsets();
    return std::max(1, width() - insets.left() - insets.right());
}

QSize WZGrowingTextField::intrinsicContentSize() const
{
    const QMargins insets = drawingEdgeInsets();
    double height = defaultLineHeight();
    const QString text = toPlainText();
    if (!text.isEmpty()) {
        QTextDocument layout;
        layout.setDefaultFont(font());
        layout.setDocumentMargin(0);
        layout.setPlainText(text);
        layout.setTextWidth(textWidth());
        const double used = layout.size().height();
        if (used > 0)
            height = used;
    }
    m_widthForIntrinsicSize = width();
    return { -1, int(std::ceil(height)) + insets.top() + insets.bottom() };
}

double WZGrowingTextField::contentHeight() const
{
    if (m_numberOfLines > 0) {
        const double estimate = std::ceil(toPlainText().size() * 2.8 / textWidth());
        if (double(m_numberOfLines) <= estimate)
            return double(m_numberOfLines) * defaultLineHeight();
    }
    return intrinsicContentSize().height();
}

QSize WZGrowingTextField::sizeHint() const
{
    return { QTextEdit::sizeHint().width(), intrinsicContentSize().height() };
}

QSize WZGrowingTextField::minimumSizeHint() const
{
    return { QTextEdit::minimumSizeHint().width(), intrinsicContentSize().height() };
}

void WZGrowingTextField::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    if (width() != m_widthForIntrinsicSize)
        updateGeometry();
}
