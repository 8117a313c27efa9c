#pragma once

#include <QString>

class VKTQuotation;
class VKTSplitTagTableArea;

// What the split table tells its window.
class VKTSplitTagTableAreaDelegate
{
public:
    virtual ~VKTSplitTagTableAreaDelegate() = default;
    // The selected quotation changed (null: none).
    virtual void splitTagTableAreaDidSelectQuotation(VKTSplitTagTableArea *area,
                                                     VKTQuotation *quotation)
        = 0;
    // The user asked to remove a new code's column.
    virtual void splitTagTableAreaDidRemoveTagName(VKTSplitTagTableArea *area, const QString &name)
        = 0;
};
