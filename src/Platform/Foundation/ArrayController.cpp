/*
 * Reduces a list of objects to one value per key path, or to a marker when no single value exists.
 * Reads arrive through the path reader registered for "selection" or through the ArraySelection
 * proxy, and both end in selectionValueForKeyPath(). That method asks the live objects anew on
 * each read, so no combined value is stored that could become stale.
 */
#include "Platform/Foundation/ArrayController.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyPathReaders.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

namespace Platform {

const ObjectClass &ArrayController::staticObjectClass()
{
    // The class description and its path reader are set up in one static initialiser, so the
    // registration runs once, before any caller gets the description.
    static const ObjectClass &info = []() -> const ObjectClass & {
        static const auto built
            = ObjectClass::Builder<ArrayController>(u"ArrayController"_s)
                  .readOnly(u"content"_s, &ArrayController::content)
                  .readOnly(u"selectedObjects"_s, &ArrayController::selectedObjects)
                  .readOnly(u"selection"_s, &ArrayController::selection)
                  .manual(u"content"_s)
                  .manual(u"selectedObjects"_s)
                  .manual(u"selection"_s)
                  .build();
        registerPathKeyReader(
            built, u"selection"_s,
            { [](const Object &object, const QString &rest) {
                 return static_cast<const ArrayController &>(object).selectionValueForKeyPath(rest);
             },
              u"selectedObjects"_s });
        return built;
    }();
    return info;
}

const ObjectClass &ArraySelection::staticObjectClass()
{
    static const auto info = ObjectClass::Builder<ArraySelection>(u"ArraySelection"_s).build();
    return info;
}

// The proxy holds no values of its own and uses a plain pointer back, so it must not be read after
// its controller is gone.
QVariant ArraySelection::valueForKey(const QString &key) const
{
    return m_controller->selectionValueForKeyPath(key);
}

ArrayController::ArrayController()
    : m_selection(std::make_unique<ArraySelection>(this))
{
    // The reader is registered with the class description.
    (void)staticObjectClass();
}

// Defined here because destroying m_selection needs the complete ArraySelection type, which the
// header only declares ahead of this class.
ArrayController::~ArrayController() = default;

void ArrayController::setContent(const QList<Element> &content)
{
    // All three announcements precede the assignment, while the old values can still be read. The
    // matching calls follow in reverse order, so the pairs nest.
    willChangeValueForKey(u"content"_s);
    willChangeValueForKey(u"selectedObjects"_s);
    willChangeValueForKey(u"selection"_s);
    m_content = content;
    didChangeValueForKey(u"selection"_s);
    didChangeValueForKey(u"selectedObjects"_s);
    didChangeValueForKey(u"content"_s);
}

ObjectList ArrayController::content() const
{
    ObjectList objects;
    objects.reserve(m_content.size());
    for (const Element &element : m_content) {
        if (Object *object = element.weak.get())
            objects.append(object);
    }
    return objects;
}

ObjectList ArrayController::selectedObjects() const
{
    return content();
}

// The order of the tests matters: nil is settled first, then objects by identity, then numbers by
// value, so an integer 1 equals a double 1.0. An object never equals a non-object.
static bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNil(a) || isNil(b))
        return isNil(a) && isNil(b);
    Object *objectA = objectFromVariant(a);
    Object *objectB = objectFromVariant(b);
    if (objectA || objectB)
        return objectA == objectB;
    if (Numbers::isNumber(a) && Numbers::isNumber(b))
        return Numbers::equal(a, b);
    return a == b;
}

QVariant ArrayController::selectionValueForKeyPath(const QString &keyPath) const
{
    const ObjectList objects = selectedObjects();
    if (objects.isEmpty())
        return bindingMarkerVariant(BindingMarker::NoSelection);
    QString path = keyPath;
    const bool self = path == u"self"_s;
    // Drops the five characters of "self.", so "self.name" reads "name" on each object.
    if (path.startsWith(u"self."_s))
        path = path.mid(5);
    QVariant common;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QVariant value;
        if (self) {
            value = objectVariant(objects.at(i));
        } else {
            try {
                value = objects.at(i)->valueForKeyPath(path);
            } catch (const InternalInconsistency &) {
                // The first obstacle in content order decides. If two values already differ,
                // MultipleValues is returned before a third object lacking the key is asked.
                return bindingMarkerVariant(BindingMarker::NotApplicable);
            }
        }
        // The index, not an empty common value, marks the first round, because nil is a valid
        // first value: nil followed by "a" gives MultipleValues.
        if (i == 0)
            common = value;
        else if (!sameValue(common, value))
            return bindingMarkerVariant(BindingMarker::MultipleValues);
    }
    return common;
}

} // namespace Platform
