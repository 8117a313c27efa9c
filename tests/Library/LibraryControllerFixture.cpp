/*
 * Redirects the application files setting to a temporary folder and only then makes the
 * controller, so that its paths lie there. The lock helpers ask the resource manager for the path
 * on each call. The setting and the quit function belong to the whole process, so two of these
 * fixtures must not live at the same time.
 */
#include "LibraryControllerFixture.h"

#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"

#include <QUrl>

namespace LibraryTest {

LibraryControllerFixture::LibraryControllerFixture()
{
    Platform::UserDefaults::standardUserDefaults().setObject(
        m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
    controller = VKTProjectLibraryController::make();
    VKTProjectLibraryController::setQuitFunction([this] { ++quits; });
}

LibraryControllerFixture::~LibraryControllerFixture()
{
    // The function holds this fixture's address, so it is cleared before the fixture goes.
    VKTProjectLibraryController::setQuitFunction({});
    controller->stopAutosaveTimer();
    if (VKTRestorableStoreManager *manager = controller->storeManager()) {
        if (manager->isStarted())
            manager->shutdown();
    }
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
}

QString LibraryControllerFixture::lockPath() const
{
    return VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
}

QVariantMap LibraryControllerFixture::readLock() const
{
    return Platform::PropertyList::readFromFile(lockPath()).toMap();
}

void LibraryControllerFixture::startLibraryStore()
{
    auto manager = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
        QUrl::fromLocalFile(m_folder.path() + QStringLiteral("/Data/")), 0);
    Platform::Error error;
    // A failed start returns here, so the controller is never given a store that did not start.
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    controller->setStoreManager(std::move(manager));
}

void LibraryControllerFixture::placeApplicationFilesBelowAFile()
{
    // No folder can be created below a regular file, whatever the user's permissions, so this
    // fails reliably even for root.
    const QString file = m_folder.path() + QStringLiteral("/plain-file");
    writeAll(file, "x");
    Platform::UserDefaults::standardUserDefaults().setObject(
        QString(file + QStringLiteral("/Application Files")),
        VKTResourceManager::applicationFilesPathDefaultsKey());
}

} // namespace LibraryTest
