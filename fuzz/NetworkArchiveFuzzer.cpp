// Feeds the network view models' reader arbitrary bytes, and archives it wrote with bytes of the
// input laid over them (the first input byte chooses which). Whatever reads must hold together:
// every edge's nodes and attributes are nodes of the network, the layouts and edge geometry
// run over it, and it archives and reads back.

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKLayout.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

// A network of four nodes and five edges, two of them parallel and one a loop.
QByteArray seedArchive()
{
    auto network = std::make_shared<VKTNKNetworkViewModel>();
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    for (int i = 0; i < 4; ++i) {
        auto node = std::make_shared<VKTNKNodeViewModel>();
        node->layoutAttributes()->setFrame(QRectF(i * 150.5, i * -20.25, 120, 60));
        node->layoutAttributes()->setZIndex(quint64(i + 1));
        node->layoutAttributes()->setPositionedManually(i % 2 == 0);
        network->addNodeViewModel(node);
        nodes.push_back(node);
    }
    for (auto [from, to] : { std::pair { 0, 1 }, std::pair { 0, 1 }, std::pair { 1, 2 },
                             std::pair { 3, 3 }, std::pair { 2, 0 } }) {
        const auto edge = network->addEdgeViewModelFromNodeViewModel(nodes[size_t(from)],
                                                                     nodes[size_t(to)], nullptr);
        edge->layoutAttributes()->setDashed(from == 1);
        edge->layoutAttributes()->setDrawsArrowToHead(true);
    }
    return VKTNKNetworkViewModel::archivedData(*network);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exercise(const QByteArray &data)
{
    const auto network = VKTNKNetworkViewModel::unarchivedNetwork(data);
    if (!network)
        return;
    for (const auto &edge : network->edgeViewModels()) {
        const auto head = edge->head();
        const auto tail = edge->tail();
        check(head && tail && edge->layoutAttributes());
        check(network->nodeViewModelForUUID(head->UUID()) == head);
        check(network->nodeViewModelForUUID(tail->UUID()) == tail);
        check(edge->layoutAttributes()->headLayoutAttributes() != nullptr);
        edge->updateSiblings();
        edge->layoutAttributes()->update();
        edge->layoutAttributes()->visibleCenter();
        edge->layoutAttributes()->containsPoint(QPointF(1, 1));
    }
    for (const auto &node : network->nodeViewModels()) {
        check(node->layoutAttributes() != nullptr);
        for (const auto &edge : node->edges())
            check(network->edgeViewModelForUUID(edge->UUID()) == edge);
    }
    for (qint64 type : { 1, 2, 32, 38 }) {
        const auto layout = VKTNKLayout::layoutWithType(type, nullptr, network->nodeViewModels());
        for (const auto &node : network->nodeViewModels())
            layout->centerForAutomaticallyPositionedNode(*node);
    }
    const QByteArray again = VKTNKNetworkViewModel::archivedData(*network);
    check(!again.isEmpty());
    const auto reread = VKTNKNetworkViewModel::unarchivedNetwork(again);
    check(reread && reread->nodeViewModelCount() == network->nodeViewModelCount()
          && reread->edgeViewModels().size() == network->edgeViewModels().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.isEmpty() || (uint8_t(input.at(0)) & 1) == 0) {
        exercise(input);
        return 0;
    }
    // Lay the input over the written archive: pairs of (position, byte).
    static const QByteArray seed = seedArchive();
    QByteArray mutated = seed;
    for (qsizetype i = 1; i + 2 < input.size() && !mutated.isEmpty(); i += 3) {
        const qsizetype at
            = ((uint8_t(input.at(i)) << 8) | uint8_t(input.at(i + 1))) % mutated.size();
        mutated[at] = input.at(i + 2);
    }
    exercise(mutated);
    return 0;
}
