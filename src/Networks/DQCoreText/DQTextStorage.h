#pragma once

#include "Networks/DQCoreText/DQTypographyContext.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

// A run of styled text: [start, start + length) of the string, with its attributes.
struct DQAttributeRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    DQTextAttributes attributes;
};

// A string with its runs of attributes, which cover it from start to end.
struct DQAttributedString
{
    QString string;
    std::vector<DQAttributeRun> runs;
};

/*!
    \brief Styled text for the framesetter: an attributed string styled by typography contexts,
    with its typesetter (a QTextLayout of the text, built on demand and kept until the text
    changes) and its truncation token ("…" styled like the last character).

    The text's line feeds, carriage returns (a CR LF pair counting once) and paragraph separators
    break its lines.

    \note Thread: one at a time (the typesetter is cached).
*/
class DQTextStorage
{
public:
    DQTextStorage()
        : DQTextStorage(QString(), std::nullopt)
    { }
    // \a string (null: empty) styled with \a context (none: a default context), which becomes
    // the current context.
    DQTextStorage(const QString &string, const std::optional<DQTypographyContext> &context);
    ~DQTextStorage();
    DQTextStorage(const DQTextStorage &) = delete;
    DQTextStorage &operator=(const DQTextStorage &) = delete;

    const DQTypographyContext &currentContext() const { return m_currentContext; }
    void setCurrentContext(const DQTypographyContext &context) { m_currentContext = context; }
    const DQAttributedString &attributedString() const { return m_text; }
    qsizetype length() const { return m_text.string.size(); }
    // The font of the first context this storage applied.
    const DQFont &firstFont() const { return m_firstFont; }
    bool isDirty() const { return m_dirty; }

    // The context read from the attributes at \a index; none at or past the end.
    std::optional<DQTypographyContext> typographyContextForIndex(qsizetype index) const;

    // A null string removes the text (and appending adds nothing until a string is set again);
    // otherwise the text becomes \a string styled with the current context.
    void setString(const QString &string);
    void appendString(const QString &string) { appendString(string, std::nullopt); }
    void appendString(const QString &string, const std::optional<DQTypographyContext> &context);
    // Appends in the current context, the appended range in \a color.
    void appendStringWithTextColor(const QString &string, const QColor &color);
    // Appends a line feed, then the string.
    void appendLineWithString(const QString &string) { appendLineWithString(string, std::nullopt); }
    void appendLineWithString(const QString &string,
                              const std::optional<DQTypographyContext> &context);
    // Restyles the whole text with \a context; the current context stays.
    void applyTypographyContext(const std::optional<DQTypographyContext> &context);

    DQAttributedString attributedStringByApplyingContext(const DQTypographyContext &context,
                                                         const QString &string);
    std::optional<DQAttributedString>
    attributedStringByApplyingContext(const std::optional<DQTypographyContext> &context,
                                      const DQAttributedString &text);

    // The layout of the text, built anew when the text changed (then clean).
    QTextLayout &typesetter();
    // The "…" of the last character's style; null for an empty text.
    QTextLayout *truncationToken();
    void createTruncationToken();

    // The text the typesetter lays out: the string with its line breaks as line separators (a CR
    // of a CR LF pair as a zero-width space), of the same length.
    const QString &layoutText() const { return m_layoutText; }

    QString description() const;

private:
    void markDirty();
    void buildTypesetter();

    DQTypographyContext m_currentContext;
    DQAttributedString m_text;
    bool m_hasText = true;
    DQFont m_firstFont;
    bool m_initialized = false;
    bool m_dirty = true;
    QString m_layoutText;
    std::unique_ptr<QTextLayout> m_typesetter;
    std::unique_ptr<QTextLayout> m_truncationToken;
    std::unique_ptr<DQTextStorage> m_tokenStorage;
};
