// The payload of a dragged tab, as any program (or another running copy) may put it on a drag:
// arbitrary bytes are read as the tab index of a fixed tab area of three children, through the
// tabbed bar of that tab area, of another bar and of no source. Only an index below the number of
// children of the bar's tab area names a child, and the overlay finds a target only then.

#include "Areas/VKTAreaDragTargetView.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Platform/AppKit/View.h"

#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

class TabDragPayloadFuzzLeaf : public VKTArea
{
protected:
    void loadView() override { setView(new Platform::View); }
};

QApplication &tabDragPayloadFuzzApplication()
{
    static int argc = 1;
    static char name[] = "TabDragPayloadFuzzer";
    static char *argv[] = { name, nullptr };
    static QApplication *application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

struct TabDragPayloadFuzzTree
{
    TabDragPayloadFuzzTree()
    {
        tabs->setAreas(
            { new TabDragPayloadFuzzLeaf, new TabDragPayloadFuzzLeaf, new TabDragPayloadFuzzLeaf });
        host.setArea(tabs);
        tabs->view();
    }
    VKTAreaHost host { QRect(0, 0, 600, 400) };
    VKTTabArea *tabs = new VKTTabArea;
    VKTTabbedBar otherBar;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tabDragPayloadFuzzApplication();
    static TabDragPayloadFuzzTree tree;
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<quint64> index = VKTTabbedBar::indexFromPasteboardData(payload);
    if (index && *index > quint64(std::numeric_limits<qint64>::max()))
        std::abort();
    VKTArea *found = VKTAreaDragTargetView::draggedAreaForSource(tree.tabs->tabbedBar(), payload);
    const QList<VKTArea *> children = tree.tabs->areas();
    if (found != (index && *index < 3 ? children.at(qsizetype(*index)) : nullptr))
        std::abort();
    if (VKTAreaDragTargetView::draggedAreaForSource(&tree.otherBar, payload)
        || VKTAreaDragTargetView::draggedAreaForSource(nullptr, payload))
        std::abort();
    VKTAreaDragTargetView *overlay = tree.host.areaDragTargetView();
    const Platform::DragOperation operation
        = overlay->enterWithSource(tree.tabs->tabbedBar(), payload, Platform::Point(300, 200));
    if (!found && (operation != Platform::DragOperationNone || overlay->targetArea()))
        std::abort();
    Platform::DraggingInfo info;
    overlay->draggingExited(info);
    return 0;
}
