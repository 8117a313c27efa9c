#include "ModelKit/Model/VKTProject.h"

using namespace Qt::StringLiterals;

namespace {

const QString intercoderAgreementModeKey = u"inIntercoderAgreementMode"_s;

} // namespace

const Platform::ObjectClass &VKTProject::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProject>(u"VKTProject"_s)
              .affecting(u"projectProxy"_s, { VKTProjectAttributes::projectProxyUUIDData() })
              .affecting(u"projectProxyUUID"_s, { VKTProjectAttributes::projectProxyUUIDData() })
              .affecting(intercoderAgreementModeKey,
                         { VKTProjectAttributes::allowsDuplicateTagQuotationLinks() })
              .build();
    return info;
}

VKTProjectProxy *VKTProject::projectProxy()
{
    return m_projectProxy.object(*this, projectProxyUUIDData());
}

void VKTProject::setProjectProxy(VKTProjectProxy *record)
{
    m_projectProxy.set(*this, projectProxyUUIDData(), record,
                       [this](const QByteArray &data) { setProjectProxyUUIDData(data); });
}

VKTProjectProxy *
VKTProject::projectProxyInLibraryContext(Platform::ManagedObjectContext *library) const
{
    return VKTLibraryReference<VKTProjectProxy>::objectInLibraryContext(library,
                                                                        projectProxyUUIDData());
}

bool VKTProject::isInIntercoderAgreementMode() const
{
    willAccessValueForKey(intercoderAgreementModeKey);
    const bool value = allowsDuplicateTagQuotationLinksValue();
    didAccessValueForKey(intercoderAgreementModeKey);
    return value;
}

void VKTProject::setInIntercoderAgreementMode(bool value)
{
    willChangeValueForKey(intercoderAgreementModeKey);
    setAllowsDuplicateTagQuotationLinksValue(value);
    didChangeValueForKey(intercoderAgreementModeKey);
}
