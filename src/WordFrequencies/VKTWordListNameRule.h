#pragma once

#include <QString>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform
class VKTWordList;

/*!
    \brief What a valid name of a stop or go list is: cleaned as entity names are, not empty, and
    not the name of another list of the project, compared ignoring case and diacritics
    ("Stopwords" and "stopwörds" collide). Names of several words are valid. Makes up free names
    for new lists.

    Made for one decision and dropped.

    \note Thread: the queue of the project context.
*/
class VKTWordListNameRule
{
public:
    // A rule for a new list in \a projectContext (required): every list counts.
    explicit VKTWordListNameRule(Platform::ManagedObjectContext *projectContext);
    // A rule for \a wordList (required), in its context; the list never clashes with itself.
    explicit VKTWordListNameRule(VKTWordList *wordList);

    Platform::ManagedObjectContext *projectContext() const { return m_projectContext; }
    VKTWordList *wordList() const { return m_wordList; }

    // \a name cleaned by the entity-name cleaning; null when nothing is left.
    static QString cleanNameForName(const QString &name);
    // Cleans \a name in place (also when it fails), then checks it: 515 "No name given." when
    // empty, 514 "List "…" has a non unique name" when another list has it.
    bool validateName(QString &name, Platform::Error *error = nullptr) const;
    // A name no other list has: \a baseName itself when free ("New Stop or Go List" for an empty
    // base), else its stem (the part before its first "(<digit>)", with the blanks before it)
    // followed by " (n)", n counting up from that digit + 1 (from 2 without one).
    QString newUnqiueNameWithBaseName(const QString &baseName) const;

private:
    bool isTaken(const QString &name) const;

    Platform::ManagedObjectContext *m_projectContext = nullptr;
    VKTWordList *m_wordList = nullptr;
};
