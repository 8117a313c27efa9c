#pragma once

#include "Actions/VKTAction.h"

#include <QByteArray>
#include <QUuid>

#include <optional>

/*!
    The colours and word lists a project of an older release lacks. Project migration steps;
    nothing is saved.

    \note The thread of the action context's project context.
*/

// Makes the preset colours (0 to 12) the project lacks; Success when it made one.
class VKTEnsureDefaultColorsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The black preset colour carrying another preset's values gets preset 0, the name "Black" and
// the black components back.
class VKTFixBlackColorFromT7ImportMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Adds the four word lists of the bundle ("English", "French", "German", "Spanish"), whatever
// lists exist; Unchanged at the first one missing from the bundle.
class VKTDefaultWordListMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The stop list older releases kept beside the project copy ("Stoplist.plist", read, never
// changed) becomes the project's word list "Default" of type 1; entries that are empty, more than
// one word or already in the list are left out. Unchanged without a file or entries.
class VKTStopListMigrationAction : public VKTProjectAction
{
public:
    // \a projectProxyUUID required.
    VKTStopListMigrationAction(const QUuid &projectProxyUUID, bool workingCopy);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    QUuid projectProxyUUID() const { return m_projectProxyUUID; }
    bool workingCopy() const { return m_workingCopy; }

    // The largest stop-list file read; a larger one counts as unreadable.
    static constexpr qint64 MaximumStopListFileSize = 16 * 1024 * 1024;
    // The bytes of the stop-list file at \a path: a regular file of at most
    // MaximumStopListFileSize bytes, opened without following a link in its place; nothing for
    // anything else. The file is only read.
    static std::optional<QByteArray> readStopListFile(const QString &path);

private:
    QUuid m_projectProxyUUID;
    bool m_workingCopy = false;
};
