/*
 * Registers itself for each key on each object when built, collects the objects whose value
 * differs in a set, and unregisters when destroyed. Because of the set, an object counts once
 * however many of its keys change or how often.
 */
#pragma once

// Counts the objects of a list whose observed keys really change (the new value differs from the
// old) while the counter lives, for tests and benchmarks that check what an update touched.

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

class KeyValueChangeCounter : public Platform::KeyValueObserver
{
public:
    template<typename T>
    KeyValueChangeCounter(const QList<std::shared_ptr<T>> &objects, QStringList keys)
        : m_keys(std::move(keys))
    {
        for (const std::shared_ptr<T> &object : objects)
            m_objects.append(object);
        // Both values are requested because the comparison in observeValueForKeyPath() reads both.
        for (const auto &object : std::as_const(m_objects)) {
            for (const QString &key : std::as_const(m_keys))
                object->addObserver(this, key,
                                    Platform::KeyValueObservingOptionNew
                                        | Platform::KeyValueObservingOptionOld,
                                    this);
        }
    }
    ~KeyValueChangeCounter() override
    {
        for (const auto &object : std::as_const(m_objects)) {
            for (const QString &key : std::as_const(m_keys))
                object->removeObserver(this, key, this);
        }
    }
    // A copy would have an address that was never registered, yet its destructor would try to
    // unregister it.
    KeyValueChangeCounter(const KeyValueChangeCounter &) = delete;
    KeyValueChangeCounter &operator=(const KeyValueChangeCounter &) = delete;

    qsizetype changedObjects() const { return m_changed.size(); }

    void observeValueForKeyPath(const QString &, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        // A change from 1 to 2 and back to 1 still leaves the object counted.
        if (change.newValue() != change.oldValue())
            m_changed.insert(object);
    }

private:
    // Shared ownership keeps the objects alive until the destructor has removed the observer from
    // them.
    QList<std::shared_ptr<Platform::Object>> m_objects;
    QStringList m_keys;
    QSet<const Platform::Object *> m_changed;
};
