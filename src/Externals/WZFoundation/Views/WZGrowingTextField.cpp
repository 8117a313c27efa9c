/*
 * Measures wrapped rich text in off-screen documents and turns the result into a preferred height
 * and a first-baseline offset. An edit or setAttributedStringValue() changes the widget's
 * document, whose textChanged signal leads to textDidChange(); that asks the surrounding layout to
 * measure again through sizeHint(). The measuring reads the text through attributedStringValue(),
 * a cached copy refreshed after edits, and fills in the field's font. A resize takes the same road
 * when the width has changed.
 */
#include "Externals/WZFoundation/Views/WZGrowingTextField.h"

#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/Font.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

WZGrowingTextFieldDelegate::~WZGrowingTextFieldDelegate() = default;

const Platform::ObjectClass &WZGrowingTextField::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZGrowingTextField>(u"WZGrowingTextField"_s)
              .readOnly(u"baselineOffsetFromBottom"_s,
                        &WZGrowingTextField::baselineOffsetFromBottom)
              .manual(u"baselineOffsetFromBottom"_s)
              .build();
    return info;
}

WZGrowingTextField::WZGrowingTextField(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Goes through a lambda so that a subclass's override of textDidChange() runs. While
    // setAttributedStringValue() is writing, m_value is already right and must not be marked
    // stale, or the next read would replace it with a copy rebuilt from the document.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingValue)
            m_valueStale = true;
        textDidChange();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] { textViewDidChangeSelection(); });
}

WZGrowingTextField::~WZGrowingTextField() = default;

Platform::AttributedString WZGrowingTextField::attributedStringValue() const
{
    // Edits are read back from the document on the first read after them.
    if (m_valueStale) {
        m_value = Platform::attributedStringFromDocument(*document());
        m_valueStale = false;
    }
    return m_value;
}

void WZGrowingTextField::setAttributedStringValue(const Platform::AttributedString &string)
{
    // The value is in place before the document announces its change.
    m_value = string;
    m_valueStale = false;
    m_settingValue = true;
    Platform::setAttributedString(*document(), string);
    m_settingValue = false;
}

Platform::AttributedString
WZGrowingTextField::coverAttributeString(const Platform::AttributedString &string,
                                         const QString &attribute, const QVariant &value)
{
    const bool hasAttribute = !attribute.isEmpty();
    TAVREL_PARAMETER_ASSERT(hasAttribute);
    const bool hasValue = value.isValid();
    TAVREL_PARAMETER_ASSERT(hasValue);
    std::optional<Platform::AttributedString> covered;
    // The original is enumerated while the copy is changed, so the ranges stay right. With a font
    // on characters 0 to 2 of 6, the value goes to characters 3 to 5.
    string.enumerateAttribute(attribute, string.range(), 0,
                              [&](const QVariant &present, Platform::Range range, bool &) {
                                  if (present.isValid())
                                      return;
                                  // The copy is made at the first gap only.
                                  if (!covered)
                                      covered = string;
                                  covered->addAttribute(attribute, value, range);
                              });
    return covered ? *covered : string;
}

Platform::AttributedString WZGrowingTextField::currentAttributedString() const
{
    return coverAttributeString(attributedStringValue(), Platform::FontAttributeName,
                                QVariant::fromValue(Platform::Font::fromQFont(font())));
}

QMargins WZGrowingTextField::drawingEdgeInsets() const
{
    const int frame = frameWidth();
    const int margin = int(std::ceil(document()->documentMargin()));
    // The frame taken out here is added again in the sum, so the result is the contents margins,
    // the viewport margins and the document margin rounded up.
    const QMargins contents = contentsMargins() - QMargins(frame, frame, frame, frame);
    const QMargins viewport = viewportMargins();
    return contents + viewport
        + QMargins(frame + margin, frame + margin, frame + margin, frame + margin);
}

double WZGrowingTextField::defaultLineHeight() const
{
    return QFontMetricsF(font()).height();
}

int WZGrowingTextField::textWidth() const
{
    const QMargins insets = drawingEdgeInsets();
    // At least 1, because contentHeight() divides by this and a very narrow field would give zero
    // or less.
    return std::max(1, width() - insets.left() - insets.right());
}

