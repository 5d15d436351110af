#include "limiting_factor.h"
#include "message_sink.h"
#include "redesign_guide.h"
#include "risk_band.h"
#include "task.h"

#include <benchmark/benchmark.h>

namespace {

// The worked destination-control task: over 1.0, the destination sets the
// limit, and most factors cannot help alone.
CTask workedTask()
{
    CTask t;
    t.setName(QStringLiteral("Load pallets"));
    t.setLC(51);
    t.setMaxWgt(30);
    t.setAvgWgt(20);
    t.setHorizonOrigin(10);
    t.setHorizonDest(25);
    t.setVertOrigin(30);
    t.setVertDest(50);
    t.setAngleOrigin(0);
    t.setAngleDest(90);
    t.setFrequency(Currency::fromInteger(3));
    t.setDuration(1);
    t.setCoupling(QStringLiteral("Good"));
    t.setDestControl(true);
    return t;
}

// The longest search: under control, every factor far off and too heavy a
// load for any one change, so every line tries every value it has.
CTask worstTask()
{
    CTask t;
    t.setName(QStringLiteral("Everything wrong"));
    t.setLC(51);
    t.setMaxWgt(60);
    t.setAvgWgt(50);
    t.setHorizonOrigin(25);
    t.setHorizonDest(25);
    t.setVertOrigin(0);
    t.setVertDest(70);
    t.setAngleOrigin(135);
    t.setAngleDest(135);
    t.setFrequency(Currency::fromInteger(15));
    t.setDuration(1);
    t.setCoupling(QStringLiteral("Poor"));
    t.setDestControl(true);
    return t;
}

// A benchmark that measured the failure path (no table beside the program)
// would flatter the figures.
bool tableReadable(benchmark::State& state)
{
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    const Currency fm = workedTask().FM();
    if (!sink.messages.empty() || fm.isZero()) {
        state.SkipWithError("FMMult.dat not readable beside the benchmark");
        return false;
    }
    return true;
}

void BM_RedesignGuide(benchmark::State& state, CTask (*task)())
{
    if (!tableReadable(state))
        return;
    const CTask t = task();
    for (auto _ : state) {
        RedesignGuide guide = GuideFor(t);
        benchmark::DoNotOptimize(guide);
    }
}
BENCHMARK_CAPTURE(BM_RedesignGuide, WorkedTask, workedTask)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RedesignGuide, WorstTask, worstTask)->Unit(benchmark::kMicrosecond);

void BM_LimitingFactors(benchmark::State& state)
{
    if (!tableReadable(state))
        return;
    const CTask t = workedTask();
    for (auto _ : state) {
        std::vector<MultiplierNote> notes = LimitingFactors(t);
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_LimitingFactors)->Unit(benchmark::kMicrosecond);

void BM_RiskBandFromIndexText(benchmark::State& state)
{
    const Currency index = Currency::fromText(QStringLiteral("200000000"));
    for (auto _ : state)
        benchmark::DoNotOptimize(RiskBand::forIndex(index).level());
}
BENCHMARK(BM_RiskBandFromIndexText);

}  // namespace

BENCHMARK_MAIN();
