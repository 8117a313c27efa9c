#pragma once

#include <QVariant>

class VKTProjectProxy;

/*!
    \brief The controller of one open project, as the library controller sees it: the
    operations the library's registry, autosave and shutdown use.

    The project controller (VKTProjectController of the ProjectController module) implements
    them; the library controller holds open projects as std::shared_ptr<VKTProjectControlling> in
    the order they were opened.

    \note Main thread.
*/
class VKTProjectControlling
{
public:
    virtual ~VKTProjectControlling();

    // The library's record of the project; the registry compares it by identity.
    virtual VKTProjectProxy *projectProxy() const = 0;
    // Whether the project has changes that were not saved.
    virtual bool isEdited() const = 0;
    // Saves the project when its own autosave is enabled and shows its own failure; the answer
    // is not used by the library.
    virtual bool autosave() = 0;
    // The project's own restorable state, a property-list value (its windows); none by default.
    virtual QVariant stateDataForRestoration() const { return {}; }
    // Closes the project (\a forced: without asking, unsaved changes discarded); false when it
    // refused and stays open. Refuses by default.
    virtual bool close(bool forced)
    {
        Q_UNUSED(forced);
        return false;
    }
    // Restores what stateDataForRestoration() gave; nothing by default.
    virtual void restoreStateWithData(const QVariant &data) { Q_UNUSED(data); }
};
