// Closing a project: the immediate close.
#include "ProjectController/VKTProjectController.h"

#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/MainThread.h"

void VKTProjectController::closeImmediately()
{
    TAVREL_ASSERT_MAIN_THREAD();
    // The store is forgotten, not shut down: its working copy stays for the next opening. Its
    // context no longer uses this controller's undo manager.
    if (m_storeManager && m_storeManager->isStarted()) {
        if (const auto context = m_storeManager->managedObjectContext())
            context->performAndWait([&] { context->setUndoManager(nullptr); });
    }
    m_storeManager.reset();
    removeObservations();
    m_closed = true;
    if (const auto library = libraryController())
        library->removeProjectController(shared_from_this());
}
