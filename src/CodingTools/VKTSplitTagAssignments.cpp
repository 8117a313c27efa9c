/*
 * Keeps the sets of quotation IDs for a split and applies the ticks that move IDs between them.
 * The class holds an ordered name list and a hash of sets that must change together; the tick
 * rules translate a column into a name through that order. A key press passes through
 * columnForKey() and valueForKey() to give the column and value that setTick() takes. Removing a
 * name shifts the columns of the names after it, so a column number holds only until the list
 * changes.
 */
#include "CodingTools/VKTSplitTagAssignments.h"

#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

VKTSplitTagAssignments::VKTSplitTagAssignments(const QList<Platform::ObjectID> &originalQuotations)
    : m_original(originalQuotations.cbegin(), originalQuotations.cend())
{ }

QSet<Platform::ObjectID> &VKTSplitTagAssignments::mutableQuotationsForTagName(const QString &name)
{
    // For an unlisted name operator[] would create a set that has no entry in the name list.
    TAVREL_ASSERT(m_byName.contains(name), Platform::invalidParameterMessage("name"));
    return m_byName[name];
}

bool VKTSplitTagAssignments::isInAnyNewTag(const Platform::ObjectID &quotation) const
{
    for (const QString &name : m_tagNames)
        if (m_byName.value(name).contains(quotation))
            return true;
    return false;
}

bool VKTSplitTagAssignments::addTagNames(const QStringList &names, const QString &originalName)
{
    bool changed = false;
    for (const QString &name : names) {
        // The list grows during the loop, so repeats within the argument are caught too: A, A, B
        // with the original name B adds only A.
        if (name.isEmpty() || name == originalName || m_tagNames.contains(name))
            continue;
        m_tagNames.append(name);
        m_byName.insert(name, {});
        changed = true;
    }
    return changed;
}

bool VKTSplitTagAssignments::removeTagName(const QString &name)
{
    // Names are unique in the list, so removing one occurrence is enough.
    if (!m_tagNames.removeOne(name))
        return false;
    m_byName.remove(name);
    return true;
}

void VKTSplitTagAssignments::restoreTagNames(const QStringList &names, const QString &originalName)
{
    // Both containers are emptied first; otherwise addTagNames() would skip names already listed
    // and they would keep their old sets.
    m_tagNames.clear();
    m_byName.clear();
    addTagNames(names, originalName);
}

namespace VKTSplitTagTickRules {

// With two new names, columns 0, 2 and 3 carry ticks, while 1 and 4 do not.
bool isTickColumn(const VKTSplitTagAssignments &assignments, qint64 column)
{
    return column == OriginalTagColumn
        || (column >= FirstNewTagColumn
            && column < FirstNewTagColumn + assignments.numberOfTagNames());
}

bool value(const VKTSplitTagAssignments &assignments, const Platform::ObjectID &quotation,
           qint64 column)
{
    if (!isTickColumn(assignments, column))
        return false;
    if (column == OriginalTagColumn)
        return assignments.originalQuotations().contains(quotation);
    return assignments.quotationsForTagName(assignments.tagNames().at(column - FirstNewTagColumn))
        .contains(quotation);
}

// Targets are handled one at a time, since whether the original set changes depends on each
// quotation's own ticks. The test for a first tick must run before the insertion and the test for
// a last tick after the removal. Example, not exclusive: ticking column 2 moves a quotation out of
// the original set; ticking column 3 as well leaves that set alone; clearing both puts it back
// with the second clearing.
bool setTick(VKTSplitTagAssignments &assignments, const QList<Platform::ObjectID> &targets,
             qint64 column, bool value, bool mutuallyExclusive)
{
    if (!isTickColumn(assignments, column))
        return false;
    const bool original = column == OriginalTagColumn;
    const QString target
        = original ? QString() : assignments.tagNames().at(column - FirstNewTagColumn);
    QSet<Platform::ObjectID> &own = assignments.mutableOriginalQuotations();
    for (const Platform::ObjectID &quotation : targets) {
        // The first tick in a new code takes the quotation out of the original code.
        if (value && !original && !mutuallyExclusive && !assignments.isInAnyNewTag(quotation))
            own.remove(quotation);
        QSet<Platform::ObjectID> &set
            = original ? own : assignments.mutableQuotationsForTagName(target);
        if (value)
            set.insert(quotation);
        else
            set.remove(quotation);
        // This runs for clearing as well as setting, so in this mode clearing one column also
        // empties the others for the quotation.
        if (mutuallyExclusive) {
            for (const QString &name : assignments.tagNames())
                if (original || name != target)
                    assignments.mutableQuotationsForTagName(name).remove(quotation);
            if (!original)
                own.remove(quotation);
        }
        // A quotation left without any new code returns to the original code.
        if (!value && !original && !mutuallyExclusive && !assignments.isInAnyNewTag(quotation))
            own.insert(quotation);
    }
    return true;
}

std::optional<qint64> columnForKey(const QString &text)
{
    // The size test also keeps front() from being called on an empty text.
    if (text.size() != 1)
        return std::nullopt;
    const QChar key = text.front();
    if (key == u' ')
        return OriginalTagColumn;
    // "1" gives column 2 and "9" gives column 10; setTick() refuses a column beyond the last name.
    if (key >= u'1' && key <= u'9')
        return qint64(key.unicode() - u'0') + 1;
    return std::nullopt;
}

bool valueForKey(const VKTSplitTagAssignments &assignments, const Platform::ObjectID &quotation,
                 qint64 column, bool mutuallyExclusive)
{
    // In the exclusive mode, pressing the same key again keeps the tick instead of clearing it.
    return mutuallyExclusive || !value(assignments, quotation, column);
}

} // namespace VKTSplitTagTickRules
