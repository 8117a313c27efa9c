#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QString>

class VKTContentHandle;
namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

/*!
    The repairs of what stands behind quotations and documents. Project migration steps on a
    task of one unit per object ("Migrating project…"), the undo named "Migrate Project";
    nothing is saved.

    \note The thread of the action context's project context and its library context.
*/

// Image rectangles and the rectangles of old-format PDF positions with a negative width or
// height are normalised (the covered area stays).
class VKTFlippedLocatorMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The chain of media versions of a text document collapses into its oldest medium, which gets
// a content handle of the current main content with the sub-contents of every older version, and
// the current medium's metadata; the newer media go. A document whose chain branches, loops or
// crosses into another document is left as it is (Warning line).
class VKTFixMissingSubContentsAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // A handle of \a library with exactly these values: an existing one with the same source
    // file values, main content and sub-contents, else a new one.
    static VKTContentHandle *createContentHandle(
        Platform::ManagedObject *mainContent, const QList<Platform::ManagedObject *> &subContents,
        const QString &originalPath, quint64 originalSize, const QByteArray &originalHash,
        bool converted, bool conversionIsTransparent, const QString &converterIdentifier,
        Platform::ManagedObjectContext &library, Platform::Error *error = nullptr);
};
