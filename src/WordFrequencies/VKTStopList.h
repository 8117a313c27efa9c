#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace Platform {
class Error;
}
class VKTWordListExpression;

/*!
    \brief One entry of a stop list: a plain word or, with regex, a regular expression; only
    enabled entries take part in the list's expression. A new entry has no word, both flags off
    and no comment (a null QString stands for "none").
*/
struct VKTStopWord
{
    QString word;
    bool regex = false;
    bool enabled = false;
    QString comment;

    bool operator==(const VKTStopWord &) const = default;
};

/*!
    \brief The stop list kept beside a project's store in "Stoplist.plist": ordered entries,
    each found by its word together with its regex flag (the same text may stand once as a word
    and once as a pattern).

    The file is an array of dictionaries with "word" and "comment" strings (absent when none)
    and two booleans whose keys hold each other's flag: "regex" holds the enabled flag and
    "enabled" the regular-expression flag. Files written earlier depend on that order, so it is
    kept. A missing or wrongly typed boolean reads as false, a missing or wrongly typed string as
    none; an element that is no dictionary is skipped.

    Changes never edit the entry array in place: each builds a new array that replaces words(),
    so a reader holding the previous array keeps a consistent copy. Nothing is saved by itself.

    \note A plain value without lock: one thread at a time (the owner's, the main thread for a
    project's list).
*/
class VKTStopList
{
public:
    // An empty list with the four default entries.
    VKTStopList();
    // The entries of the file at \a url; the four default entries when it gives none (missing,
    // unreadable or empty).
    explicit VKTStopList(const QUrl &url);
    // A list of exactly \a words.
    [[nodiscard]] static VKTStopList withWords(const QList<VKTStopWord> &words);

    const QList<VKTStopWord> &words() const { return m_words; }
    void setWords(const QList<VKTStopWord> &words) { m_words = words; }

    // Appends "\d+" (Numbers), "\-+" and "\–+" (U+2013; Multiple hyphens) and "\_+" (Multiple
    // underscores) as enabled expressions; a pattern already present is enabled again and given
    // its comment.
    void loadDefaults();
    // Replaces the entries by those of the file at \a url (XML or binary property list whose root
    // is an array); anything else gives an empty list.
    void loadPropertyListFromURL(const QUrl &url);
    // Writes every entry to the file URL \a url as an XML property list, atomically. False with
    // \a error, and a Warning line, when it cannot be written: the previous file stays as it was.
    bool storePropertyListToURL(const QUrl &url, Platform::Error *error = nullptr) const;

    // The entries of a file's contents (the root value), and the contents of \a words.
    [[nodiscard]] static QList<VKTStopWord> wordsFromPropertyList(const QVariant &root);
    [[nodiscard]] static QVariantList propertyListFromWords(const QList<VKTStopWord> &words);

    // The first entry whose regex flag is \a regex and whose word equals \a word exactly; null
    // when there is none. The pointer lives until the entries change.
    const VKTStopWord *wordWithWord(const QString &word, bool regex = false) const;
    // Enables the plain entry of \a word, or appends it (enabled, no comment); the entry as it is
    // now.
    VKTStopWord addWord(const QString &word);
    // The same for a regular-expression entry.
    VKTStopWord addRegex(const QString &pattern);
    // The words of the enabled plain entries with text, in order.
    QStringList wordsWithoutRegularExpresssions() const;

    // The matcher of the enabled entries with text (see VKTWordListExpression::makeWithEntries):
    // the plain words as one escaped pattern, each expression on its own; null when no entry
    // remains.
    std::shared_ptr<const VKTWordListExpression>
    regularExpressionWithCaseInsensitive(bool caseInsensitive, bool expressionsOnly) const;

    // The list as workbook XML: a header row of the four key names, then one row per entry
    // (word, "yes"/"no" for regex, "yes"/"no" for enabled, comment).
    QString XMLString() const;

private:
    VKTStopWord addEntry(const QString &word, bool regex);

    QList<VKTStopWord> m_words;
};
