#pragma once

#include <QString>

class QWidget;

namespace Platform {
class TableView;
}

// Where the info and preview popovers of a list anchor.
namespace VKTAdditions {
// The clicked row when there is one; else the selected row when exactly one is selected; else −1.
qint64 vkt_rowForPopPover(const Platform::TableView &table);
bool vkt_hasItemForPopOver(const Platform::TableView &table);
// The existing cell view (never a new one) of the popover's row (row 0 without one) in the
// column named \a columnIdentifier (column 0 when empty or when no column has that name).
QWidget *vkt_targetViewForPopOverWithPreferredColumnName(Platform::TableView &table,
                                                         const QString &columnIdentifier);
QWidget *vkt_targetViewForPopOver(Platform::TableView &table);
} // namespace VKTAdditions
