#pragma once

#include "ModelKit/Model/Generated/_VKTQuery.h"

/*!
    \brief A saved query: a named entity of the project that owns the root term of its query
    tree (term) and deletes it with it.

    \note Thread: the context's queue.
*/
class VKTQuery : public _VKTQuery
{
    TAVREL_OBJECT(VKTQuery, _VKTQuery)
public:
    using _VKTQuery::_VKTQuery;
};
