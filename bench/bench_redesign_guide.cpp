#include "combined_change.h"
#include "frequency_memo.h"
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

// The slowest two-factor search found among 20,000 random tasks: no two
// changes are enough, and nearly every factor has values to try.
CTask slowestCombination()
{
    CTask t;
    t.setName(QStringLiteral("No pair enough"));
    t.setLC(51);
    t.setMaxWgt(26);
    t.setAvgWgt(16);
    t.setHorizonOrigin(23);
    t.setHorizonDest(23);
    t.setVertOrigin(24);
    t.setVertDest(58);
    t.setAngleOrigin(129);
    t.setAngleDest(114);
    t.setFrequency(Currency::fromInteger(4));
    t.setDuration(1.5f);
    t.setCoupling(QStringLiteral("Poor"));
    t.setDestControl(true);
    return t;
}

// A pair found: both heights, the one pair walked value by value.
CTask bothHeights()
{
    CTask t;
    t.setName(QStringLiteral("Both heights"));
    t.setLC(51);
    t.setMaxWgt(16);
    t.setAvgWgt(13);
    t.setHorizonOrigin(16);
    t.setHorizonDest(15);
    t.setVertOrigin(72);
    t.setVertDest(61);
    t.setAngleOrigin(103);
    t.setAngleDest(121);
    t.setFrequency(Currency::fromInteger(4));
    t.setDuration(2);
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
BENCHMARK_CAPTURE(BM_RedesignGuide, SlowestCombination, slowestCombination)->Unit(benchmark::kMicrosecond);

// The two-factor search alone, on the guide's lines; a fresh memo each time,
// as GuideFor starts with one.
void BM_CombinedChange(benchmark::State& state, CTask (*task)())
{
    if (!tableReadable(state))
        return;
    const CTask t = task();
    const RedesignGuide guide = GuideFor(t);
    if (!guide.combined) {
        state.SkipWithError("the task has no combined entry");
        return;
    }
    for (auto _ : state) {
        FrequencyMemo memo;
        std::optional<CombinedChange> combined = CombinedChangeFor(t, guide, memo);
        benchmark::DoNotOptimize(combined);
    }
    state.SetLabel(guide.combined->found ? "found" : "none found");
}
BENCHMARK_CAPTURE(BM_CombinedChange, WorstTask, worstTask)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CombinedChange, SlowestCombination, slowestCombination)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CombinedChange, BothHeights, bothHeights)->Unit(benchmark::kMicrosecond);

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
