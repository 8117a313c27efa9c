#pragma once

#include <QString>

#include <memory>

class VKTNKNetworkViewModel;

/*!
    \brief The sample network of the network kit's tests: read from, and written to, the file
    "NetworkEditorTest.sample" in a folder (the user's Documents folder unless set), or made anew
    when there is no such file. Nothing but tests calls it.

    \note Thread: main.
*/
class VKTNKNetworkTester
{
public:
    // The folder of the sample file; an empty folder restores the Documents folder.
    static void setSampleNetworkFolder(const QString &folder);
    static QString sampleNetworkFolder();
    static QString URLForSampleNetwork();
    // The network read from the sample file when it exists (null when the file is no network
    // archive); otherwise five new nodes A to E with edges A→B, B→D and A→E, sized 100 to 199
    // points each way from random() and centred on the origin, the edges' arrows chosen by
    // random() too. The new network is not written.
    [[nodiscard]] static std::shared_ptr<VKTNKNetworkViewModel> sampleNetwork();
    // Writes the archive of \a network to the sample file, atomically; false when it cannot.
    static bool saveSampleNetwork(const VKTNKNetworkViewModel &network);
};
