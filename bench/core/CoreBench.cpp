// The core types against the standard library doing the same work, set side by side as ratios.
#include <benchmark/benchmark.h>
#include <sys/single_threaded.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/core/RatioReporter.h"
#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "core/Pointer.h"
#include "platform/String.h"

namespace kivo::bench {
namespace {

using System::String;
using System::Collections::ArrayList;

// The pairing labels in main spell these counts out as text, so a change here must be made there
// too. kSearched must not exceed kAppends, because the searched lists are filled from the front of
// the name tables.
constexpr int kAppends = 1'000'000;
constexpr int kSearched = 10'000;
constexpr int kHandlers = 4096;

// Names of catalogue length, too long for the standard string's inline buffer, as real names are.
std::string NameOf(int index)
{
    // Seven padded digits hold every index used here at 14 characters: 0 gives APP0000000.ELF and
    // 999,999 gives APP0999999.ELF.
    char text[32];
    snprintf(text, sizeof text, "APP%07d.ELF", index);
    return text;
}

// The table is built on the first call and kept until the process ends. Callers fetch it before
// their timed loop, so making a million names is not measured.
const std::vector<String>& OurNames()
{
    static const std::vector<String> names = [] {
        std::vector<String> made;
        made.reserve(kAppends);
        for (int i = 0; i < kAppends; ++i) {
            made.emplace_back(NameOf(i).c_str(), -1);
        }
        return made;
    }();
    return names;
}

const std::vector<std::u32string>& StdNames()
{
    static const std::vector<std::u32string> names = [] {
        std::vector<std::u32string> made;
        made.reserve(kAppends);
        for (int i = 0; i < kAppends; ++i) {
            std::string name = NameOf(i);
            // Widens each char to one char32_t, which is right only because the names are plain
            // ASCII.
            made.emplace_back(name.begin(), name.end());
        }
        return made;
    }();
    return names;
}

class Sink : public System::Object {
public:
    void Handle(Pointer<System::Object>, Pointer<System::EventArgs>) {}
};

// The same handlers twice: shared through Pointer, and made and shared by std::shared_ptr.
struct HandlerPool {
    std::vector<Pointer<Delegate>> ours;
    std::vector<std::shared_ptr<Delegate>> theirs;
};

const HandlerPool& Handlers()
{
    static const HandlerPool pool = [] {
        HandlerPool made;
        // One sink serves the delegates of both halves, so the two pools differ only in how their
        // handles are shared.
        Pointer<Sink> sink(new Sink());
        for (int i = 0; i < kHandlers; ++i) {
            made.ours.emplace_back(new MethodDelegate<Sink>(sink, &Sink::Handle));
            made.theirs.push_back(std::make_shared<MethodDelegate<Sink>>(sink, &Sink::Handle));
        }
        return made;
    }();
    return pool;
}

void AddStringsOurs(benchmark::State& state)
{
    const std::vector<String>& names = OurNames();
    // Each iteration starts from an empty list with no capacity asked for, so growing the storage
    // is part of the measured work. AddStringsStd likewise leaves out reserve, to keep the pair
    // comparable.
    for (auto _ : state) {
        Pointer<ArrayList<String>> list(new ArrayList<String>());
        for (const String& name : names) {
            list->Add(name);
        }
        // The list is never read, so without these two barriers the compiler could treat its
        // stores as dead and drop the work being timed.
        benchmark::DoNotOptimize(list->items);
        benchmark::ClobberMemory();
    }
}

void AddStringsStd(benchmark::State& state)
{
    const std::vector<std::u32string>& names = StdNames();
    for (auto _ : state) {
        std::vector<std::u32string> list;
        for (const std::u32string& name : names) {
            list.push_back(name);
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
}

void AddHandlesOurs(benchmark::State& state)
{
    const std::vector<Pointer<Delegate>>& handlers = Handlers().ours;
    for (auto _ : state) {
        Pointer<ArrayList<Pointer<Delegate>>> list(new ArrayList<Pointer<Delegate>>());
        for (int i = 0; i < kAppends; ++i) {
            // The index wraps after 4,096 handles (i = 4,096 takes handler 0 again), so the
            // appends touch many share counts instead of hammering one. A million appends leave
            // each handler 244 or 245 times in the list.
            list->Add(handlers[i % kHandlers]);
        }
        benchmark::DoNotOptimize(list->items);
        benchmark::ClobberMemory();
    }
}

void AddHandlesStd(benchmark::State& state)
{
    const std::vector<std::shared_ptr<Delegate>>& handlers = Handlers().theirs;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Delegate>> list;
        for (int i = 0; i < kAppends; ++i) {
            list.push_back(handlers[i % kHandlers]);
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
}

// The source is read through a volatile pointer, so the compiler knows nothing of the handle it copies;
// the copy is forced to memory and dropped at the end of each iteration.
template <typename Handle>
void CopyAndDrop(benchmark::State& state, const Handle& held)
{
    const Handle* volatile source = &held;
    for (auto _ : state) {
        Handle copy(*source);
        benchmark::DoNotOptimize(copy);
    }
    benchmark::ClobberMemory();
}

void CopyHandleOurs(benchmark::State& state)
{
    // The pool keeps its own share of the handle, so dropping the copy never destroys the delegate
    // and only the sharing itself is timed.
    CopyAndDrop(state, Handlers().ours[0]);
}

void CopyHandleStd(benchmark::State& state)
{
    CopyAndDrop(state, Handlers().theirs[0]);
}

// Once a second thread has run, the standard library counts its shares with atomic operations.
void CopyHandleStdThreaded(benchmark::State& state)
{
    // The thread is joined before the loop, so its start is not timed. What it changes in the
    // process outlasts it and would also weigh on a shared_ptr benchmark run later.
    std::thread([] {}).join();
    CopyAndDrop(state, Handlers().theirs[0]);
}

void IndexOfOurs(benchmark::State& state)
{
    Pointer<ArrayList<String>> list(new ArrayList<String>());
    for (int i = 0; i < kSearched; ++i) {
        list->Add(OurNames()[i]);
    }
    // The probe equals the item at index 9,999 but is built on its own, not copied from the list.
    // All names have 14 characters, so length alone rules none out, and a neighbour such as
    // APP0009998.ELF differs only in its last digit before the dot.
    String probe(NameOf(kSearched - 1).c_str(), -1);
    benchmark::DoNotOptimize(list);
    benchmark::DoNotOptimize(probe);
    for (auto _ : state) {
        int32_t index = list->IndexOf(probe);
        benchmark::DoNotOptimize(index);
        benchmark::ClobberMemory();
    }
}

void IndexOfStd(benchmark::State& state)
{
    // Copies the first 10,000 names, so this list holds the same texts in the same order as the
    // one in IndexOfOurs.
    std::vector<std::u32string> list(StdNames().begin(), StdNames().begin() + kSearched);
    std::string name = NameOf(kSearched - 1);
    std::u32string probe(name.begin(), name.end());
    benchmark::DoNotOptimize(list);
    benchmark::DoNotOptimize(probe);
    for (auto _ : state) {
        auto found = std::find(list.begin(), list.end(), probe);
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
}

// The name is also the key under which RatioReporter files the times, so it must match the text
// used in the pairings. The unit affects the console report alone, as the reporter converts all
// times to nanoseconds.
struct Entry {
    const char* name;
    void (*function)(benchmark::State&);
    benchmark::TimeUnit unit;
};

} // namespace
} // namespace kivo::bench

int main(int argc, char** argv)
{
    using namespace kivo::bench;
    // Takes the library's own flags out of argv. A filter given there may leave benchmarks out,
    // and their pairings are then printed as not run.
    benchmark::Initialize(&argc, argv);
    // Registered, and so run, in this order: the threaded reference must come last.
    const Entry entries[] = {
        {"AddStrings/ArrayList", AddStringsOurs, benchmark::kMillisecond},
        {"AddStrings/vector", AddStringsStd, benchmark::kMillisecond},
        {"AddHandles/ArrayList", AddHandlesOurs, benchmark::kMillisecond},
        {"AddHandles/vector", AddHandlesStd, benchmark::kMillisecond},
        {"IndexOf/ArrayList", IndexOfOurs, benchmark::kMicrosecond},
        {"IndexOf/find", IndexOfStd, benchmark::kMicrosecond},
        {"CopyHandle/Pointer", CopyHandleOurs, benchmark::kNanosecond},
        {"CopyHandle/shared_ptr", CopyHandleStd, benchmark::kNanosecond},
        {"CopyHandle/shared_ptr_threaded", CopyHandleStdThreaded, benchmark::kNanosecond},
    };
    for (const Entry& entry : entries) {
        // Five repetitions give the reporter five times for each name, and the median is the third
        // of them in order.
        benchmark::RegisterBenchmark(entry.name, entry.function)->Unit(entry.unit)->Repetitions(5);
    }
    // The last value is the largest accepted ratio: 1.25 allows a quarter more time than the
    // standard library, 0.5 asks for half its time, and 0 sets no target. Pointer's single series
    // is compared twice, before and after a thread has run.
    const std::vector<Pairing> pairings = {
        {"Add 1,000,000 strings", "AddStrings/ArrayList", "AddStrings/vector", 1.25},
        {"Add 1,000,000 handler handles", "AddHandles/ArrayList", "AddHandles/vector", 1.25},
        {"IndexOf, last of 10,000 strings", "IndexOf/ArrayList", "IndexOf/find", 0},
        {"Copy and drop a handle", "CopyHandle/Pointer", "CopyHandle/shared_ptr", 0.5},
        {"Copy and drop, after a thread ran", "CopyHandle/Pointer", "CopyHandle/shared_ptr_threaded", 0.5},
    };
    // Read before any benchmark runs, since the plain shared_ptr figure stands for non-atomic
    // counting only if the process has had no second thread by then.
    printf("process single-threaded at start: %s\n", __libc_single_threaded != 0 ? "yes" : "no");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairings);
    benchmark::Shutdown();
    return 0;
}
