#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Every model change posts notifications and registers undo actions; both sit on the path of
// bulk edits (imports, merges), so one post and one registration must stay cheap.

// One post delivered to \a range(0) observers of the name, with other names registered too.
static void BM_NotificationPost(benchmark::State &state)
{
    Platform::NotificationCenter center;
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i)
        center.addObserver(QStringLiteral("VKTActiveSelectionDidChange"), nullptr,
                           [&calls](const Platform::Notification &) { ++calls; });
    for (int i = 0; i < 50; ++i)
        center.addObserver(QStringLiteral("Other%1").arg(i), nullptr,
                           [](const Platform::Notification &) {});
    const QString name = QStringLiteral("VKTActiveSelectionDidChange");
    for (auto _ : state)
        center.post(name, &calls);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotificationPost)->Arg(1)->Arg(10);

// Registering one undo action inside an open group (the group is closed every 1000 actions).
static void BM_UndoRegistration(benchmark::State &state)
{
    int argc = 0;
    static QCoreApplication *app = new QCoreApplication(argc, nullptr);
    Q_UNUSED(app);
    Platform::UndoManager manager;
    manager.setLevelsOfUndo(10);
    int value = 0;
    int inGroup = 0;
    manager.beginUndoGrouping();
    for (auto _ : state) {
        manager.registerUndoWithTarget(&value, [&value] { --value; });
        if (++inGroup == 1000) {
            manager.endUndoGrouping();
            manager.beginUndoGrouping();
            inGroup = 0;
        }
    }
    manager.endUndoGrouping();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UndoRegistration);
