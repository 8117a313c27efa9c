#pragma once

#include <QList>
#include <QString>

namespace Platform {
class FunctionKeyValueAccess;
class ManagedObject;
class SortDescriptor;
} // namespace Platform

/*!
    The cell forms the exports of project data share: the text of names and comments, the
    colour of an entity and the order of a list of objects.

    \note Thread: the objects' context's queue.
*/
namespace VKTWorkbookCells {

// Project text for a cell: cut to 32,767 characters ("…" ends a cut text), control characters
// (line breaks and tabs too) removed; the writer escapes it.
QString preparedText(const QString &text);

// The foreground colour of \a object in the workbook colour form ("#rrggbb", each component
// kept within 0–255); empty for an object without a colour or of an entity that has none.
QString foregroundColor(const Platform::ManagedObject *object);

// Reads the values of objects (managed ones too) for sorting and grouping.
const Platform::FunctionKeyValueAccess &objectAccess();

// \a objects in the order of \a descriptors (as they are without descriptors), their values
// read through objectAccess().
QList<Platform::ManagedObject *> sorted(const QList<Platform::ManagedObject *> &objects,
                                        const QList<Platform::SortDescriptor> &descriptors);

} // namespace VKTWorkbookCells
