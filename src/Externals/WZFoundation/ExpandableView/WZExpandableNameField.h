#pragma once

#include "Platform/AppKit/View.h"

#include <QColor>

/*!
    \brief The title of an expandable header: a label that is not editable, draws no background
    and no bezel, uses the small system font, and truncates its text at the tail.

    \note Main thread only.
*/
class WZExpandableNameField : public Platform::View
{
public:
    explicit WZExpandableNameField(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZExpandableNameField() override;

    QString stringValue() const { return m_string; }
    void setStringValue(const QString &string);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // The text as drawn in the current width.
    QString displayedText() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QString m_string;
    QColor m_textColor;
};
