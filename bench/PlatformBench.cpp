#include "Platform/Foundation/Error.h"

#include <benchmark/benchmark.h>

// Errors are built on every failed validation; keep them cheap to make and copy.
static void BM_ErrorMakeAndCopy(benchmark::State &state)
{
    for (auto _ : state) {
        Platform::Error error = Platform::Error::make(Platform::CocoaErrorDomain, 1570,
                                                      QStringLiteral("Missing value"));
        Platform::Error copy = error;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ErrorMakeAndCopy);
