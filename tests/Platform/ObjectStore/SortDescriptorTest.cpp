#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <algorithm>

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
    return QVariantMap { { u"id"_s, QString::fromLatin1(id) }, { u"key"_s, key },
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
        row("a", QByteArray("\x00\x02", 2), 3), row("b", QByteArray("\x00\x01", 2), 1),
        row("c", none, 2),                      row("d", QByteArray("\xFF"), 1),
        row("e", QByteArray("\x00\x01", 2), 0), row("f", QByteArray(), 5),
        row("g", QByteArray("\x00", 1), 4),     row("h", null, 1),
        row("i", QByteArray("\x7F"), 2),        row("j", QByteArray("\x00\x02", 2), 1),
    };
    // Bytes beside other families fall back to the comparison of each pair.
    QVariantList mixed = bytes;
    mixed << row("k", u"text"_s, 1) << row("l", 7, 2) << row("m", QByteArray("\x01"), 3);
    const QVariantList strings {
        row("a", u"b"_s, 1), row("b", u"B"_s, 2), row("c", none, 0), row("d", u"a"_s, 1),
        row("e", u"b"_s, 0),
    };
    struct Case
    {
        const char *name;
        QVariantList objects;
        QList<SortDescriptor> descriptors;
        const char *expected; // the ids in order; empty: only as the comparison gives it
    };
    const QList<Case> cases {
        { "bytes",
          bytes,
          { SortDescriptor(u"key"_s) },
          "c h f g b e a j i d" },
        { "bytes descending",
          bytes,
          { SortDescriptor(u"key"_s, false) },
          "d i a j b e g f c h" },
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
        if (*c.expected)
            EXPECT_EQ(names(objects).join(u' '), QString::fromLatin1(c.expected));
    }
}
