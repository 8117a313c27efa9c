/*
 * Converts a window's saved choices between a map and typed fields, taking each value only if its
 * stored type is exactly the expected one, so a missing key and a wrong type both leave the field
 * at its default.
 */
#include "Agreement/VKTAgreementWindowState.h"

using namespace Qt::StringLiterals;

VKTAgreementWindowState VKTAgreementWindowState::fromStateData(const QVariantMap &data)
{
    VKTAgreementWindowState state;
    const QVariant frame = data.value(u"Frame"_s);
    if (frame.typeId() == QMetaType::QString)
        state.frame = frame.toString();
    const QVariant session = data.value(u"Session"_s);
    if (session.typeId() == QMetaType::QVariantMap)
        state.session = VKTAgreementSessionState::fromStateData(session.toMap());
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap)
        state.areaHost = host.toMap();
    return state;
}

QVariantMap VKTAgreementWindowState::stateData() const
{
    QVariantMap data { { u"Session"_s, session.stateData() } };
    if (frame)
        data.insert(u"Frame"_s, *frame);
    // An areaHost that is set but empty is still written, so it reads back as set.
    if (areaHost)
        data.insert(u"AreaHost"_s, *areaHost);
    return data;
}
