// The split table's tick rules over random sequences of ticks, keys, mode switches and names.
// The first byte gives the number of quotations (1 to 16); then each step is a byte choosing
// what happens and the bytes it reads: a tick (column, value, the targets as a bit mask; any
// column, also the quotations' and ones beyond the names), a key (any character), a switch of
// the mode, a name added (one of eight, the original's own and an empty one among them), a name
// removed, or the names restored. After every step: every set holds only the code's quotations;
// the names are unique, not empty and never the original's; a column without ticks refuses and
// changes nothing; a switch of the mode changes no tick. In the exclusive mode a tick leaves
// each target in exactly that set (or, cleared, in none); otherwise a target that has no new
// code is back with the original, one that got its first new code has left it, and a tick of
// the original code changes no new one.

#include "CodingTools/VKTSplitTagAssignments.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTObjectModels.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

namespace Tick = VKTSplitTagTickRules;

const QString originalName = QStringLiteral("Trust");

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool atEnd() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// Every quotation's sets as one string per quotation: "O" for the original, the names' indexes.
QStringList snapshot(const VKTSplitTagAssignments &assignments,
                     const QList<Platform::ObjectID> &quotations)
{
    QStringList all;
    for (const Platform::ObjectID &quotation : quotations) {
        QString sets = assignments.originalQuotations().contains(quotation) ? QStringLiteral("O")
                                                                            : QString();
        for (const QString &name : assignments.tagNames())
            if (assignments.quotationsForTagName(name).contains(quotation))
                sets += u'|' + name;
        all.append(sets);
    }
    return all;
}

// Stops the run at the first broken invariant, naming its line.
void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}
#define check(condition) checkAt((condition), __LINE__)

void checkSound(const VKTSplitTagAssignments &assignments,
                const QList<Platform::ObjectID> &quotations)
{
    const QSet<Platform::ObjectID> universe(quotations.cbegin(), quotations.cend());
    check(universe.contains(assignments.originalQuotations()));
    QSet<QString> names;
    for (const QString &name : assignments.tagNames()) {
        check(!name.isEmpty() && name != originalName && !names.contains(name));
        names.insert(name);
        check(universe.contains(assignments.quotationsForTagName(name)));
    }
    for (const Platform::ObjectID &quotation : quotations) {
        check(!Tick::value(assignments, quotation, Tick::CodingsColumn));
        check(!Tick::value(assignments, quotation,
                           Tick::FirstNewTagColumn + assignments.numberOfTagNames()));
        check(Tick::value(assignments, quotation, Tick::OriginalTagColumn)
              == assignments.originalQuotations().contains(quotation));
        check(assignments.isInAnyNewTag(quotation)
              == std::any_of(assignments.tagNames().cbegin(), assignments.tagNames().cend(),
                             [&](const QString &name) {
                                 return assignments.quotationsForTagName(name).contains(quotation);
                             }));
    }
}

QString nameOf(uint8_t byte)
{
    switch (byte % 8) {
    case 0:
        return QString();
    case 1:
        return originalName;
    default:
        return QStringLiteral("Part %1").arg(byte % 8);
    }
}

