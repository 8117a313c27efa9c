// Saved states of the wrong shape made from a good one: every value of the tree (nested
// dictionaries and arrays included) replaced by a value of another kind, an out-of-range number,
// a huge array or a dictionary of unknown keys. A restore must pass over all of them.

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <limits>

namespace HostileStates {

using Leaf = std::function<QVariant(const QVariant &)>;

// \a value with every value below it replaced by \a leaf (containers kept, keys in \a keep left
// as they are); \a containers also replaces each dictionary and array itself.
inline QVariant replaced(const QVariant &value, const Leaf &leaf, bool containers,
                         const QStringList &keep)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!keep.contains(it.key()))
                it.value() = replaced(it.value(), leaf, containers, keep);
        }
        map.insert(QStringLiteral("UnknownKey"), leaf(QVariant()));
        return containers ? leaf(map) : QVariant(map);
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = replaced(element, leaf, containers, keep);
        return containers ? leaf(list) : QVariant(list);
    }
    return leaf(value);
}

// The variants of \a state, each with every value replaced one way.
inline QList<QVariantMap> variantsOf(const QVariantMap &state, const QStringList &keep = {})
{
    QVariantList many;
    many.reserve(100000);
    for (int index = 0; index < 100000; ++index)
        many.append(index % 2 ? QVariant(-index) : QVariant(QStringLiteral("x")));
    const QVariantMap unknown { { QStringLiteral("Unknown"),
                                  QVariantList { 1, QStringLiteral("a") } } };
    const QList<Leaf> leaves {
        [](const QVariant &) { return QVariant(std::numeric_limits<double>::quiet_NaN()); },
        [](const QVariant &) { return QVariant(-std::numeric_limits<double>::infinity()); },
        [](const QVariant &) { return QVariant(qint64(-1)); },
        [](const QVariant &) { return QVariant(std::numeric_limits<qint64>::max()); },
        [](const QVariant &) { return QVariant(std::numeric_limits<quint64>::max()); },
        [](const QVariant &) { return QVariant(QString(10000, QChar(0xD800))); },
        [](const QVariant &) { return QVariant(QByteArray("\xff\x00\x01", 3)); },
        [many](const QVariant &) { return QVariant(many); },
        [unknown](const QVariant &) { return QVariant(unknown); },
        [](const QVariant &) { return QVariant(); },
    };
    QList<QVariantMap> variants;
    for (const Leaf &leaf : leaves) {
        for (bool containers : { false, true }) {
            // The top level stays a dictionary: the restore is always handed one.
            QVariantMap variant = state;
            for (auto it = variant.begin(); it != variant.end(); ++it) {
                if (!keep.contains(it.key()))
                    it.value() = replaced(it.value(), leaf, containers, keep);
            }
            variant.insert(QStringLiteral("UnknownKey"), leaf(QVariant()));
            variants.append(variant);
        }
    }
    return variants;
}

} // namespace HostileStates
