// Courses on the largest file the layout allows: 1000 sectors, six warps
// each. The worst cases search the whole universe: the farthest sector, and
// one no warp leads into, which is searched twice (round fighters, then
// through them). The goal is under 1 ms a course.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sectors/sector_courses.h"

namespace {

using namespace dorvane;

std::string Slot(int n) {
  std::string t = std::to_string(n);
  return std::string(4 - t.size(), ' ') + t;
}

int Wrap(int n) { return (n - 1 + 1000) % 1000 + 1; }

// Sector n warps to its ring neighbours and to four farther ones; every
// tenth holds fighters, sector 1000 is reached by no warp, and ports cycle
// through the classes that sell Equipment; only sector 999 buys it.
std::vector<SectorRecord> Universe() {
  std::vector<SectorRecord> records(1001, BlankSectorRecord());
  const char* patterns[] = {"BBS", "SBS", "BSS", "SSS"};
  for (int n = 1; n <= 1000; ++n) {
    std::string warps = Slot(n);
    for (int step : {1, -1, 37, -37, 211, 503}) {
      int w = Wrap(n + step);
      warps += " " + Slot(w == 1000 ? Wrap(w + 1) : w);
    }
    const char* pattern = n == 999 ? "SSB" : patterns[n % 4];
    std::string port = "     ";
    for (int c = 0; c < 3; ++c) port += std::string(pattern[c] == 'B' ? " " : "-") + " 2000 100% ";
    records[static_cast<size_t>(n)] = {n % 10 == 0 ? "F " : "  ", warps, port, ""};
  }
  return records;
}

const SectorChart& Chart() {
  static const SectorChart chart(Universe());
  return chart;
}

void BM_ChartFromRecords(benchmark::State& state) {
  std::vector<SectorRecord> records = Universe();
  for (auto _ : state) benchmark::DoNotOptimize(SectorChart(records));
}

void BM_CourseToTheFarthestSector(benchmark::State& state) {
  const SectorChart& chart = Chart();
  std::vector<Reached> all = Neighbourhood(chart, 1, 1000);
  int farthest = all.back().sector;
  for (auto _ : state) benchmark::DoNotOptimize(FindCourse(chart, 1, farthest));
  state.counters["warps"] = static_cast<double>(FindCourse(chart, 1, farthest).sectors.size() - 1);
}

void BM_NoCourse(benchmark::State& state) {
  const SectorChart& chart = Chart();
  for (auto _ : state) benchmark::DoNotOptimize(FindCourse(chart, 1, 1000));
}

void BM_NearestPortBuyingEquipment(benchmark::State& state) {
  const SectorChart& chart = Chart();
  for (auto _ : state) benchmark::DoNotOptimize(NearestPort(chart, 1, kEquipment, true));
}

BENCHMARK(BM_ChartFromRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourseToTheFarthestSector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoCourse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestPortBuyingEquipment)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
