// Saved area state: arbitrary bytes, read as a property list, are restored into a fixed tree of
// split, tab and box areas under a host and saved again. Restoring never creates or removes an
// area, never makes a divider position that is not finite, and the saved state stays a property
// list.

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Platform/AppKit/View.h"
#include "Platform/Archiving/PropertyList.h"

#include <QApplication>
#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

class AreaStateFuzzLeaf : public VKTArea
{
protected:
    void loadView() override { setView(new Platform::View); }
};

QApplication &areaStateFuzzApplication()
{
    static int argc = 1;
    static char name[] = "AreaStateFuzzer";
    static char *argv[] = { name, nullptr };
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

int areaStateFuzzCount(VKTAreaHost &host)
{
    int count = 0;
    host.enumerateAreaWithOptions(0, [&count](VKTArea *, bool *) { ++count; });
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    areaStateFuzzApplication();
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;

    // root: side-by-side split { stacked split { box { leaf }, leaf }, box { leaf }, leaf,
    // tab area { leaf, leaf } }
    VKTAreaHost host(QRect(0, 0, 900, 600));
    auto *root = new VKTSplitArea;
    root->setVertical(true);
    auto *stacked = new VKTSplitArea;
    auto *firstBox = new VKTBoxArea;
    firstBox->addArea(new AreaStateFuzzLeaf);
    auto *collapsible = new AreaStateFuzzLeaf;
    collapsible->setCollapsible(true);
    collapsible->setActivatable(true);
    stacked->setAreas({ firstBox, collapsible });
    auto *secondBox = new VKTBoxArea;
    secondBox->addArea(new AreaStateFuzzLeaf);
    auto *last = new AreaStateFuzzLeaf;
    last->setCollapsible(true);
    last->setActivatable(true);
    auto *tabs = new VKTTabArea;
    tabs->setAreas({ new AreaStateFuzzLeaf, new AreaStateFuzzLeaf });
    root->setAreas({ stacked, secondBox, last, tabs });
    host.setArea(root);
    root->splitView()->setFrameSize(Platform::Size(900, 600));
    stacked->splitView();

    const int before = areaStateFuzzCount(host);
    host.restoreStateWithData(value.toMap());
    if (areaStateFuzzCount(host) != before)
        std::abort();
    for (VKTSplitArea *split : { root, stacked }) {
        for (qint64 i = 0; i < split->splitView()->numberOfDividers(); ++i) {
            if (!std::isfinite(split->splitView()->positionOfDividerAtIndex(i)))
                std::abort();
        }
    }
    const QVariantMap saved = host.stateDataForRestoration().value_or(QVariantMap());
    if (Platform::PropertyList::toData(saved, Platform::PropertyList::Format::Binary).isEmpty())
        std::abort();
    host.setArea(nullptr);
    delete root;
    return 0;
}
