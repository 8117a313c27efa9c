#pragma once

#include <QtCore/QMargins>
#include <QtWidgets/QTextEdit>

/*!
    \brief A text field whose preferred height follows its wrapped text: one default line for an
    empty field, growing line by line as text is typed and as the field gets narrower. There is
    no upper limit on the preferred height; contentHeight() caps it at numberOfLines() lines.

    The preferred height is intrinsicContentSize().height() plus nothing else: the text's laid
    out height at the field's text width (or one default line when empty) plus the top and bottom
    insets (frame, margins and document margin). sizeHint() reports it, and the field asks its
    layout again after every edit and every change of width.

    \note Main thread only. Plain text.
*/
class WZGrowingTextField : public QTextEdit
{
    Q_OBJECT

public:
    explicit WZGrowingTextField(QWidget *parent = nullptr);

    // 0 or less: no cap.
    qint64 numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(qint64 lines) { m_numberOfLines = lines; }
    // The width the last preferred height was computed for (pixels).
    int widthForIntrinsicSize() const { return m_widthForIntrinsicSize; }

    // Width is -1 (no preference).
    QSize intrinsicContentSize() const;
    // numberOfLines() default lines when the text is estimated to need at least that many
    // (length × 2.8 / text width), else the intrinsic height.
    double contentHeight() const;
    // Between the widget's edges and its text.
    QMargins drawingEdgeInsets() const;
    double defaultLineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth() const;

    qint64 m_numberOfLines = 0;
    mutable int m_widthForIntrinsicSize = -1;
};