// The tick of \a targets in \a column, with the rules' outcome checked.
void tick(VKTSplitTagAssignments &assignments, const QList<Platform::ObjectID> &quotations,
          const QList<Platform::ObjectID> &targets, qint64 column, bool value, bool exclusive)
{
    const QStringList before = snapshot(assignments, quotations);
    QSet<Platform::ObjectID> hadNewTag;
    for (const Platform::ObjectID &quotation : targets)
        if (assignments.isInAnyNewTag(quotation))
            hadNewTag.insert(quotation);
    QHash<QString, QSet<Platform::ObjectID>> newSetsBefore;
    for (const QString &name : assignments.tagNames())
        newSetsBefore.insert(name, assignments.quotationsForTagName(name));

    const bool tickable = Tick::isTickColumn(assignments, column);
    check(Tick::setTick(assignments, targets, column, value, exclusive) == tickable);
    if (!tickable) {
        check(snapshot(assignments, quotations) == before);
        return;
    }
    for (const Platform::ObjectID &quotation : targets) {
        check(Tick::value(assignments, quotation, column) == value);
        if (exclusive) {
            qint64 ticks = 0;
            for (qint64 other = 0; other < Tick::FirstNewTagColumn + assignments.numberOfTagNames();
                 ++other)
                ticks += Tick::value(assignments, quotation, other) ? 1 : 0;
            check(ticks == (value ? 1 : 0));
        } else if (column != Tick::OriginalTagColumn) {
            if (!assignments.isInAnyNewTag(quotation))
                check(assignments.originalQuotations().contains(quotation));
            if (value && !hadNewTag.contains(quotation))
                check(!assignments.originalQuotations().contains(quotation));
        }
    }
    if (!exclusive && column == Tick::OriginalTagColumn)
        for (const QString &name : assignments.tagNames())
            check(assignments.quotationsForTagName(name) == newSetsBefore.value(name));
    // Quotations that were not ticked keep their sets.
    const QStringList after = snapshot(assignments, quotations);
    for (qsizetype i = 0; i < quotations.size(); ++i)
        if (!targets.contains(quotations.at(i)))
            check(after.at(i) == before.at(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    static const QUuid store = QUuid::createUuid();
    if (size < 1)
        return 0;
    Input input { data, size };
    QList<Platform::ObjectID> quotations;
    const int count = 1 + input.next() % 16;
    for (int i = 0; i < count; ++i)
        quotations.append(
            Platform::ObjectID(model.entityNamed(VKTQuotation::entityName()), i + 1, store));
    VKTSplitTagAssignments assignments(quotations);
    bool exclusive = false;
    const auto targetsOf = [&](uint8_t mask, uint8_t more) {
        QList<Platform::ObjectID> targets;
        const quint32 bits = quint32(mask) | quint32(more) << 8;
        for (int i = 0; i < count; ++i)
            if (bits & (1u << i))
                targets.append(quotations.at(i));
        return targets;
    };

    for (int steps = 0; !input.atEnd() && steps < 256; ++steps) {
        const uint8_t step = input.next();
        switch (step % 7) {
        case 0:
        case 1: {
            const qint64 column = qint64(input.next() % 12);
            const bool value = (step & 0x80) != 0;
            const uint8_t mask = input.next();
            tick(assignments, quotations, targetsOf(mask, input.next()), column, value, exclusive);
            break;
        }
        case 2: {
            // A key acts on the targets with the value from the first of them.
            const char16_t key = char16_t(input.next());
            const std::optional<qint64> column = Tick::columnForKey(QString(QChar(key)));
            check(column.has_value() == (key == u' ' || (key >= u'1' && key <= u'9')));
            const QList<Platform::ObjectID> targets = targetsOf(input.next(), input.next());
            if (!column || targets.isEmpty())
                break;
            check(*column != Tick::CodingsColumn && *column <= Tick::FirstNewTagColumn + 8);
            const bool value = Tick::valueForKey(assignments, targets.first(), *column, exclusive);
            check(exclusive ? value : value != Tick::value(assignments, targets.first(), *column));
            tick(assignments, quotations, targets, *column, value, exclusive);
            break;
        }
        case 3: {
            // Switching the mode changes no tick.
            const QStringList before = snapshot(assignments, quotations);
            exclusive = !exclusive;
            check(snapshot(assignments, quotations) == before);
            break;
        }
        case 4: {
            const QString name = nameOf(input.next());
            const bool listed = assignments.tagNames().contains(name);
            const bool changed = assignments.addTagNames({ name }, originalName);
            check(changed == (!listed && !name.isEmpty() && name != originalName));
            if (changed)
                check(assignments.tagNames().last() == name
                      && assignments.quotationsForTagName(name).isEmpty());
            break;
        }
        case 5: {
            const QString name = nameOf(input.next());
            const QSet<Platform::ObjectID> original = assignments.originalQuotations();
            const bool listed = assignments.tagNames().contains(name);
            check(assignments.removeTagName(name) == listed);
            // A removed name's quotations do not return to the original code.
            check(assignments.originalQuotations() == original);
            check(!assignments.tagNames().contains(name));
            break;
        }
        default: {
            QStringList names;
            const int wanted = input.next() % 5;
            for (int i = 0; i < wanted; ++i)
                names.append(nameOf(input.next()));
            const QSet<Platform::ObjectID> original = assignments.originalQuotations();
            assignments.restoreTagNames(names, originalName);
            check(assignments.originalQuotations() == original);
            for (const QString &name : assignments.tagNames())
                check(names.contains(name) && assignments.quotationsForTagName(name).isEmpty());
            break;
        }
        }
        checkSound(assignments, quotations);
    }
    return 0;
}
