#pragma once

#include "Areas/VKTArea.h"

class VKTApplicationState;

/*!
    \brief The General pane of the preferences: the notice of changes, undo and redo, the
    wrap-around of the find bar, and opening exported files after saving. Each check box writes
    its application setting at once.

    Title "General", the system's preferences image, minimum size 300 × 300.

    \note Main thread.
*/
class VKTGeneralPreferencesArea : public VKTArea
{
    Q_OBJECT

public:
    // \a state: the settings edited (the shared application state when null; not owned).
    explicit VKTGeneralPreferencesArea(VKTApplicationState *state = nullptr,
                                       QObject *parent = nullptr);
    ~VKTGeneralPreferencesArea() override;

protected:
    void loadView() override;

private:
    VKTApplicationState *m_state;
};
