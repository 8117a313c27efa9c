#pragma once

#include "Actions/VKTAction.h"

#include <QString>

class VKTProject;
class VKTProjectProxy;

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief The step that brings a project's library record (VKTProjectProxy) up to date with the
    project store: its name, its owner's name and its numbers of documents, quotations, codes and
    memos.

    performWithContext takes the first project of the action context's project context and its
    record in the action context's library context (found by the record UUID the project
    carries), and stores each value that differs from the project's; an equal value is not
    written, so a record that is up to date leaves the library context without changes. Names
    compare nil-safely (two absent names are equal, an absent and a present one differ), counts
    as unsigned integers. The answer is Success (also when nothing changed), Cancelled when the
    current progress monitor is cancelled, Failure 133 without a project and 132 without a
    record. The record is written only in the action context's library context (a child context
    while the step performs), so a failed run leaves the caller's library context untouched.

    The project controller performs it before every write of a project; the library migration
    runs it on both copies of every project.

    \note Thread: the action context's project context's queue.
*/
class VKTProjectLibrarySynchronizationAction : public VKTProjectAction
{
public:
    VKTProjectLibrarySynchronizationAction();
    ~VKTProjectLibrarySynchronizationAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The step proper: copies \a project's name, owner name and counts (each the store's count
    // with the context's pending inserts and deletions) into \a record where they differ.
    // False with the count's error.
    static bool synchronizeRecord(Platform::ManagedObjectContext &projectContext,
                                  VKTProject &project, VKTProjectProxy &record,
                                  Platform::Error *error);

    // Brings the records of \a libraryContext whose project has a working copy (left by an end
    // that was not clean, so an autosave of the project may have outrun the library's) in line
    // with that working copy, read through a read-only opening; a store that does not open read-
    // only is left for its next opening. Answers how many records changed. Library context's
    // queue.
    static int synchronizeRecordsWithWorkingCopies(Platform::ManagedObjectContext &libraryContext);
};
