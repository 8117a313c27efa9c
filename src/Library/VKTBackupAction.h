#pragma once

#include "Actions/VKTAction.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

/*!
    \brief Copies the library's data folder ("Data" in the application files folder) to a backup
    folder: "Contents", both copies of the library store, "Projects" and "Version.txt", each only
    when it exists, each under its own name. Nothing else of the data folder is copied.

    The backup is built in a hidden folder beside the destination and takes the destination's
    name only once it is complete: a failed or cancelled run removes what it made and leaves an
    older backup as it was. An older backup is replaced unless it and the data are of the same
    data version (both at least 1); its locked files are unlocked first. Content files are hard
    links where the destination's volume has them, else copies. Store files are copied through
    SQLite's online backup (a consistent copy of what was last committed, without taking or
    dropping any lock of the live store; their "-journal", "-wal" and "-shm" are then not copied);
    a store that SQLite cannot read (a damaged one, which nobody has open) is copied byte for
    byte with its side files.

    A completed backup, a backup not needed and a missing data folder answer Unchanged; a file
    error answers Failure with that error; a cancelled monitor is honoured between the items.

    \note Needs neither a library nor a project context. Any thread (the pipeline's worker).
*/
class VKTBackupAction : public VKTAction
{
public:
    explicit VKTBackupAction(const QUrl &destinationURL = {});
    ~VKTBackupAction() override;

    QUrl destinationURL() const { return m_destinationURL; }
    void setDestinationURL(const QUrl &url) { m_destinationURL = url; }

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    // Hard assertion "Expected backup URL" without a destination.
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The data version of the "Version.txt" at \a url: -1 when nothing is there, 0 when it is
    // no regular file, larger than MaximumVersionFileSize or cannot be read.
    static qint64 dataVersionAtURL(const QUrl &url);
    // The data version of the text of a version file: its leading integer after white space
    // (an optional sign, then decimal digits, kept within 32 bits); 0 when it holds none.
    static qint64 dataVersionFromData(const QByteArray &data);
    static constexpr qint64 MaximumVersionFileSize = 64 * 1024;

private:
    QUrl m_destinationURL;
};
