#pragma once

#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "Platform/Text/AttributedString.h"

#include <QVariant>

#include <memory>
#include <optional>

namespace VKTBackgroundStyleAwareCellSupport {
struct State;
} // namespace VKTBackgroundStyleAwareCellSupport

/*!
    \brief A text cell showing an attributed string whose own text colours give way to the cell's
    text colour while its row is selected (background style 1, dark) and come back when it is
    deselected, centred vertically in its frame. Plain values are left as they are.
*/
class VKTBackgroundStyleAwareAndCenteredTextFieldCell : public WZVerticalCenteredTextFieldCell
{
public:
    VKTBackgroundStyleAwareAndCenteredTextFieldCell();
    ~VKTBackgroundStyleAwareAndCenteredTextFieldCell() override;

    // An attributed string is stored as the original value; anything else clears it.
    void setObjectValue(const QVariant &value) override;
    // The value shown: the attributed string as derived from the original, or the plain value.
    QVariant objectValue() const override;
    int backgroundStyle() const override;
    void setBackgroundStyle(int style) override;
    void updateAttributedStringValue();
    std::optional<Platform::AttributedString> originalAttributedStringValue() const;
    void setOriginalAttributedStringValue(const std::optional<Platform::AttributedString> &value);

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

private:
    std::unique_ptr<VKTBackgroundStyleAwareCellSupport::State> m_state;
};
