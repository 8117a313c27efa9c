/*
 * Supplies a small network from a file or, when the file does not exist, builds one in memory, and
 * writes a network back to the same path. Reading and saving both go through
 * URLForSampleNetwork(), so the folder has to be set before either call. Failures are logged and
 * reported as null or false.
 */
#include "Networks/VKTNKNetworkTester.h"

#include "Networks/NetworksLogging.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The function-local static is built on first use and handed out by reference, so the setter
// assigns to the same string that the getter reads.
QString &configuredFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void VKTNKNetworkTester::setSampleNetworkFolder(const QString &folder)
{
    configuredFolder() = folder;
}

QString VKTNKNetworkTester::sampleNetworkFolder()
{
    if (!configuredFolder().isEmpty())
        return configuredFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString VKTNKNetworkTester::URLForSampleNetwork()
{
    // The result is a plain file path, not a URL with a scheme. It is put together anew at each
    // call, so a changed folder takes effect at once.
    return QDir(sampleNetworkFolder()).filePath(u"NetworkEditorTest.sample"_s);
}

std::shared_ptr<VKTNKNetworkViewModel> VKTNKNetworkTester::sampleNetwork()
{
    QFile file(URLForSampleNetwork());
    if (file.exists()) {
        // An existing file that cannot be opened or decoded gives null instead of a new network,
        // so a damaged sample does not go unnoticed.
        if (!file.open(QIODevice::ReadOnly)) {
            TAVREL_LOG(lcNetworks, Warning) << "Cannot read the sample network" << file.fileName();
            return nullptr;
        }
        Platform::Error error;
        auto network = VKTNKNetworkViewModel::unarchivedNetwork(file.readAll(), &error);
        if (!network)
            TAVREL_LOG(lcNetworks, Warning)
                << "The sample network cannot be read:" << error.localizedDescription();
        return network;
    }

    auto network = std::make_shared<VKTNKNetworkViewModel>();
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    for (int i = 0; i < 5; ++i) {
        auto node = std::make_shared<VKTNKNodeViewModel>();
        // The remainder is 0 to 99, so each side is 100 to 199. A width of 140 puts the left edge
        // at -70 and the centre at 0; all five nodes therefore overlap until a layout or a test
        // moves them.
        const double width = 100 + double(random() % 100);
        const double height = 100 + double(random() % 100);
        node->layoutAttributes()->setFrame(QRectF(-width / 2, -height / 2, width, height));
        network->addNodeViewModel(node);
        nodes.push_back(node);
    }
    // The pairs are positions in the nodes vector, tail first: { 1, 3 } joins the second node to
    // the fourth.
    for (auto [from, to] : { std::pair { 0, 1 }, std::pair { 1, 3 }, std::pair { 0, 4 } }) {
        const auto edge = network->addEdgeViewModelFromNodeViewModel(nodes[size_t(from)],
                                                                     nodes[size_t(to)], nullptr);
        edge->layoutAttributes()->setDrawsArrowToHead(random() % 2 == 1);
        edge->layoutAttributes()->setDrawsArrowToTail(random() % 2 == 1);
    }
    return network;
}

bool VKTNKNetworkTester::saveSampleNetwork(const VKTNKNetworkViewModel &network)
{
    Platform::Error error;
    const QByteArray data = VKTNKNetworkViewModel::archivedData(network, &error);
    // Empty data means that archiving failed. Returning before the file is opened leaves an
    // earlier sample as it was.
    if (data.isEmpty()) {
        TAVREL_LOG(lcNetworks, Warning)
            << "The sample network cannot be archived:" << error.localizedDescription();
        return false;
    }
    QSaveFile file(URLForSampleNetwork());
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening
    // fails or the write is short, commit() is not reached and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        TAVREL_LOG(lcNetworks, Warning) << "Cannot write the sample network" << file.fileName();
        return false;
    }
    return true;
}
