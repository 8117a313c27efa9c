#pragma once

#include "ModelKit/Model/Categories/VKTOwnUUID.h"
#include "ModelKit/Model/Generated/_VKTWordList.h"
#include "Platform/Text/RegularExpression.h"

#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {
class Error;
}

// The kinds of a word list ("type"). Lists of older exchange files may carry 0, read as a stop
// list.
enum VKTWordListType : quint64 {
    VKTWordListTypeUndefined = 0,
    VKTWordListTypeStopList = 1,
    VKTWordListTypeGoList = 2,
};

/*!
    \brief What a word list matches: whole candidate words, each tested against the list's
    literal words (as one pattern of escaped words) and against each of its expressions on its
    own, so that an expression's groups and back-references keep their numbers.

    Immutable; any thread.
*/
class VKTWordListExpression
{
public:
    // One entry of a list as the matcher sees it.
    struct Entry
    {
        QString text;
        bool regularExpression = false;
        bool enabled = false;
    };

    // \a literalWords are the texts of the words \a literals matches (its escaped alternatives),
    // compared ignoring case with \a caseInsensitive.
    VKTWordListExpression(std::optional<Platform::RegularExpression> literals,
                          QList<Platform::RegularExpression> expressions,
                          const QStringList &literalWords = {}, bool caseInsensitive = false);

    // The matcher of the enabled \a entries with text, in order (only the expressions with
    // \a expressionsOnly), case-insensitive with \a caseInsensitive; null when no entry remains.
    // An expression that does not compile on its own is left out with the Warning line "Invalid
    // regular expression for stop word: <text>"; a pattern of the literal words that cannot
    // compile leaves them out with "Invalid regular expression for stop list: <pattern>". Lines
    // go to \a category.
    static std::shared_ptr<const VKTWordListExpression>
    makeWithEntries(const QList<Entry> &entries, bool caseInsensitive, bool expressionsOnly,
                    const QLoggingCategory &category);

    // True when one of the entries matches the whole of \a word. An expression whose match
    // engine gives up counts as no match and sets \a error.
    bool matches(const QString &word, Platform::Error *error = nullptr) const;

    // False when the pattern of the literal words cannot match the whole of \a word: it is not
    // one of the words, nor, ignoring case, one with the same full case folding (ICU's, as the
    // engine folds a literal and the text it compares it with). True when it may; the pattern
    // decides then. Cheap: one set lookup (and one folding when case is ignored).
    bool literalsMayMatch(const QString &word) const;

    // The pattern of the literal words ("(?:word|word…)"), or nothing when there are none.
    std::optional<QString> literalsPattern() const;
    // The expressions, each as the user wrote it.
    QStringList expressionPatterns() const;

    // The compiled parts, for callers that try the expressions one by one.
    const std::optional<Platform::RegularExpression> &literals() const { return m_literals; }
    const QList<Platform::RegularExpression> &expressions() const { return m_expressions; }

private:
    std::optional<Platform::RegularExpression> m_literals;
    QList<Platform::RegularExpression> m_expressions;
    // The literal words, each full case folded when case is ignored.
    QSet<QString> m_literalKeys;
    bool m_caseInsensitive = false;
};

// One entry of a word-list file; a key the file lacks is empty.
struct VKTWordListFileEntry
{
    std::optional<QString> text;
    std::optional<bool> regularExpression;
    std::optional<bool> enabled;
    std::optional<QString> comment;
};

// The contents of a word-list file: a dictionary with "name" (string), "type" (0, 1 or 2) and
// "words" (an array of dictionaries with "text" and "comment" strings and "regex" and "enabled"
// booleans).
struct VKTWordListFile
{
    std::optional<QString> name;
    std::optional<quint64> type;
    QList<VKTWordListFileEntry> words;

    // The file of \a list; nothing, with \a error (CocoaErrorDomain 3840) naming the first
    // value of the wrong shape, for anything else. Booleans may be numbers 0 and 1, and the
    // text lists of older files may write numbers and booleans as strings ("2", "YES", "0").
    static std::optional<VKTWordListFile> fromPropertyList(const QVariant &list,
                                                           Platform::Error *error = nullptr);
    QVariantMap propertyList() const;
};

/*!
    \brief A stop list or go list of words for the word-frequency tools; its words (VKTWord) are
    literal words or regular expressions. The list's UUID is its own (VKTOwnUUID).

    Lists are exchanged as property-list files (VKTWordListFile); the program's default lists
    are the bundle's "WordLists/English", "WordLists/French", "WordLists/German" and
    "WordLists/Spanish" (type "plist"). A file that cannot be read or is not of that form gives
    an error and makes no list; a failed write is reported.

    \note Thread: the context's queue.
*/
class VKTWordList : public VKTOwnUUID<_VKTWordList>
{
    TAVREL_OBJECT(VKTWordList, VKTOwnUUID<_VKTWordList>)
public:
    using VKTOwnUUID<_VKTWordList>::VKTOwnUUID;

    // The matcher of the enabled words with text (only the expressions with \a expressionsOnly),
    // case-insensitive with \a caseInsensitive; null when no entry remains. An expression that
    // does not compile is left out with the Warning line "Invalid regular expression for stop
    // word: <text>".
    std::shared_ptr<const VKTWordListExpression>
    regularExpressionWithCaseInsensitive(bool caseInsensitive, bool expressionsOnly) const;

    // A new list in \a context made from the word-list file at \a url (a file URL, or a "qrc:"
    // URL of the bundle); null with \a error when the file cannot be read or is not of the
    // form, and then nothing is inserted.
    static VKTWordList *loadPropertyListFromURL(const QUrl &url,
                                                Platform::ManagedObjectContext *context,
                                                Platform::Error *error = nullptr);
    // Writes the list as an XML word-list file to the file URL \a url, atomically; false with
    // \a error when it cannot be written (the previous file is then left as it was).
    bool storePropertyListToURL(const QUrl &url, Platform::Error *error = nullptr) const;

    VKTWordListFile wordListFile() const;
};
