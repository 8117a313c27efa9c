#pragma once

#include "Networks/DQCoreText/DQFont.h"

#include <QColor>

#include <optional>

// Line break modes and alignments, with the values the kit stores.
enum DQLineBreakMode : quint8 {
    DQLineBreakByWordWrapping = 0,
    DQLineBreakByCharWrapping = 1,
    DQLineBreakByClipping = 2,
    DQLineBreakByTruncatingHead = 3,
    DQLineBreakByTruncatingTail = 4,
    DQLineBreakByTruncatingMiddle = 5,
};
enum DQTextAlignment : quint8 {
    DQTextAlignmentLeft = 0,
    DQTextAlignmentRight = 1,
    DQTextAlignmentCenter = 2,
    DQTextAlignmentJustified = 3,
    DQTextAlignmentNatural = 4,
};

// Leading that stands for 0.2 times the point size.
inline constexpr double kDQLeadingAuto = -1.0;

// The paragraph settings of a run of text; a setting that is not given reads as its default.
struct DQParagraphStyle
{
    std::optional<double> lineSpacingAdjustment;
    std::optional<double> maximumLineHeight;
    std::optional<double> firstLineHeadIndent;
    std::optional<double> headIndent;
    std::optional<double> tailIndent;
    std::optional<quint8> lineBreakMode;
    std::optional<quint8> alignment;
};

// The attributes of a run of styled text; each may be missing.
struct DQTextAttributes
{
    std::optional<DQFont> font;
    std::optional<double> kern;
    std::optional<DQParagraphStyle> paragraphStyle;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> strokeColor;
    std::optional<double> strokeWidth;
};

/*!
    \brief The text style of a run: font, colours, outline, kerning, leading, indents, margins,
    line break mode and alignment. The default is "Helvetica" 10, black, no kerning, no leading,
    no indents, truncating the tail, left aligned.

    \note Thread: any (a value).
*/
class DQTypographyContext
{
public:
    DQTypographyContext()
        : DQTypographyContext(std::nullopt)
    { }
    // Reads a context from run attributes (none: the default context).
    explicit DQTypographyContext(const std::optional<DQTextAttributes> &attributes);

    quint8 lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(quint8 mode) { m_lineBreakMode = mode; }
    quint8 alignment() const { return m_alignment; }
    void setAlignment(quint8 alignment) { m_alignment = alignment; }
    const DQFont &font() const { return m_font; }
    void setFont(const DQFont &font) { m_font = font; }
    const QColor &textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    const QColor &strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }
    // Outline width in per cent of the point size; 0 fills only.
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width) { m_strokeWidth = width; }
    double kerning() const { return m_kerning; }
    void setKerning(double kerning) { m_kerning = kerning; }
    // Extra space between lines; kDQLeadingAuto is 0.2 times the point size.
    double leading() const { return m_leading; }
    void setLeading(double leading) { m_leading = leading; }
    double firstLineIndent() const { return m_firstLineIndent; }
    void setFirstLineIndent(double indent) { m_firstLineIndent = indent; }
    double leftMargin() const { return m_leftMargin; }
    void setLeftMargin(double margin) { m_leftMargin = margin; }
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double margin) { m_rightMargin = margin; }

    // The point size plus the stored leading (kDQLeadingAuto included, as stored).
    double lineHeight() const { return m_font.pointSize() + m_leading; }
    // The six run attributes of this context; the paragraph style has all seven settings (the
    // line spacing adjustment is the leading as stored).
    DQTextAttributes attributes() const;
    QString description() const;

private:
    quint8 m_lineBreakMode = DQLineBreakByTruncatingTail;
    quint8 m_alignment = DQTextAlignmentLeft;
    DQFont m_font;
    QColor m_textColor;
    QColor m_strokeColor;
    double m_strokeWidth = 0;
    double m_kerning = 0;
    double m_leading = 0;
    double m_firstLineIndent = 0;
    double m_leftMargin = 0;
    double m_rightMargin = 0;
};
