// The settings file: parsing and writing its text, and what the program does with it at start
// (open the store, record "InstallDir", read the window's settings) and at close (store the
// window's placement, add a recent file), for one key of many values and for a file of about
// 100 MB, against an empty file. Generated files live in a temporary folder under $TMPDIR
// that is removed at exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/uUtils.h"
#include "settings/LmkRegFile.h"
#include "settings/RegStore.h"


static double Seconds(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

static TBenchDir& Dir() {
    static TBenchDir dir("lumko-settings-bench");
    return dir;
}

static const char Root[] = "HKEY_CURRENT_USER\\Software\\Lumko";

// Argument 0 is an empty file, -1 the file of about 100 MB, any other number a "Recent" key
// of that many values.
static constexpr int64_t Empty = 0;
static constexpr int64_t Big = -1;

static std::string MakeText(int64_t Kind) {
    if (Kind == Empty)
        return std::string();
    std::string text = "REGEDIT4\n\n";
    text += FormatStr("[%s]\n\"InstallDir\"=\"%s\"\n\n", Root, ProgramFolder().c_str());
    text += FormatStr("[%s\\Main]\n\"WindowLeft\"=dword:00000064\n"
                      "\"WindowWidth\"=dword:00000320\n\n",
                      Root);
    if (Kind > 0) {
        text += FormatStr("[%s\\Recent]\n", Root);
        for (int64_t i = 0; i < Kind; ++i)
            text += FormatStr("\"RecentFile%d\"=\"/home/user/notes/notebook %d.nib\"\n",
                              static_cast<int>(i), static_cast<int>(i));
        return text;
    }
    // Many keys of texts, numbers and binary values, as a program storing a lot would write.
    for (int key = 0; text.size() < 100'000'000; ++key) {
        text += FormatStr("\n[%s\\Data\\Key%d]\n", Root, key);
        for (int i = 0; i < 200; ++i) {
            switch (i % 4) {
            case 0:
                text += FormatStr("\"Text%d\"=\"/home/user/some folder/file %d.nib\"\n", i, i);
                break;
            case 1:
                text += FormatStr("\"Number%d\"=dword:%08x\n", i, static_cast<unsigned>(i * key));
                break;
            case 2:
                text += FormatStr("\"Bytes%d\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c\n", i);
                break;
            default:
                text += FormatStr("\"Quoted%d\"=\"a \\\"quoted\\\" \\\\ text\"\n", i);
                break;
            }
        }
    }
    return text;
}

struct TSettingsCase {
    std::string Text;
    TRegData Data;
    std::string Path; // the text as a settings file, dated an hour back
};


static TSettingsCase& Case(int64_t Kind) {
    static std::map<int64_t, TSettingsCase> cases;
    TSettingsCase& c = cases[Kind];
    if (c.Path.empty()) {
        c.Text = MakeText(Kind);
        if (!c.Text.empty() && !ParseRegText(c.Text, c.Data))
            throw std::runtime_error("the generated settings do not parse");
        c.Path = (Dir().Path / FormatStr("settings%lld.reg", static_cast<long long>(Kind))).string();
        WriteFileAtomic(c.Path, c.Text);
        DateBack(c.Path);
    }
    return c;
}

static void Count(benchmark::State& state, const TSettingsCase& c) {
    state.counters["file_MB"] = static_cast<double>(c.Text.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.Text.size()));
}

static void BM_Parse(benchmark::State& state) {
    const TSettingsCase& c = Case(state.range(0));
    for (auto _ : state) {
        TRegData d;
        benchmark::DoNotOptimize(ParseRegText(c.Text, d));
    }
    Count(state, c);
}

static void BM_Write(benchmark::State& state) {
    const TSettingsCase& c = Case(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatRegText(c.Data).data());
    Count(state, c);
}

// What the program reads of its settings from its start until the window shows.
static void StartReads(TLmkRegFile& Reg) {
    benchmark::DoNotOptimize(Reg.ReadWindowLeft() + Reg.ReadWindowTop() + Reg.ReadWindowWidth() +
                             Reg.ReadWindowHeight() + Reg.ReadWindowState());
    benchmark::DoNotOptimize(Reg.ValueExists("Main", "WindowWidth"));
    benchmark::DoNotOptimize(Reg.ReadToolBarsData());
    for (int i = 0; i < 7; ++i)
        benchmark::DoNotOptimize(Reg.ReadToolBarButtons(i));
    benchmark::DoNotOptimize(Reg.ReadRecentList());
    benchmark::DoNotOptimize(Reg.ReadFavoriteList());
    benchmark::DoNotOptimize(Reg.ReadToolBarCaptions());
}

// The start as the program makes it; vs_read compares it with reading and parsing the file once.
static void BM_Start(benchmark::State& state) {
    const TSettingsCase& c = Case(state.range(0));
    double start = 0, read = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        TRegData d;
        benchmark::DoNotOptimize(ParseRegText(ReadWholeFile(c.Path), d));
        const auto t1 = TClock::now();
        {
            TLmkRegFile reg(c.Path);
            reg.WriteString("", "InstallDir", ProgramFolder());
            StartReads(reg);
        }
        const double s = Seconds(t1, TClock::now());
        read += Seconds(t0, t1);
        start += s;
        state.SetIterationTime(s);
    }
    Count(state, c);
    state.counters["read_ms"] = read * 1e3 / static_cast<double>(state.iterations());
    state.counters["vs_read"] = start / read;
}

// The window's close: its placement stored value by value, then a file added to the recent
// list, on a copy of the file opened as at the start.
static void BM_Close(benchmark::State& state) {
    const TSettingsCase& c = Case(state.range(0));
    const std::string path = (Dir().Path / "close.reg").string();
    int round = 0;
    for (auto _ : state) {
        WriteFileAtomic(path, c.Text);
        DateBack(path);
        {
            TLmkRegFile reg(path);
            StartReads(reg);
            ++round;
            const auto t0 = TClock::now();
            reg.WriteWindowLeft(round);
            reg.WriteWindowTop(round + 1);
            reg.WriteWindowWidth(round + 600);
            reg.WriteWindowHeight(round + 400);
            reg.WriteWindowState(round % 2);
            reg.AddRecentFile(FormatStr("/home/user/new %d.nib", round));
            state.SetIterationTime(Seconds(t0, TClock::now()));
        }
    }
    unlink(path.c_str());
    Count(state, c);
}

// The recent list read entry by entry, as a menu of its names would.
static void BM_ReadListByIndex(benchmark::State& state) {
    const TSettingsCase& c = Case(state.range(0));
    TLmkRegFile reg(c.Path);
    for (auto _ : state)
        for (int64_t i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(reg.ReadRecentFile(static_cast<int>(i)));
    Count(state, c);
}

// The whole recent list written at once into an empty file.
static void BM_WriteList(benchmark::State& state) {
    std::vector<std::string> list;
    for (int64_t i = 0; i < state.range(0); ++i)
        list.push_back(FormatStr("/home/user/notes/notebook %d.nib", static_cast<int>(i)));
    const std::string path = (Dir().Path / "list.reg").string();
    for (auto _ : state) {
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
        TLmkRegFile reg(path);
        reg.WriteRecentList(&list);
    }
    unlink(path.c_str());
}

BENCHMARK(BM_Parse)->Arg(40000)->Arg(80000)->Arg(Big)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(40000)->Arg(80000)->Arg(Big)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start)
    ->Arg(Empty)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(Big)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close)
    ->Arg(Empty)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(Big)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListByIndex)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteList)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
