#pragma once

#include <QString>

/*!
    \brief The top and bottom of one client rectangle of a page. No invariant: top may exceed
    bottom. Sorted by top, then bottom, both ascending (compare()).
*/
class VKTVerticalExtent
{
public:
    VKTVerticalExtent() = default;
    VKTVerticalExtent(double top, double bottom)
        : m_top(top)
        , m_bottom(bottom)
    { }
    static VKTVerticalExtent extentWithTop(double top, double bottom) { return { top, bottom }; }

    double top() const { return m_top; }
    void setTop(double top) { m_top = top; }
    double bottom() const { return m_bottom; }
    void setBottom(double bottom) { m_bottom = bottom; }

    // -1 ascending (this sorts first), 1 descending, 0 the same.
    int compare(const VKTVerticalExtent &other) const;
    friend bool operator<(const VKTVerticalExtent &a, const VKTVerticalExtent &b)
    {
        return a.compare(b) < 0;
    }
    bool isEqualToExtent(const VKTVerticalExtent &other) const;
    // "<VKTVerticalExtent>  {top, bottom}" with six decimals.
    QString description() const;

private:
    double m_top = 0;
    double m_bottom = 0;
};
