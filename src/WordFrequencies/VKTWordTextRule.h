#pragma once

#include <QString>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform
class VKTWord;
class VKTWordList;

// Codes of VKTErrorDomain for the texts of words.
enum VKTWordTextErrorCode : qint64 {
    VKTErrorCodeWordMissing = 519,
    VKTErrorCodeWordTaken = 520,
    VKTErrorCodeWordNotSingle = 521,
};

/*!
    \brief What a valid text of a word in a stop or go list is: cleaned as entity names are, not
    empty, one word (no white space or line break), and not the text of another word of the list
    (compared exactly: "Cat" and "cat" are two words). Makes up free texts for new words.

    Made for one decision and dropped.

    \note Thread: the queue of the list's context.
*/
class VKTWordTextRule
{
public:
    // A rule for a new word of \a wordList (required).
    explicit VKTWordTextRule(VKTWordList *wordList);
    // A rule for \a word (required), in its list; the word never clashes with itself.
    explicit VKTWordTextRule(VKTWord *word);

    Platform::ManagedObjectContext *projectContext() const { return m_projectContext; }
    VKTWordList *wordList() const { return m_wordList; }
    VKTWord *word() const { return m_word; }

    // \a text cleaned by the entity-name cleaning; null when nothing is left.
    static QString cleanTextForText(const QString &text);
    // Cleans \a text in place (also when it fails), then checks it: 519 "No word given." when
    // empty, 521 "Please enter a single word" when it holds white space, 520 "Word "…" is already
    // in the list" when another word of the list has it.
    bool validateText(QString &text, Platform::Error *error = nullptr) const;
    // A text no other word of the list has: \a baseText itself when free ("Word" for an empty
    // base), else its stem (the part before its first "_<digit>") followed by "_n", n counting
    // up from that digit + 1 (from 2 without one).
    QString newUnqiueTextWithBaseText(const QString &baseText) const;

private:
    bool isTaken(const QString &text) const;

    Platform::ManagedObjectContext *m_projectContext = nullptr;
    VKTWordList *m_wordList = nullptr;
    VKTWord *m_word = nullptr;
};
