#pragma once

#include "Platform/Text/TextAlignment.h"
#include "Platform/Text/TextBlock.h"
#include "Platform/Text/TextList.h"
#include "Platform/Text/TextTab.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace Platform {

/*!
    \brief How a paragraph is laid out: alignment, line breaking, spacing and indents (points),
    tab stops, and the text blocks (table cells, tables) and text lists that enclose it,
    outermost first.

    A plain value: two styles are equal when every property is equal; blocks and lists compare by
    identity. The default style is left-to-right-natural, word-wrapping, without spacing or
    indents, with twelve left tab stops every 28 points.
*/
class ParagraphStyle
{
public:
    ParagraphStyle();

    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment) { m_alignment = alignment; }
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) { m_lineBreakMode = mode; }
    double lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(double value) { m_lineSpacing = value; }
    double paragraphSpacing() const { return m_paragraphSpacing; }
    void setParagraphSpacing(double value) { m_paragraphSpacing = value; }
    double paragraphSpacingBefore() const { return m_paragraphSpacingBefore; }
    void setParagraphSpacingBefore(double value) { m_paragraphSpacingBefore = value; }
    double firstLineHeadIndent() const { return m_firstLineHeadIndent; }
    void setFirstLineHeadIndent(double value) { m_firstLineHeadIndent = value; }
    double headIndent() const { return m_headIndent; }
    void setHeadIndent(double value) { m_headIndent = value; }
    // Positive: from the leading margin; 0 or negative: from the trailing margin.
    double tailIndent() const { return m_tailIndent; }
    void setTailIndent(double value) { m_tailIndent = value; }
    double minimumLineHeight() const { return m_minimumLineHeight; }
    void setMinimumLineHeight(double value) { m_minimumLineHeight = value; }
    double maximumLineHeight() const { return m_maximumLineHeight; }
    void setMaximumLineHeight(double value) { m_maximumLineHeight = value; }
    double lineHeightMultiple() const { return m_lineHeightMultiple; }
    void setLineHeightMultiple(double value) { m_lineHeightMultiple = value; }
    WritingDirection baseWritingDirection() const { return m_baseWritingDirection; }
    void setBaseWritingDirection(WritingDirection direction) { m_baseWritingDirection = direction; }
    float hyphenationFactor() const { return m_hyphenationFactor; }
    void setHyphenationFactor(float value) { m_hyphenationFactor = value; }
    const QList<TextTab> &tabStops() const { return m_tabStops; }
    void setTabStops(const QList<TextTab> &tabs) { m_tabStops = tabs; }
    double defaultTabInterval() const { return m_defaultTabInterval; }
    void setDefaultTabInterval(double value) { m_defaultTabInterval = value; }
    // 0 for body text, 1 to 6 for headings.
    qint64 headerLevel() const { return m_headerLevel; }
    void setHeaderLevel(qint64 level) { m_headerLevel = level; }
    const QList<TextBlockPointer> &textBlocks() const { return m_textBlocks; }
    void setTextBlocks(const QList<TextBlockPointer> &blocks) { m_textBlocks = blocks; }
    const QList<TextListPointer> &textLists() const { return m_textLists; }
    void setTextLists(const QList<TextListPointer> &lists) { m_textLists = lists; }

    // The properties that differ from the default style, "Alignment 2, HeadIndent 10", or
    // "Default" when none does.
    QString description() const;

    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;

private:
    TextAlignment m_alignment = TextAlignment::Natural;
    LineBreakMode m_lineBreakMode = LineBreakMode::ByWordWrapping;
    double m_lineSpacing = 0.0;
    double m_paragraphSpacing = 0.0;
    double m_paragraphSpacingBefore = 0.0;
    double m_firstLineHeadIndent = 0.0;
    double m_headIndent = 0.0;
    double m_tailIndent = 0.0;
    double m_minimumLineHeight = 0.0;
    double m_maximumLineHeight = 0.0;
    double m_lineHeightMultiple = 0.0;
    WritingDirection m_baseWritingDirection = WritingDirection::Natural;
    float m_hyphenationFactor = 0.0f;
    QList<TextTab> m_tabStops;
    double m_defaultTabInterval = 0.0;
    qint64 m_headerLevel = 0;
    QList<TextBlockPointer> m_textBlocks;
    QList<TextListPointer> m_textLists;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ParagraphStyle)
