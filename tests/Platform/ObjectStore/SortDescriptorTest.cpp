#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/ObjectStore/KeyValueAccess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using Platform::SortDescriptor;

namespace {

const Platform::FunctionKeyValueAccess &mapAccess()
{
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &object, const QString &key) { return object.toMap().value(key); });
    return access;
}

// The order one comparison of the keys at a time gives, stable.
QVariantList sortedOneByOne(QVariantList objects, const QList<SortDescriptor> &descriptors)
{
    std::stable_sort(objects.begin(), objects.end(), [&](const QVariant &a, const QVariant &b) {
        for (const SortDescriptor &descriptor : descriptors)
            if (const int c = descriptor.compareObjects(a, b, mapAccess()))
                return c < 0;
        return false;
    });
    return objects;
}

QStringList names(const QVariantList &objects)
{
    QStringList result;
    for (const QVariant &object : objects)
        result << object.toMap().value(u"id"_s).toString();
    return result;
}

QVariant row(const char *id, const QVariant &key, const QVariant &second = QVariant())
{
    return QVariantMap { { u"id"_s, QString::fromLatin1(id) },
                         { u"key"_s, key },
                         { u"second"_s, second } };
}

} // namespace

// Keys of bytes (the quotations' sort keys), nil among them, ties, bytes above 0x7F, prefixes,
// descending and a second key: the whole sort gives the order of its comparison.
TEST(SortDescriptorSort, OrdersAsItsComparisonWhateverTheKeysHold)
{
    const QVariant none;
    const QVariant null = QVariant::fromValue(nullptr);
    const QVariantList bytes {
        row("a", QByteArray("\x00\x02", 2), 3),
        row("b", QByteArray("\x00\x01", 2), 1),
        row("c", none, 2),
        row("d", QByteArray("\xFF"), 1),
        row("e", QByteArray("\x00\x01", 2), 0),
        row("f", QByteArray(), 5),
        row("g", QByteArray("\x00", 1), 4),
        row("h", null, 1),
        row("i", QByteArray("\x7F"), 2),
        row("j", QByteArray("\x00\x02", 2), 1),
    };
    // Bytes beside other families fall back to the comparison of each pair.
    QVariantList mixed = bytes;
    mixed << row("k", u"text"_s, 1) << row("l", 7, 2) << row("m", QByteArray("\x01"), 3);
    const QVariantList strings {
        row("a", u"b"_s, 1), row("b", u"B"_s, 2), row("c", none, 0),
        row("d", u"a"_s, 1), row("e", u"b"_s, 0),
    };
    struct Case
    {
        const char *name;
        QVariantList objects;
        QList<SortDescriptor> descriptors;
        const char *expected; // the ids in order; empty: only as the comparison gives it
    };
    const QList<Case> cases {
        { "bytes", bytes, { SortDescriptor(u"key"_s) }, "c h f g b e a j i d" },
        { "bytes descending", bytes, { SortDescriptor(u"key"_s, false) }, "d i a j b e g f c h" },
        { "bytes then a number",
          bytes,
          { SortDescriptor(u"key"_s), SortDescriptor(u"second"_s) },
          "h c f g e b j a i d" },
        { "a number then bytes",
          bytes,
          { SortDescriptor(u"second"_s), SortDescriptor(u"key"_s, false) },
          "" },
        { "bytes among other values", mixed, { SortDescriptor(u"key"_s) }, "" },
        { "strings",
          strings,
          { SortDescriptor(u"key"_s, true, SortDescriptor::Comparison::CaseInsensitive),
            SortDescriptor(u"second"_s) },
          "c d e a b" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList objects = c.objects;
        SortDescriptor::sortObjects(objects, c.descriptors, mapAccess());
        EXPECT_EQ(names(objects), names(sortedOneByOne(c.objects, c.descriptors)));
        if (*c.expected) {
            EXPECT_EQ(names(objects).join(u' '), QString::fromLatin1(c.expected));
        }
    }
}

// Seeded random tables: keys that are all bytes or nil, bytes beside one other family, or any
// family; nil, null and empty bytes; key paths through a missing, a to-one and a to-many
// relationship; every comparison, either direction, one to three keys, 0 to 40 objects. The
// whole sort gives the order of its comparison, ties in the order they came.
TEST(SortDescriptorSort, OrdersRandomTablesAsItsComparison)
{
    std::mt19937 random(20270104);
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const QList<QByteArray> byteValues {
        QByteArray(),       QByteArray(""),     QByteArray("\x00", 1), QByteArray("\x00\x00", 2),
        QByteArray("\x01"), QByteArray("\x7F"), QByteArray("\x80"),    QByteArray("\xFF"),
        QByteArray("ab"),   QByteArray("abc"),  QByteArray("aB"),      QByteArray("\xFF\x00", 2),
    };
    const QVariantList others {
        u"b"_s,
        u"B"_s,
        u"a10"_s,
        u"a9"_s,
        u"\u00E9"_s,
        u"e"_s,
        u""_s,
        3,
        -1,
        2.5,
        QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QVariantList { 1, 2 },
    };
    const QStringList paths { u"k0"_s, u"k1"_s, u"k2"_s, u"rel.k0"_s };
    const QList<SortDescriptor::Comparison> comparisons {
        SortDescriptor::Comparison::Plain,
        SortDescriptor::Comparison::CaseInsensitive,
        SortDescriptor::Comparison::Localized,
        SortDescriptor::Comparison::LocalizedStandard,
        SortDescriptor::Comparison::Numeric,
        SortDescriptor::Comparison::NumericCaseDiacriticInsensitive,
    };
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        // Per key: 0 bytes or nil only, 1 bytes and one other family, 2 anything.
        int kinds[3];
        QVariant other[3];
        for (int k = 0; k < 3; ++k) {
            kinds[k] = pick(3);
            other[k] = others[pick(int(others.size()))];
        }
        const auto value = [&](int k) -> QVariant {
            const int roll = pick(10);
            if (roll == 0)
                return QVariant();
            if (roll == 1)
                return QVariant::fromValue(nullptr);
            if (kinds[k] == 1 && roll == 2)
                return other[k];
            if (kinds[k] == 2 && roll < 6)
                return others[pick(int(others.size()))];
            return byteValues[pick(int(byteValues.size()))];
        };
        // The relationship is missing, to-one, or (only where its key may be anything) to-many.
        const int relation = pick(kinds[0] == 2 ? 3 : 2);
        QVariantList objects;
        const int count = pick(41);
        for (int o = 0; o < count; ++o) {
            QVariantMap object { { u"id"_s, QString::number(o) } };
            for (int k = 0; k < 3; ++k)
                if (const QVariant v = value(k); pick(8) != 0)
                    object.insert(u"k"_s + QString::number(k), v);
            if (relation == 1 && pick(4) != 0)
                object.insert(u"rel"_s, QVariantMap { { u"k0"_s, value(0) } });
            if (relation == 2)
                object.insert(u"rel"_s,
                              QVariantList { QVariantMap { { u"k0"_s, value(0) } },
                                             QVariantMap { { u"k0"_s, value(0) } } });
            objects << object;
        }
        QList<SortDescriptor> descriptors;
        for (int d = 0, keys = 1 + pick(3); d < keys; ++d)
            descriptors << SortDescriptor(paths[pick(int(paths.size()))], pick(2) == 0,
                                          comparisons[pick(int(comparisons.size()))]);
        QVariantList sorted = objects;
        SortDescriptor::sortObjects(sorted, descriptors, mapAccess());
        EXPECT_EQ(names(sorted), names(sortedOneByOne(objects, descriptors)));
    }
}
