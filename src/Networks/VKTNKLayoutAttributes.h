#pragma once

#include "Platform/Archiving/Coding.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <memory>

/*!
    \brief Where and how a node or an edge of a network is drawn: identity, frame (with its size
    and centre kept in step), opacity, stacking rank and selection. Canvas coordinates, y down.

    A new instance has a zero frame, alpha 0, zIndex 0, is not selected and has no UUID; the
    owning view model gives it its own UUID. Archived under "UUID", "frameOriginX",
    "frameOriginY", "frameSizeWidth", "frameSizeHeight", "alpha" and "zIndex" (the numbers as
    32-bit floats, so a frame reads back at float precision).

    \note Thread: main.
*/
class VKTNKLayoutAttributes : public Platform::Coding
{
public:
    VKTNKLayoutAttributes() = default;
    ~VKTNKLayoutAttributes() override;

    const QUuid &UUID() const { return m_UUID; }
    void setUUID(const QUuid &uuid) { m_UUID = uuid; }

    const QRectF &frame() const { return m_frame; }
    // Stores a frame that differs (exactly, component-wise) and updates size and centre.
    virtual void setFrame(const QRectF &frame);
    // The frame rounded component-wise, halves away from zero (VKTRectIntegral).
    QRectF integralFrame() const;
    const QSizeF &size() const { return m_size; }
    // Grows or shrinks the frame about its centre.
    virtual void setSize(const QSizeF &size);
    const QPointF &center() const { return m_center; }
    // Moves the frame so that its midpoint is \a center; the size stays.
    virtual void setCenter(const QPointF &center);

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    // 1 marks the frontmost node, 0 no rank.
    quint64 zIndex() const { return m_zIndex; }
    void setZIndex(quint64 zIndex) { m_zIndex = zIndex; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // Whether the frame holds the point (minimum edges inclusive, maximum edges exclusive: a
    // frame without width or height holds nothing).
    virtual bool containsPoint(const QPointF &point) const;

    // A copy of UUID, frame, alpha and zIndex, not selected; subclasses add their own values.
    [[nodiscard]] virtual std::shared_ptr<VKTNKLayoutAttributes> copy() const;
    virtual QString description() const;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    // Reads the base's keys into \a attributes; false (and the decoding failed) when a value is
    // missing, of the wrong type or out of range.
    static bool decodeBase(VKTNKLayoutAttributes &attributes, Platform::KeyedUnarchiver &coder);

protected:
    void copyBaseInto(VKTNKLayoutAttributes &copy) const;

private:
    QUuid m_UUID;
    QRectF m_frame;
    QSizeF m_size;
    QPointF m_center;
    double m_alpha = 0;
    quint64 m_zIndex = 0;
    bool m_selected = false;
};
