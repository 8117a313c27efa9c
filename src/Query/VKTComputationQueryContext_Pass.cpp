#include "Query/VKTComputationQueryContext.h"

#include "Query/VKTComputationQueryContext_p.h"

#include "Platform/Foundation/NotificationCenter.h"

void VKTComputationQueryContext::validate() { }

void VKTComputationQueryContext::synchronousValidate() { }

void VKTComputationQueryContext::invalidateQueryTermsWithNotification(
    const Platform::Notification &notification)
{
    Q_UNUSED(notification);
}

VKTComputationQueryTerms
VKTComputationQueryContext::sortQueryTerms(const VKTComputationQueryTerms &terms)
{
    return terms;
}

void VKTComputationQueryContext::scheduleTimer() { }

void VKTComputationQueryContext::invalidateTimer() { }
