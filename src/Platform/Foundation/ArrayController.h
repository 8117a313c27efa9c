#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/WeakRef.h"

#include <QList>

#include <memory>

namespace Platform {

class ArraySelection;

/*!
    \brief A controller over a list of objects that bindings read through: all of its content is
    selected, and "selection.<path>" answers the value the selected objects share.

    Keys: "content" and "selectedObjects" (the live objects, in content order; an ObjectList),
    "selection" (a proxy object) and, through it, any "selection.<path>":
    - no selected object: the NoSelection marker;
    - the value of <path> read on each selected object, when all are equal (nil equals nil,
      objects by identity, numbers by value): that value;
    - values that differ: MultipleValues; an object that has no such key (key-value coding
      raises for it): NotApplicable.
    The whole rest of the path is compared, not each step: "selection.layer.document.name"
    answers the common name even when the layers differ. "selection.self" is the one selected
    object, or MultipleValues. Observers of "selection.<path>" hear every change of
    "selectedObjects.<path>" (any selected object's value) and of the content.

    Content elements are stored objects, held weakly (a gone one leaves the selection), or
    unstored objects the controller keeps alive through their shared pointer.

    \note One thread: that of the bindings (the main thread for interfaces).
*/
class ArrayController : public Object
{
    TAVREL_OBJECT(ArrayController, Object)

public:
    struct Element
    {
        Element() = default;
        Element(Object *object) // NOLINT: implicit, like a pointer
            : weak(object)
        { }
        Element(std::shared_ptr<Object> object) // NOLINT: implicit, like a pointer
            : weak(object.get())
            , kept(std::move(object))
        { }
        WeakRef<Object> weak;
        std::shared_ptr<Object> kept;
    };

    ArrayController();
    ~ArrayController() override;

    // Replaces the content (all of it selected); observers of the selection hear one change.
    void setContent(const QList<Element> &content);
    ObjectList content() const;
    ObjectList selectedObjects() const;
    // The proxy "selection" answers.
    ArraySelection *selection() const { return m_selection.get(); }

    // The shared value of \a keyPath over the selected objects, or a marker (see above).
    QVariant selectionValueForKeyPath(const QString &keyPath) const;

private:
    QList<Element> m_content;
    std::unique_ptr<ArraySelection> m_selection;
};

// What "selection" of an ArrayController answers: reading a key on it reads the common value.
class ArraySelection : public Object
{
    TAVREL_OBJECT(ArraySelection, Object)

public:
    explicit ArraySelection(const ArrayController *controller)
        : m_controller(controller)
    { }
    QVariant valueForKey(const QString &key) const override;

private:
    const ArrayController *m_controller;
};

} // namespace Platform
