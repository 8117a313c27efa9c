#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

/*!
    \brief The plain texts of the tablet editions' exchange files: each made a QHTML1 text, and
    their line lengths kept so that a position given as an index within a line (a "paragraph",
    counted from 1) becomes an index into the whole text.

    convertText(): a fixed head, then the lines (split at U+000A–U+000D, U+0085, U+2028 and
    U+2029; a text of n such characters has n + 1 lines, no text at all none) as paragraphs of
    one span and one br per line with text; an empty line closes the open paragraph with a br,
    or is a paragraph of a single br, and counts one more for that br (the stored text holds it
    as a character of its own, so that a line's first index is where its text stands there).
    Every element gets the next id in single quotes, the body 0. "&", "<", ">", '"' and "'" are
    escaped; every other character — typographic quotation marks too — is kept as the
    researcher wrote it, so that each line stays as long as it was.

    absoluteIndex() reads prefix sums of the recorded lengths (one look-up per position, however
    many lines the text has). A line number past the recorded lines sums what there is, is logged
    once and reported; an index past the 64-bit range is refused.
*/
class VKTHPRXTabletText
{
public:
    // The text's QHTML1 form; the line lengths recorded under \a key (replacing earlier ones).
    // A null \a text is no text: the body is empty and there are no lines.
    QString convertText(const QString &text, const QString &key);

    // The lengths recorded under \a key, in line order (none for an unknown key).
    QList<quint64> documentLineLengths(const QString &key) const;

    // \a index within line \a paragraph (from 1; 0 reads as 1) of the text under \a key as an
    // index into the whole text. \a failed is set when the line is past the recorded ones (the
    // answer then sums every recorded line); none when the sum does not fit 64 bits.
    std::optional<quint64> absoluteIndex(quint64 index, quint64 paragraph, const QString &key,
                                         bool *failed) const;

    // The head every converted text starts with (382 characters).
    static const QString &head();

private:
    // Per key: 0, then the running sums of the line lengths (one more entry than lines).
    QHash<QString, QList<quint64>> m_lineStarts;
};
