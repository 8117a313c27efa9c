#include "Externals/WZFoundation/Sheet/WZSheetSupport_p.h"

namespace WZSheetSupport {

void ParkedHandlers::dropGoneOwners()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->isAlive())
            ++it;
        else
            it = m_entries.erase(it);
    }
}

void ParkedHandlers::set(const void *owner, std::function<bool()> isAlive, Handler handler)
{
    dropGoneOwners();
    if (handler)
        m_entries.insert(owner, { std::move(isAlive), std::move(handler) });
    else
        m_entries.remove(owner);
}

ParkedHandlers::Handler ParkedHandlers::get(const void *owner)
{
    dropGoneOwners();
    const auto it = m_entries.constFind(owner);
    return it == m_entries.cend() ? Handler() : it->handler;
}

} // namespace WZSheetSupport
