#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QString>

/*!
    The text of an entity list's results row: how many entities the list shows of how many the
    project holds.
*/
namespace VKTEntitiesResultsRow {

// The unformatted text for \a resultType: "Result: %lu of %lu Code(s)" in full modes, "%lu
// Code(s)" in one-column modes. Types that no list shows (entity type 0 or 14, link or relation
// type 0 and other link or relation types without a text) are a soft assertion and answer a
// generic text of the same form.
QString formatForResultType(const VKTResultType &resultType, bool oneColumnMode);
// The format filled with \a numberOfFilteredEntities and, in full modes, \a numberOfEntities.
QString titleOfResultsRow(const VKTResultType &resultType, bool oneColumnMode,
                          quint64 numberOfFilteredEntities, quint64 numberOfEntities);

} // namespace VKTEntitiesResultsRow
