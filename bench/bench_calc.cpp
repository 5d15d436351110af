/*
 * Times the lifting-task arithmetic with Google Benchmark, from whole task values down to single
 * Currency operations and text conversions. The benchmarks that need FMMult.dat first call
 * tableReadable and stop if it reports a failure, so a missing table never shows up as a fast
 * result. The operand benchmarks pass their inputs as well as their results through DoNotOptimize,
 * because constant operands could otherwise be computed once, or at compile time, and the loop
 * would time nothing.
 */
#include "currency.h"
#include "frequency_multiplier.h"
#include "message_sink.h"
#include "number_text.h"
#include "task.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

CTask sampleTask()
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

// A benchmark that silently measured the failure path (no table beside the
// program) would flatter the figures.
bool tableReadable(benchmark::State& state)
{
    // The sink is declared before the scope that points at it, so it is still alive when the scope
    // ends.
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    const Currency fm = sampleTask().FM();
    if (!sink.messages.empty() || fm.isZero()) {
        state.SkipWithError("FMMult.dat not readable beside the benchmark");
        return false;
    }
    return true;
}

// What "Calculate Task" shows: thirteen values, each evaluated afresh (four
// table reads) and written as text.
void BM_ShowThirteenValues(benchmark::State& state)
{
    if (!tableReadable(state))
        return;
    const CTask t = sampleTask();
    using Member = Currency (CTask::*)() const;
    // One iteration covers all thirteen calls and their text conversions, so the reported time is
    // for the whole set and has to be divided by 13 for one value.
    static constexpr std::array<Member, 13> shown = {
        &CTask::HMO, &CTask::VMO, &CTask::HMD,   &CTask::VMD,   &CTask::AMO,
        &CTask::AMD, &CTask::FM,  &CTask::DM,    &CTask::CM,    &CTask::FIRWL,
        &CTask::STRWL, &CTask::FILI, &CTask::STLI};
    for (auto _ : state) {
        for (Member m : shown) {
            QString text = CurrencyToText((t.*m)());
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_ShowThirteenValues);

void BM_FrequencyLookup(benchmark::State& state)
{
    if (!tableReadable(state))
        return;
    const Currency frequency = Currency::fromInteger(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFrequencyMultiplier(1.0f, 30, frequency));
}
BENCHMARK(BM_FrequencyLookup);

// There is no tableReadable check here, so only values that do not read the table belong in this
// loop.
void BM_TaskWithoutTable(benchmark::State& state)
{
    const CTask t = sampleTask();
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.FIRWL());
        benchmark::DoNotOptimize(t.CM());
    }
}
BENCHMARK(BM_TaskWithoutTable);

void BM_CurrencyFromDouble(benchmark::State& state)
{
    // Not const, because DoNotOptimize must be able to treat x as changed on each turn, which
    // forces the conversion to run again.
    double x = 0.87625;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(Currency::fromDouble(x));
    }
}
BENCHMARK(BM_CurrencyFromDouble);

void BM_CurrencyProduct(benchmark::State& state)
{
    Currency a = Currency::fromCount(394485), b = Currency::fromCount(9040);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_CurrencyProduct);

void BM_IntegerTimesCurrency(benchmark::State& state)
{
    // The left operand stays an int16_t up to the operator, unlike the Currency pair in the
    // benchmark above.
    int16_t n = 51;
    Currency c = Currency::fromCount(9091);
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(n * c);
    }
}
BENCHMARK(BM_IntegerTimesCurrency);

void BM_CurrencySum(benchmark::State& state)
{
    Currency a = Currency::fromCount(15000), b = Currency::fromCount(4500);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a + b);
    }
}
BENCHMARK(BM_CurrencySum);

void BM_CurrencyToDouble(benchmark::State& state)
{
    Currency c = Currency::fromCount(338783);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(c.toDouble());
    }
}
BENCHMARK(BM_CurrencyToDouble);

void BM_CurrencyCompare(benchmark::State& state)
{
    Currency a = Currency::fromCount(464100), b = Currency::fromCount(112349);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a < b);
    }
}
BENCHMARK(BM_CurrencyCompare);

void BM_CurrencyToText(benchmark::State& state)
{
    const Currency c = Currency::fromCount(338783);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.toText());
}
BENCHMARK(BM_CurrencyToText);

void BM_CurrencyFromText(benchmark::State& state)
{
    // Built once outside the loop, so that only the parsing is timed.
    const QString text = QStringLiteral("33.8783");
    for (auto _ : state)
        benchmark::DoNotOptimize(Currency::fromText(text));
}
BENCHMARK(BM_CurrencyFromText);

void BM_DoubleToText(benchmark::State& state)
{
    // A third has no short decimal form, so its text cannot come out exact after a few digits.
    double x = 1.0 / 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(DoubleToText(x));
    }
}
BENCHMARK(BM_DoubleToText);

void BM_LeadingNumber(benchmark::State& state)
{
    const QString text = QStringLiteral("12.345678901234");
    for (auto _ : state)
        benchmark::DoNotOptimize(LeadingNumber(text));
}
BENCHMARK(BM_LeadingNumber);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
