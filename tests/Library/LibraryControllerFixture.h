#pragma once

// A library controller whose application files folder (and so its "Lock.plist") lies in a
// temporary folder, with "Quit" counted instead of ending the process, and a library store that
// can be started in the folder's "Data".

#include "StoreManagerFixture.h"

#include "Library/VKTProjectLibraryController.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace LibraryTest {

class LibraryControllerFixture
{
public:
    LibraryControllerFixture();
    ~LibraryControllerFixture();

    QString lockPath() const;
    // The lock file's dictionary (empty when it does not read).
    QVariantMap readLock() const;
    // Gives the controller a started library store.
    void startLibraryStore();
    // Points the application files folder below a regular file, where nothing can be written.
    void placeApplicationFilesBelowAFile();

    std::shared_ptr<VKTProjectLibraryController> controller;
    int quits = 0;

private:
    QTemporaryDir m_folder;
};

} // namespace LibraryTest
