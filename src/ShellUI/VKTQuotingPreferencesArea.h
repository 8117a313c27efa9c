#pragma once

#include "Areas/VKTArea.h"

class VKTApplicationState;

/*!
    \brief The Quoting pane of the preferences: the direct-quoting setting, written at once.

    Title "Quoting", the system's user-accounts image, minimum size 300 × 400.

    \note Main thread.
*/
class VKTQuotingPreferencesArea : public VKTArea
{
    Q_OBJECT

public:
    explicit VKTQuotingPreferencesArea(VKTApplicationState *state = nullptr,
                                       QObject *parent = nullptr);
    ~VKTQuotingPreferencesArea() override;

protected:
    void loadView() override;

private:
    VKTApplicationState *m_state;
};
