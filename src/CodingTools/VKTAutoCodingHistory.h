#pragma once

#include "CodingTools/VKTAutoCodingSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/*!
    \brief The recent searches of the auto-coding window: the list its search box offers (the
    empty entry first, then at most 10 search strings, newest first) and the settings stored
    under each string.

    The project controller keeps the history of an open project as a list of settings, newest
    first (in memory only); the window reads it when it loads and gives it back when it closes.
*/
class VKTAutoCodingHistory
{
public:
    static constexpr qsizetype maximumSearchStrings = 10;

    // Just the empty entry, with the default settings under it.
    VKTAutoCodingHistory();

    // Starts again from \a history (the project controller's, newest first): each settings
    // object with a search string is stored under it and listed at its position plus one.
    void retrieve(const QList<VKTAutoCodingSettings> &history);
    // Stores \a settings under its search string, replacing older settings of that string; a
    // string not listed yet goes to position 1, and the oldest drops out past 10.
    void store(const VKTAutoCodingSettings &settings);
    // The settings of the listed strings from position 1 on, in list order; none when only the
    // empty entry is listed (the project's history then stays as it is).
    std::optional<QList<VKTAutoCodingSettings>> projectHistory() const;

    // The search box's list, the empty entry at position 0.
    const QStringList &searchStrings() const { return m_searchStrings; }
    std::optional<VKTAutoCodingSettings> settingsForSearchString(const QString &string) const;

private:
    QStringList m_searchStrings;
    QHash<QString, VKTAutoCodingSettings> m_settingsBySearchterm;
};
