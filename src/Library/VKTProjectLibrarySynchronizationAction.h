#pragma once

#include "Actions/VKTAction.h"

#include <QString>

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
};
