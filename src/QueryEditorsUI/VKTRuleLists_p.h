#pragma once

// The family of six list operations that the child rules and criteria of a rule, the child
// criteria of a criterion and the top-level rules of an editor share: each computes a new list
// for its owner's setter. The texts name the list in the owner's words ("childRule", ...).

#include "Platform/Foundation/Assertions.h"

#include <QList>

#include <memory>
#include <optional>

namespace VKTRuleLists {

struct Texts
{
    const char *element; // "childRule": the precondition of add and insert
    const char *elements; // "childRules": the precondition of add from array
    const char *index; // "childRuleIndex <= [previousChildRules count]"
    const char *previous; // "previousChildRule"
    const char *replacement; // "newChildRule"
    const char *notContained; // "Compound childRule does not contain childRule"
};

[[noreturn]] inline void failParameter(const char *condition)
{
    ::Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                           ::Platform::invalidParameterMessage(condition));
}

template<class T> using List = QList<std::shared_ptr<T>>;

template<class T> List<T> adding(const List<T> &list, const std::shared_ptr<T> &x, const Texts &t)
{
    if (!x)
        failParameter(t.element);
    List<T> result = list;
    result.append(x);
    return result;
}

// Null when nothing changes.
template<class T> std::optional<List<T>> removing(const List<T> &list, const std::shared_ptr<T> &x)
{
    if (!x || list.isEmpty())
        return std::nullopt;
    List<T> result = list;
    result.removeAll(x);
    return result;
}

template<class T>
List<T> addingArray(const List<T> &list, const std::optional<List<T>> &array, const Texts &t)
{
    if (!array)
        failParameter(t.elements);
    List<T> result = list;
    result.append(*array);
    return result;
}

template<class T>
std::optional<List<T>> removingArray(const List<T> &list, const std::optional<List<T>> &array)
{
    if (!array || array->isEmpty() || list.isEmpty())
        return std::nullopt;
    List<T> result;
    for (const auto &element : list) {
        if (!array->contains(element))
            result.append(element);
    }
    return result;
}

template<class T>
List<T> inserting(const List<T> &list, const std::shared_ptr<T> &x, qsizetype index, const Texts &t)
{
    if (!x)
        failParameter(t.element);
    if (index < 0 || index > list.size())
        failParameter(t.index);
    List<T> result = list;
    result.insert(index, x);
    return result;
}

template<class T>
std::optional<List<T>> replacing(const List<T> &list, const std::shared_ptr<T> &a,
                                 const std::shared_ptr<T> &b, const Texts &t)
{
    if (!a)
        failParameter(t.previous);
    if (!b)
        failParameter(t.replacement);
    if (list.isEmpty())
        return std::nullopt;
    const qsizetype at = list.indexOf(a);
    if (at < 0)
        ::Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                               QString::fromLatin1(t.notContained));
    List<T> result = list;
    result[at] = b;
    return result;
}

} // namespace VKTRuleLists