void WZGrowingTextField::fillLayout(QTextDocument &document) const
{
    document.setDefaultFont(font());
    // drawingEdgeInsets() already holds the document margin; leaving it in here would count it
    // twice in the height.
    document.setDocumentMargin(0);
    Platform::setAttributedString(document, currentAttributedString());
    document.setTextWidth(textWidth());
}

// One document is refilled at each call, so a reference from an earlier call shows the newer text
// and width too.
QTextDocument &WZGrowingTextField::layoutManagerForTextMetrics() const
{
    if (!m_layoutManagerForTextMetrics)
        m_layoutManagerForTextMetrics = std::make_unique<QTextDocument>();
    fillLayout(*m_layoutManagerForTextMetrics);
    return *m_layoutManagerForTextMetrics;
}

std::unique_ptr<QTextDocument> WZGrowingTextField::newTextLayout() const
{
    auto document = std::make_unique<QTextDocument>();
    fillLayout(*document);
    return document;
}

// Two lines of 15.5 pixels with insets of 5 above and below give 31 + 10 = 41. Empty text, or a
// layout without height, counts as one default line.
QSize WZGrowingTextField::intrinsicContentSize() const
{
    const QMargins insets = drawingEdgeInsets();
    double height = defaultLineHeight();
    if (!toPlainText().isEmpty()) {
        const double used = layoutManagerForTextMetrics().size().height();
        if (used > 0)
            height = used;
    }
    m_widthForIntrinsicSize = width();
    return { -1, int(std::ceil(height)) + insets.top() + insets.bottom() };
}

double WZGrowingTextField::contentHeight() const
{
    if (m_numberOfLines > 0) {
        // 200 characters in a width of 100 give 200 × 2.8 / 100 = 5.6, so 6 lines: a cap of 3
        // applies, while a cap of 8 does not and the laid out height is used.
        const double estimate = std::ceil(toPlainText().size() * 2.8 / textWidth());
        if (double(m_numberOfLines) <= estimate)
            return double(m_numberOfLines) * defaultLineHeight();
    }
    return intrinsicContentSize().height();
}

double WZGrowingTextField::baselineOffsetFromBottom() const
{
    const QMargins insets = drawingEdgeInsets();
    if (!toPlainText().isEmpty()) {
        QTextDocument &layout = layoutManagerForTextMetrics();
        // Two lines of 16 with an ascent of 12 and a bottom inset of 4: used is 32 and the first
        // line ends at 16, so the offset is (32 - 16) + (16 - 12) + 4 = 24.
        const double used = layout.size().height();
        const QTextBlock first = layout.firstBlock();
        const QTextLayout *lines = first.layout();
        if (used > 0 && lines && lines->lineCount() > 0) {
            const QTextLine line = lines->lineAt(0);
            const double top = layout.documentLayout()->blockBoundingRect(first).top();
            const double lineBottom = top + line.y() + line.height();
            // Top-left coordinates: the text's bottom is below the first line.
            double baseline = line.height() - line.ascent();
            if (line.ascent() == 0)
                baseline = defaultLineHeight() - QFontMetricsF(font()).ascent();
            return (used - lineBottom) + baseline + insets.bottom();
        }
    }
    return defaultLineHeight() - QFontMetricsF(font()).ascent() + insets.bottom();
}

void WZGrowingTextField::invalidateBaselineOffsetFromBottom()
{
    willChangeValueForKey(u"baselineOffsetFromBottom"_s);
    didChangeValueForKey(u"baselineOffsetFromBottom"_s);
}

QSize WZGrowingTextField::sizeHint() const
{
    return { QTextEdit::sizeHint().width(), intrinsicContentSize().height() };
}

QSize WZGrowingTextField::minimumSizeHint() const
{
    return { QTextEdit::minimumSizeHint().width(), intrinsicContentSize().height() };
}

void WZGrowingTextField::textDidChange()
{
    updateGeometry();
    invalidateBaselineOffsetFromBottom();
}

void WZGrowingTextField::textViewDidChangeSelection()
{
    if (m_delegate)
        m_delegate->textViewDidChangeSelection(this);
}

void WZGrowingTextField::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A change of height alone does not rewrap the text. Reacting to it would make the field ask
    // its layout again each time the layout grants a new height.
    if (width() != m_widthForIntrinsicSize) {
        updateGeometry();
        invalidateBaselineOffsetFromBottom();
    }
}
