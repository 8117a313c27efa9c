#pragma once

#include "Agreement/VKTAgreementSession.h"

#include <QString>
#include <QVariantMap>

#include <optional>

/*!
    \brief The choices a saved agreement window state names, read from the property list alone:
    the frame's text under "Frame", the session's choices under "Session" and the area host's
    state under "AreaHost".

    A "Frame" that is no string gives no frame (the window keeps its own); a "Session" that is no
    dictionary gives an empty session; an "AreaHost" that is no dictionary gives none (the default
    layout). The frame's text is parsed, and a frame without a positive width and height ignored,
    by the window.
*/
struct VKTAgreementWindowState
{
    std::optional<QString> frame;
    VKTAgreementSessionState session;
    std::optional<QVariantMap> areaHost;

    static VKTAgreementWindowState fromStateData(const QVariantMap &data);
    // "Session" always, "Frame" and "AreaHost" when there are some.
    QVariantMap stateData() const;
    friend bool operator==(const VKTAgreementWindowState &, const VKTAgreementWindowState &)
        = default;
};
