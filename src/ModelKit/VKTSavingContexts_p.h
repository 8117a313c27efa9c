#pragma once

namespace Platform {
class ManagedObjectContext;
}

namespace VKTModel {

/*!
    The save hook of VKTManagedObjectContext opens a record of its context when a save begins and
    closes it when the save ends, on the thread that saves. While it is open, isSaving(),
    useExtendedValidations(), modelVersion() and transientCache() answer for that context from
    the record, read once for the save, rather than from the context's user info: a save's
    validation asks for them once per object it checks. Every change of a switch, on any thread,
    is counted; a record that has not seen the latest change reads the user info again, so the
    answers are the same either way.

    \note Thread: the saving one. A context saving inside another's save gets a record of its own.
*/
void beginSaveRecord(Platform::ManagedObjectContext *context);
void endSaveRecord(Platform::ManagedObjectContext *context);

} // namespace VKTModel
