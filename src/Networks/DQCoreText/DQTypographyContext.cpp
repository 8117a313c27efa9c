/*
 * Converts between the optional attributes stored with a text run and a context in which every
 * value is set. The constructor fills missing attributes with defaults, and attributes() writes
 * all of them back, so a context survives the way through a run.
 */
#include "Networks/DQCoreText/DQTypographyContext.h"

using namespace Qt::StringLiterals;

DQTypographyContext::DQTypographyContext(const std::optional<DQTextAttributes> &attributes)
{
    const DQTextAttributes none;
    // An empty set stands in for missing attributes, so both cases take the same path through the
    // defaults.
    const DQTextAttributes &a = attributes ? *attributes : none;
    m_font = a.font.value_or(DQFont(u"Helvetica"_s, 10.0));
    m_kerning = a.kern.value_or(0);
    if (a.paragraphStyle) {
        const DQParagraphStyle &style = *a.paragraphStyle;
        m_leading = style.lineSpacingAdjustment.value_or(0);
        m_firstLineIndent = style.firstLineHeadIndent.value_or(0);
        m_leftMargin = style.headIndent.value_or(0);
        // The tail indent has the opposite sign of the margin: a right margin of 20 is stored as
        // -20, and attributes() negates it again.
        m_rightMargin = -style.tailIndent.value_or(0);
        m_lineBreakMode = style.lineBreakMode.value_or(DQLineBreakByTruncatingTail);
        m_alignment = style.alignment.value_or(0);
    } else {
        // Without a paragraph style, leading, indent and margins keep the initial values of their
        // members.
        m_lineBreakMode = DQLineBreakByTruncatingTail;
        m_alignment = DQTextAlignmentLeft;
    }
    m_textColor = a.foregroundColor.value_or(QColor(Qt::black));
    m_strokeColor = a.strokeColor.value_or(QColor(Qt::black));
    m_strokeWidth = a.strokeWidth.value_or(0);
}

DQTextAttributes DQTypographyContext::attributes() const
{
    DQParagraphStyle style;
    style.lineSpacingAdjustment = m_leading;
    // Derived from the font size alone; the constructor does not read it back.
    style.maximumLineHeight = m_font.pointSize();
    style.firstLineHeadIndent = m_firstLineIndent;
    style.headIndent = m_leftMargin;
    style.tailIndent = -m_rightMargin;
    style.lineBreakMode = m_lineBreakMode;
    style.alignment = m_alignment;
    DQTextAttributes result;
    result.font = m_font;
    result.kern = m_kerning;
    result.paragraphStyle = style;
    result.foregroundColor = m_textColor;
    result.strokeColor = m_strokeColor;
    result.strokeWidth = m_strokeWidth;
    return result;
}

QString DQTypographyContext::description() const
{
    // Each arg() fills the lowest-numbered marker left, so the calls must follow the order of the
    // numbers. The call with two colours fills %6 and %7 together, and the colours print with
    // their alpha first.
    return u"<DQTypographyContext: 0x%1>\nlineBreakMode: %2\nalignment: %3\nfont: %4 %5\n"
           "textColor: %6\nstrokeColor: %7\nstrokeWidth: %8\nkerning: %9\nleading: %10\n"
           "firstLineIndent: %11\nleftMargin: %12\nrightMargin: %13"_s.arg(quintptr(this), 0, 16)
               .arg(m_lineBreakMode)
               .arg(m_alignment)
               .arg(m_font.postScriptName())
               .arg(m_font.pointSize())
               .arg(m_textColor.name(QColor::HexArgb), m_strokeColor.name(QColor::HexArgb))
               .arg(m_strokeWidth)
               .arg(m_kerning)
               .arg(m_leading)
               .arg(m_firstLineIndent)
               .arg(m_leftMargin)
               .arg(m_rightMargin);
}
