/*
 * Keeps a list of search strings and a hash of settings side by side. The list starts with the
 * empty string at position 0, which retrieve() puts there and store() counts on when it inserts at
 * position 1.
 */
#include "CodingTools/VKTAutoCodingHistory.h"

#include <algorithm>

VKTAutoCodingHistory::VKTAutoCodingHistory()
{
    retrieve({});
}

void VKTAutoCodingHistory::retrieve(const QList<VKTAutoCodingSettings> &history)
{
    m_settingsBySearchterm.clear();
    m_settingsBySearchterm.insert(QString(), VKTAutoCodingSettings());
    m_searchStrings = QStringList { QString() };
    for (qsizetype index = 0; index < history.size(); ++index) {
        const VKTAutoCodingSettings &settings = history[index];
        if (settings.searchString().isEmpty())
            continue;
        const bool listed = m_settingsBySearchterm.contains(settings.searchString());
        m_settingsBySearchterm.insert(settings.searchString(), settings);
        // Skipped empty entries leave the list shorter than index + 1, so the position is held to
        // the list's end: for "a", "", "b" the last has index 2 and goes to position 2.
        if (!listed)
            m_searchStrings.insert(std::min(index + 1, m_searchStrings.size()),
                                   settings.searchString());
    }
    while (m_searchStrings.size() > maximumSearchStrings + 1)
        m_searchStrings.removeLast();
}

void VKTAutoCodingHistory::store(const VKTAutoCodingSettings &settings)
{
    m_settingsBySearchterm.insert(settings.searchString(), settings);
    if (m_searchStrings.contains(settings.searchString()))
        return;
    m_searchStrings.insert(1, settings.searchString());
    // A full list holds the empty entry and 10 strings, so a new one makes 12; the string at
    // position 11, the oldest, then goes from both the hash and the list.
    if (m_searchStrings.size() >= maximumSearchStrings + 2) {
        m_settingsBySearchterm.remove(m_searchStrings.at(maximumSearchStrings + 1));
        m_searchStrings.removeAt(maximumSearchStrings + 1);
    }
}

std::optional<QList<VKTAutoCodingSettings>> VKTAutoCodingHistory::projectHistory() const
{
    if (m_searchStrings.size() < 2)
        return std::nullopt;
    QList<VKTAutoCodingSettings> history;
    for (qsizetype index = 1; index < m_searchStrings.size(); ++index) {
        const auto found = m_settingsBySearchterm.constFind(m_searchStrings[index]);
        if (found != m_settingsBySearchterm.constEnd())
            history.append(*found);
    }
    return history;
}

std::optional<VKTAutoCodingSettings>
VKTAutoCodingHistory::settingsForSearchString(const QString &string) const
{
    const auto found = m_settingsBySearchterm.constFind(string);
    if (found == m_settingsBySearchterm.constEnd())
        return std::nullopt;
    return *found;
}
