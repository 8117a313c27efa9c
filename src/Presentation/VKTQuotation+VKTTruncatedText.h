#pragma once

#include <QString>
#include <QVariant>

class VKTQuotation;

/*!
    \brief The short text stored with each quotation (truncatedTextContent, at most 100 UTF-16
    code units, and truncatedTextContentIsTruncated), written from the quotation's full text by
    the actions that create quotations, move them or change their document's text.

    \note Thread: the quotation's context's queue.
*/
namespace VKTQuotationTruncatedText {

inline constexpr qsizetype truncatedTextMaximumLength = 100;

struct TruncatedText
{
    QString text;
    bool isTruncated = false;
};

// \a text with line breaks removed (non-empty lines joined by single spaces) and surrounding white
// space trimmed, cut to its first 100 UTF-16 code units without splitting a composed character
// sequence, no ellipsis; truncated when the cleaned text is longer than 100 code units.
TruncatedText truncatedText(const QString &text);

// Stores the short text of \a originalText (a string; nil or the null value clear both
// attributes), writing each attribute only when it differs from the stored value; true when
// anything was written.
bool updateTruncatedTextContentFromOriginalText(VKTQuotation &quotation,
                                                const QVariant &originalText);

} // namespace VKTQuotationTruncatedText
