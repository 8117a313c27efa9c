#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Text/AttributedString.h"

#include <QMargins>
#include <QTextEdit>

#include <memory>

class QTextDocument;
class WZGrowingTextField;

/*!
    \brief Hears about the selection of a growing text field (and of its subclasses).
*/
class WZGrowingTextFieldDelegate
{
public:
    virtual ~WZGrowingTextFieldDelegate();
    virtual void textViewDidChangeSelection(WZGrowingTextField *field) = 0;
};

/*!
    \brief A text field whose preferred height follows its wrapped text: one default line for an
    empty field, growing line by line as text is typed and as the field gets narrower. There is
    no upper limit on the preferred height; contentHeight() caps it at numberOfLines() lines.

    The preferred height is intrinsicContentSize().height(): the laid out height of
    currentAttributedString() at the field's text width (or one default line when empty) plus
    the top and bottom insets (frame, margins and document margin). sizeHint() reports it, and
    the field asks its layout again after every edit and every change of width, announcing
    "baselineOffsetFromBottom" (key-value observable) each time.

    The text is an attributed string (fonts, colours, underlines, links; see
    Platform::setAttributedString); the field's own font fills in wherever the string has none.
    Lines are measured without the font's leading.

    \note Main thread only. The delegate is not owned.
*/
class WZGrowingTextField : public QTextEdit, public Platform::Object
{
    Q_OBJECT
    TAVREL_OBJECT(WZGrowingTextField, Platform::Object)

public:
    explicit WZGrowingTextField(QWidget *parent = nullptr);
    ~WZGrowingTextField() override;

    // 0 or less: no cap.
    qint64 numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(qint64 lines) { m_numberOfLines = lines; }
    // The width the last preferred height was computed for (pixels).
    int widthForIntrinsicSize() const { return m_widthForIntrinsicSize; }

    Platform::AttributedString attributedStringValue() const;
    void setAttributedStringValue(const Platform::AttributedString &string);
    // attributedStringValue() with the field's font wherever it has no font.
    Platform::AttributedString currentAttributedString() const;
    // \a string with \a value wherever \a attribute is absent; \a string itself when it is
    // nowhere absent. Hard parameter assertions "attribute" (empty) and "value" (invalid).
    [[nodiscard]] static Platform::AttributedString
    coverAttributeString(const Platform::AttributedString &string, const QString &attribute,
                         const QVariant &value);

    // Width is -1 (no preference).
    QSize intrinsicContentSize() const;
    // numberOfLines() default lines when the text is estimated to need at least that many
    // (length × 2.8 / text width), else the intrinsic height.
    double contentHeight() const;
    // From the field's bottom edge up to the baseline of its first line (pixels).
    double baselineOffsetFromBottom() const;
    // Announces a change of "baselineOffsetFromBottom".
    void invalidateBaselineOffsetFromBottom();
    // Between the widget's edges and its text.
    QMargins drawingEdgeInsets() const;
    // One line of the field's font, without leading.
    double defaultLineHeight() const;

    WZGrowingTextFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(WZGrowingTextFieldDelegate *delegate) { m_delegate = delegate; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The text width (pixels) the field lays its text out in.
    int textWidth() const;
    // The reused metrics document, holding currentAttributedString() laid out at textWidth().
    QTextDocument &layoutManagerForTextMetrics() const;
    // A new document holding currentAttributedString() laid out at textWidth().
    std::unique_ptr<QTextDocument> newTextLayout() const;

    void resizeEvent(QResizeEvent *event) override;
    virtual void textDidChange();
    virtual void textViewDidChangeSelection();

private:
    void fillLayout(QTextDocument &document) const;

    qint64 m_numberOfLines = 0;
    mutable int m_widthForIntrinsicSize = -1;
    mutable Platform::AttributedString m_value;
    mutable bool m_valueStale = false;
    bool m_settingValue = false;
    mutable std::unique_ptr<QTextDocument> m_layoutManagerForTextMetrics;
    WZGrowingTextFieldDelegate *m_delegate = nullptr;
};
