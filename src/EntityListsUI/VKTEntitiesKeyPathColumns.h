#pragma once

// The building blocks of the entity list's columns that read one key path: the small control
// and monospaced-digit fonts, the text data cell, text, date and number column controllers, and
// the quiet way a column performs an action on its list.

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Dates.h"
#include "ProjectController/VKTProjectController.h"

#include <QFontDatabase>

#include <memory>
#include <optional>

namespace VKTEntitiesKeyPathColumns {

using namespace Qt::StringLiterals;
using Comparison = Platform::SortDescriptor::Comparison;

// The small control font of the text cells: the small control size of the application font, as
// the platform's small cells take it, so that a line fits the list's rows at the user's font.
inline QFont smallControlFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    return font;
}

// Digits of one width: the platform has no font feature for tabular figures, DejaVu Sans has them.
inline QFont monospacedDigitFont()
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    font.setWeight(QFont::Normal);
    return font;
}

inline std::unique_ptr<Platform::TextFieldCell>
textCell(Platform::TextAlignment alignment = Platform::TextAlignment::Natural,
         Platform::LineBreakMode lineBreak = Platform::LineBreakMode::ByTruncatingTail,
         const QFont &font = smallControlFont())
{
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setStringValue(QString());
    cell->setEditable(false);
    cell->setUsesSingleLineMode(true);
    cell->setWraps(false);
    cell->setLineBreakMode(lineBreak);
    cell->setAlignment(alignment);
    cell->setFont(font);
    return cell;
}

struct TextColumnSpec
{
    const char *title;
    const char *toolTip;
    double minWidth;
    double width; // 0: the column's default
    double headerFloor; // < 0: widths as given; else min = max(header + 8, floor)
};

// One text column read from one key path.
class KeyPathColumnController : public VKTEntitiesColumnController
{
public:
    KeyPathColumnController(VKTEntitiesArea *area, const QString &identifier, QString keyPath,
                            std::optional<Comparison> comparison, TextColumnSpec spec)
        : VKTEntitiesColumnController(area, identifier)
        , m_keyPath(std::move(keyPath))
        , m_comparison(comparison)
        , m_spec(spec)
    { }

    std::unique_ptr<Platform::TableColumn> loadColumn() override
    {
        auto column = std::make_unique<Platform::TableColumn>(identifier());
        const QString title = QString::fromUtf8(m_spec.title);
        column->setTitle(title);
        column->setHeaderToolTip(QString::fromUtf8(m_spec.toolTip));
        auto cell = makeDataCell();
        const QFont font = cell->font();
        column->setDataCell(std::move(cell));
        column->setEditable(false);
        if (m_spec.headerFloor >= 0)
            column->setMinWidth(
                VKTEntitiesCommonColumns::headerFittedWidth(title, font, m_spec.headerFloor));
        else
            column->setMinWidth(m_spec.minWidth);
        if (m_spec.width > 0)
            column->setWidth(m_spec.width);
        column->setSortDescriptorPrototype(sortDescriptorAscending(true));
        if (!m_headerImage.isEmpty())
            VKTEntitiesCommonColumns::showHeaderImage(*column, m_headerImage,
                                                      m_headerImageAlignment);
        return column;
    }

    // The header shows this picture instead of the title (the tool tip keeps it).
    void setHeaderImage(const QString &imageName, Platform::TextAlignment alignment)
    {
        m_headerImage = imageName;
        m_headerImageAlignment = alignment;
    }

    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override
    {
        if (!m_comparison)
            return std::nullopt;
        return Platform::SortDescriptor(sortKey(), ascending, *m_comparison);
    }

    QVariant objectValueForEntity(VKTEntity *entity, qint64) override
    {
        if (!entity)
            return {};
        return displayValue(entity->valueForKeyPath(m_keyPath));
    }

protected:
    virtual std::unique_ptr<Platform::TextFieldCell> makeDataCell() { return textCell(); }
    virtual QString sortKey() const { return m_keyPath; }
    virtual QVariant displayValue(const QVariant &value) const
    {
        return value.isValid() ? QVariant(value.toString()) : QVariant(QString());
    }

    QString m_keyPath;
    std::optional<Comparison> m_comparison;
    TextColumnSpec m_spec;
    QString m_headerImage;
    Platform::TextAlignment m_headerImageAlignment = Platform::TextAlignment::Center;
};

class DateColumnController : public KeyPathColumnController
{
public:
    using KeyPathColumnController::KeyPathColumnController;

protected:
    std::unique_ptr<Platform::TextFieldCell> makeDataCell() override
    {
        return textCell(identifier() == VKTTableColumnCreationDate
                            ? Platform::TextAlignment::Center
                            : Platform::TextAlignment::Natural,
                        Platform::LineBreakMode::ByTruncatingTail, monospacedDigitFont());
    }
    QVariant displayValue(const QVariant &value) const override
    {
        return Platform::Dates::mediumDateString(value.toDateTime());
    }
};

// Numbers right-aligned, truncated at the head, in the monospaced-digit font.
class NumberColumnController : public KeyPathColumnController
{
public:
    NumberColumnController(VKTEntitiesArea *area, const QString &identifier, QString keyPath,
                           QString sortKey, Platform::TextAlignment alignment, TextColumnSpec spec)
        : KeyPathColumnController(area, identifier, std::move(keyPath), Comparison::Plain, spec)
        , m_sortKey(std::move(sortKey))
        , m_alignment(alignment)
    { }

protected:
    std::unique_ptr<Platform::TextFieldCell> makeDataCell() override
    {
        return textCell(m_alignment, Platform::LineBreakMode::ByTruncatingHead,
                        monospacedDigitFont());
    }
    QString sortKey() const override { return m_sortKey; }

private:
    QString m_sortKey;
    Platform::TextAlignment m_alignment;
};

inline VKTEntityType entityTypeOf(VKTEntitiesArea *area)
{
    return area ? area->resultType().entityType : 0;
}

// Runs \a action on \a area: through its responder chain when that leads to a project
// controller (a list in a project window), else on the area's own project controller.
inline VKTActionResultPtr performOnArea(VKTEntitiesArea *area, const VKTActionPtr &action,
                                        const Platform::Object *sender)
{
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    options.presentError = false;
    options.sender = sender;
    if (VKTActions::projectControllerForAction(area))
        return VKTActions::performAction(area, action, options);
    VKTProjectController *controller = area->projectController();
    return VKTActions::performAction(controller->shared_from_this(), action, options);
}

} // namespace VKTEntitiesKeyPathColumns
