#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

/*!
    \brief The working state of one split of a code: the names of the new codes in the order
    they were added and, for the original code and for each new name, the quotations that code
    is to have after the split (by object ID).

    The original code's own set is kept apart from the names, keyed by the code itself and not
    by its name: a rename of the original code while the split is edited neither loses the set
    nor turns it into a new code's, and a new code named like one of the table's own column
    identifiers stays a new code. The name it goes under is the code's name at the time the
    split runs (splitArgument()).

    Invariants: every name has a set (an added name an empty one); no name is empty; a
    quotation may be in any number of sets or in none (VKTSplitTagTickRules decides how ticks
    move it).
*/
class VKTSplitTagAssignments
{
public:
    VKTSplitTagAssignments() = default;
    // The original code's quotations, all kept with it at first.
    explicit VKTSplitTagAssignments(const QList<Platform::ObjectID> &originalQuotations);

    const QStringList &tagNames() const { return m_tagNames; }
    qsizetype numberOfTagNames() const { return m_tagNames.size(); }

    // The original code's set and the set of a new name (empty for a name not listed).
    const QSet<Platform::ObjectID> &originalQuotations() const { return m_original; }
    QSet<Platform::ObjectID> quotationsForTagName(const QString &name) const
    {
        return m_byName.value(name);
    }
    QSet<Platform::ObjectID> &mutableOriginalQuotations() { return m_original; }
    // Hard assertion: a listed name.
    QSet<Platform::ObjectID> &mutableQuotationsForTagName(const QString &name);
    // Whether \a quotation is in the set of any new name.
    bool isInAnyNewTag(const Platform::ObjectID &quotation) const;

    // Appends the names not listed yet (exact comparison), leaving out empty names and
    // \a originalName; each gets an empty set. Answers whether the list changed.
    bool addTagNames(const QStringList &names, const QString &originalName);
    // Drops \a name and its set (its quotations do not return to the original code). Answers
    // whether it was listed.
    bool removeTagName(const QString &name);
    // The saved names as restored: listed in order, repeats, empty names and \a originalName
    // left out, every name with an empty set and the original's set as it is.
    void restoreTagNames(const QStringList &names, const QString &originalName);

    // The argument of the split action: the original's set under \a originalName, every new
    // name's set under its name, each as the quotations \a resolve finds (one it answers null
    // for — deleted since — is left out).
    template<typename Quotation, typename Resolve>
    QMap<QString, QList<Quotation *>> splitArgument(const QString &originalName,
                                                    Resolve resolve) const
    {
        QMap<QString, QList<Quotation *>> argument;
        const auto resolved = [&](const QSet<Platform::ObjectID> &ids) {
            QList<Quotation *> quotations;
            for (const Platform::ObjectID &id : ids)
                if (Quotation *quotation = resolve(id))
                    quotations.append(quotation);
            return quotations;
        };
        argument.insert(originalName, resolved(m_original));
        for (const QString &name : m_tagNames)
            if (name != originalName)
                argument.insert(name, resolved(m_byName.value(name)));
        return argument;
    }

private:
    QStringList m_tagNames;
    QSet<Platform::ObjectID> m_original;
    QHash<QString, QSet<Platform::ObjectID>> m_byName;
};

/*!
    The rules of the split table's ticks. Column 0 is the original code's, column 1 the
    quotations' (no ticks), column 2 and on the new codes' in the order of their names.

    Not mutually exclusive: the first tick in a new code takes the quotation out of the original
    code; clearing its last new tick gives it back; a tick in the original code's column changes
    no other. Mutually exclusive: a tick in any column clears every other tick of the quotation;
    clearing a tick leaves the quotation in no set. Switching the mode changes no tick.
*/
namespace VKTSplitTagTickRules {

constexpr qint64 OriginalTagColumn = 0;
constexpr qint64 CodingsColumn = 1;
constexpr qint64 FirstNewTagColumn = 2;

// Whether \a column carries ticks: the original code's or a new name's.
bool isTickColumn(const VKTSplitTagAssignments &assignments, qint64 column);
// Whether the tick of \a quotation in \a column is set; false for a column without ticks.
bool value(const VKTSplitTagAssignments &assignments, const Platform::ObjectID &quotation,
           qint64 column);
// Sets or clears the tick of every quotation of \a targets in \a column. False, changing
// nothing, for a column without ticks.
bool setTick(VKTSplitTagAssignments &assignments, const QList<Platform::ObjectID> &targets,
             qint64 column, bool value, bool mutuallyExclusive);
// The column a key without modifiers ticks: Space the original code's, "1" to "9" the first to
// ninth new code's (which need not exist); none for every other text.
std::optional<qint64> columnForKey(const QString &text);
// The value a key sets for \a quotation in \a column: always true in the mutually exclusive
// mode, otherwise the opposite of its tick.
bool valueForKey(const VKTSplitTagAssignments &assignments, const Platform::ObjectID &quotation,
                 qint64 column, bool mutuallyExclusive);

} // namespace VKTSplitTagTickRules
