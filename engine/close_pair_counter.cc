#include "engine/close_pair_counter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/close_plan.h"
#include "engine/distance_cells.h"
#include "engine/kernel_choice.h"
#include "engine/kernel_dispatch.h"
#include "engine/pair_counter.h"
#include "engine/worker_threads.h"

namespace corrsum {
namespace {

// The box side is r* times this: the rounding of the box index of a
// coordinate is below 2^-29 of a box (its quotient stays below 2^22), far
// inside the margin, so two coordinates less than r* apart are never two
// boxes apart.
constexpr double kSideMargin = 1.0 + 0x1p-20;
// At most this many boxes per vector of the grid, and along one axis: a
// tiny r* widens the boxes rather than leaving a table of empty ones, and
// the box quotient stays below 2^22, where the margin above holds.
constexpr std::int64_t kBoxesPerVector = 4;
constexpr std::int64_t kBoxesAlongAxis = std::int64_t{1} << 22;

// One distinct (m, Rat) of the count, as at the fast counter.
struct CloseLevel {
  std::int32_t m = 0;
  double rat = 0.0;
  std::int64_t last = 0;
  int id = 0;
};

// The shape of one grid: which coordinates it uses and how a coordinate
// becomes a box. Boxes are numbered (z * ny + y) * nx + x.
struct GridShape {
  int axes = 1;
  std::int64_t members = 0;  // vectors 1 .. members (L of the grid's smallest m)
  double low[3] = {0.0, 0.0, 0.0};
  double inverse = 0.0;  // 1 / side
  std::int64_t n[3] = {1, 1, 1};

  std::int64_t boxes() const { return n[0] * n[1] * n[2]; }
  std::int64_t boxAt(std::int64_t x, std::int64_t y, std::int64_t z) const { return (z * n[1] + y) * n[0] + x; }
};

// One grid: its vectors by box (coordinate 0 along a row), as the kernels
// read them (see CloseGridPlan), and the levels [firstLevel, endLevel) it
// counts.
struct Grid {
  GridShape shape;
  int firstLevel = 0;
  int endLevel = 0;
  int stride = 0;                       // components kept per vector
  std::vector<std::int64_t> boxStart;   // boxes() + 1
  std::vector<std::int32_t> index;      // the vector at each position, padded
  std::vector<double> coords;           // its `stride` components, component-major, padded
};

struct Chunk {
  int grid = 0;
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::uint64_t candidates = 0;
};

// The boxed coordinates of a grid whose smallest dimension is m: one for
// m = 1, two for m = 2, three from m = 3 on. The third prunes the
// candidates of high-dimensional, noise-like vectors (a test's surrogates)
// by about the share of their values within two boxes; a grid that counts
// m = 2 keeps two, since a pair's sum at m = 2 needs no third coordinate
// to be close.
int axesFor(std::int32_t m) { return m >= 3 ? 3 : static_cast<int>(m); }

// The grid over vectors 1 .. last of dimension m (the grid's smallest),
// delay t, for bound r2 > 0.
GridShape shapeOf(const Series& series, std::int32_t t, std::int32_t m, std::int64_t last, double r2) {
  GridShape shape;
  shape.axes = axesFor(m);
  shape.members = last;
  double high[3] = {0.0, 0.0, 0.0};
  bool any = false;
  for (std::int64_t j = 1; j <= last; ++j) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    bool finiteAll = true;
    for (int a = 0; a < shape.axes; ++a) {
      v[a] = series.at(j + a * t);
      finiteAll = finiteAll && std::isfinite(v[a]);
    }
    if (!finiteAll) continue;
    for (int a = 0; a < shape.axes; ++a) {
      shape.low[a] = any ? std::min<double>(shape.low[a], v[a]) : v[a];
      high[a] = any ? std::max<double>(high[a], v[a]) : v[a];
    }
    any = true;
  }
  double extent = 0.0;
  for (int a = 0; a < shape.axes; ++a) extent = std::max(extent, high[a] - shape.low[a]);
  const std::int64_t boxCap = std::max<std::int64_t>(1, kBoxesPerVector * last);
  const double perAxis = std::floor(std::pow(static_cast<double>(boxCap), 1.0 / shape.axes) + 1e-9);
  const std::int64_t axisCap =
      std::min(kBoxesAlongAxis, std::max<std::int64_t>(1, static_cast<std::int64_t>(perAxis)));
  const double side = std::max(std::sqrt(r2) * kSideMargin, extent / static_cast<double>(axisCap));
  shape.inverse = 1.0 / side;  // 0 for r2 = infinity: one box
  for (int a = 0; a < shape.axes; ++a) {
    const double boxes = std::floor((high[a] - shape.low[a]) * shape.inverse) + 1.0;
    shape.n[a] = boxes < static_cast<double>(axisCap) ? static_cast<std::int64_t>(boxes) : axisCap;
  }
  return shape;
}

// The box of vector j, or -1 when a grid coordinate is not finite. The
// index is clamped, which keeps neighbours neighbours.
std::int64_t boxOf(const Series& series, std::int32_t t, const GridShape& shape, std::int64_t j) {
  std::int64_t at[3] = {0, 0, 0};
  for (int a = 0; a < shape.axes; ++a) {
    const float v = series.at(j + a * t);
    if (!std::isfinite(v)) return -1;
    const double u = (static_cast<double>(v) - shape.low[a]) * shape.inverse;
    at[a] = std::min(static_cast<std::int64_t>(u), shape.n[a] - 1);
  }
  return shape.boxAt(at[0], at[1], at[2]);
}

// Counts of each box and, from them, the start of each box's positions;
// with `boxOfVector`, the box of each vector j at [j] as well.
void boxStartsOf(const Series& series, std::int32_t t, const GridShape& shape, std::vector<std::int64_t>& boxStart,
                 std::vector<std::int64_t>* boxOfVector = nullptr) {
  boxStart.assign(static_cast<std::size_t>(shape.boxes() + 1), 0);
  if (boxOfVector != nullptr) boxOfVector->resize(static_cast<std::size_t>(shape.members + 1));
  for (std::int64_t j = 1; j <= shape.members; ++j) {
    const std::int64_t box = boxOf(series, t, shape, j);
    if (boxOfVector != nullptr) (*boxOfVector)[static_cast<std::size_t>(j)] = box;
    if (box >= 0) ++boxStart[static_cast<std::size_t>(box + 1)];
  }
  for (std::size_t b = 1; b < boxStart.size(); ++b) boxStart[b] += boxStart[b - 1];
}

// The candidates of a reference at position p of box (x, y, z): the rest of
// its box and the next box of its row, [p + 1, firstEnd), then the boxes
// after it among its neighbours, each a run of positions: x - 1 .. x + 1
// in the next row, and x - 1 .. x + 1 in rows y - 1 .. y + 1 of the next
// plane (13 neighbours in all, so each pair once).
struct Runs {
  std::int64_t firstEnd = 0;
  int count = 0;
  std::int64_t first[4] = {};
  std::int64_t end[4] = {};

  std::int64_t others() const {
    std::int64_t total = 0;
    for (int r = 0; r < count; ++r) total += end[r] - first[r];
    return total;
  }
};

Runs runsOf(const GridShape& shape, const std::int64_t* boxStart, std::int64_t box) {
  const std::int64_t x = box % shape.n[0];
  const std::int64_t y = box / shape.n[0] % shape.n[1];
  const std::int64_t z = box / (shape.n[0] * shape.n[1]);
  const std::int64_t left = std::max<std::int64_t>(x - 1, 0);
  const std::int64_t right = std::min(x + 1, shape.n[0] - 1);
  Runs runs;
  runs.firstEnd = boxStart[shape.boxAt(right, y, z) + 1];
  const auto add = [&](std::int64_t row, std::int64_t plane) {
    const std::int64_t first = boxStart[shape.boxAt(left, row, plane)];
    const std::int64_t end = boxStart[shape.boxAt(right, row, plane) + 1];
    if (end > first) {
      runs.first[runs.count] = first;
      runs.end[runs.count] = end;
      ++runs.count;
    }
  };
  if (y + 1 < shape.n[1]) add(y + 1, z);
  if (z + 1 < shape.n[2]) {
    for (std::int64_t row = std::max<std::int64_t>(y - 1, 0); row <= std::min(y + 1, shape.n[1] - 1); ++row)
      add(row, z + 1);
  }
  return runs;
}

// Candidates of one grid in total, from its box starts alone.
std::int64_t candidatesOf(const GridShape& shape, const std::vector<std::int64_t>& boxStart) {
  std::int64_t total = 0;
  for (std::int64_t box = 0; box < shape.boxes(); ++box) {
    const std::int64_t k = boxStart[static_cast<std::size_t>(box + 1)] - boxStart[static_cast<std::size_t>(box)];
    if (k == 0) continue;
    const Runs runs = runsOf(shape, boxStart.data(), box);
    const std::int64_t after = runs.firstEnd - boxStart[static_cast<std::size_t>(box + 1)];
    total += k * (k - 1) / 2 + k * (after + runs.others());
  }
  return total;
}

// The levels of a count, as the fast counter plans them: one per distinct
// (m, Rat) with pairs to count, sorted by m (equal m in the order met), and
// each job's level by its unsorted id (-1 for none). False for an m below 1.
bool planLevels(const Series& series, std::int32_t t, std::span<const CountingJob> jobs, std::int64_t theiler,
                std::vector<CloseLevel>& levels, std::vector<int>& jobLevel) {
  levels.clear();
  jobLevel.assign(jobs.size(), -1);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const CountingJob& job = jobs[j];
    if (job.m < 1) return false;
    const std::int64_t last = lastPairedVector(series.count, job.m, t);
    if (pairsOf(last, theiler) == 0 || !job.scale.formsBins()) continue;
    const double rat = static_cast<double>(job.scale.rat);
    const auto known = std::find_if(levels.begin(), levels.end(),
                                    [&](const CloseLevel& l) { return l.m == job.m && l.rat == rat; });
    if (known != levels.end()) {
      jobLevel[j] = known->id;
    } else {
      jobLevel[j] = static_cast<int>(levels.size());
      levels.push_back({job.m, rat, last, static_cast<int>(levels.size())});
    }
  }
  std::sort(levels.begin(), levels.end(),
            [](const CloseLevel& a, const CloseLevel& b) { return a.m != b.m ? a.m < b.m : a.id < b.id; });
  return true;
}

// The grids' level ranges: the levels of m = 1 on a one-axis grid of their
// own when larger ones follow (those then take two axes), else one grid.
std::vector<std::pair<int, int>> gridLevels(const std::vector<CloseLevel>& levels) {
  std::vector<std::pair<int, int>> ranges;
  const int count = static_cast<int>(levels.size());
  if (count == 0) return ranges;
  int ones = 0;
  while (ones < count && levels[static_cast<std::size_t>(ones)].m == 1) ++ones;
  if (ones > 0 && ones < count) {
    ranges.emplace_back(0, ones);
    ranges.emplace_back(ones, count);
  } else {
    ranges.emplace_back(0, count);
  }
  return ranges;
}

bool validArguments(std::int32_t t, double r2, PassShare share) {
  return t >= 1 && !std::isnan(r2) && share.parts >= 1 && share.share >= 0 && share.share < share.parts;
}

}  // namespace

std::int32_t exactCellsBelow(const DistanceScale& scale, double r2) {
  if (!scale.formsBins()) return kDistanceCells;
  if (!(r2 > 0.0)) return 0;
  return cellOfScaled(r2 * static_cast<double>(scale.rat));
}

ClosePairCost closePairCost(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                            std::int64_t theiler, double r2) {
  ClosePairCost cost;
  std::vector<CloseLevel> levels;
  std::vector<int> jobLevel;
  if (!validArguments(t, r2, {}) || !planLevels(series, t, jobs, theiler, levels, jobLevel) || levels.empty())
    return cost;
  cost.pairs = pairsOf(levels.front().last, theiler);
  if (r2 > 0.0) {
    std::vector<std::int64_t> boxStart;
    for (const auto& [first, end] : gridLevels(levels)) {
      const CloseLevel& level = levels[static_cast<std::size_t>(first)];
      const GridShape shape = shapeOf(series, t, level.m, level.last, r2);
      boxStartsOf(series, t, shape, boxStart);
      cost.candidates += candidatesOf(shape, boxStart);
    }
  }
  cost.share = cost.pairs > 0 ? static_cast<double>(cost.candidates) / static_cast<double>(cost.pairs) : 0.0;
  std::int32_t previousM = 0;
  for (const CloseLevel& level : levels) {
    cost.allPairsWork += static_cast<double>(level.m - previousM + 2);
    previousM = level.m;
  }
  cost.gridPays = cost.pairs > 0 && static_cast<double>(cost.candidates) * kCandidateWork <
                                        static_cast<double>(cost.pairs) * cost.allPairsWork;
  return cost;
}

namespace {

// One thread's tables: kDistanceCells 64-bit counts per level (only the
// cells up to a level's bound are ever touched), and what it checked.
struct CloseTables {
  std::vector<std::int64_t> cells;
  CloseTally tally;
};

// What the counting threads share, read-only but for the chunk counter.
struct ClosePlan {
  const Grid* grids = nullptr;
  const CloseGridPlan* gridPlans = nullptr;
  const Chunk* chunks = nullptr;
  int chunkCount = 0;
  std::atomic<int>* nextChunk = nullptr;
  PassProgress* progress = nullptr;
  KernelEntry kernel{};

  bool cancelled() const { return progress != nullptr && progress->cancel.load(std::memory_order_relaxed); }
};

// Each reference of the chunk against the rest of its box and the boxes
// after it (see Runs), by the kernel.
bool countChunk(const ClosePlan& plan, const Chunk& chunk, CloseTables& tables) {
  const Grid& grid = plan.grids[chunk.grid];
  const CloseGridPlan& gridPlan = plan.gridPlans[chunk.grid];
  std::int64_t* cells = tables.cells.data() + static_cast<std::size_t>(grid.firstLevel) * kCloseCellStride;
  const std::int64_t* boxStart = grid.boxStart.data();
  const std::int64_t boxes = grid.shape.boxes();
  std::int64_t box = std::upper_bound(boxStart, boxStart + boxes + 1, chunk.first) - boxStart - 1;
  for (std::int64_t p = chunk.first; p < chunk.end; ++p) {
    if (plan.cancelled()) return false;
    while (boxStart[box + 1] <= p) ++box;
    const Runs runs = runsOf(grid.shape, boxStart, box);
    plan.kernel.closeRun(gridPlan, p, p + 1, runs.firstEnd, cells, tables.tally);
    for (int r = 0; r < runs.count; ++r)
      plan.kernel.closeRun(gridPlan, p, runs.first[r], runs.end[r], cells, tables.tally);
  }
  return true;
}

void countChunks(const ClosePlan& plan, CloseTables& tables) {
  for (;;) {
    const int c = plan.nextChunk->fetch_add(1, std::memory_order_relaxed);
    if (c >= plan.chunkCount) return;
    const Chunk& chunk = plan.chunks[c];
    if (!countChunk(plan, chunk, tables)) return;
    if (plan.progress != nullptr) plan.progress->done.fetch_add(chunk.candidates, std::memory_order_relaxed);
  }
}

}  // namespace

struct ClosePairCounter::Workspace {
  std::vector<CloseLevel> levels;
  std::vector<int> jobLevel;
  std::vector<int> sortedOf;
  std::vector<Grid> grids;
  std::vector<CloseLevelPlan> levelPlans;
  std::vector<CloseGridPlan> gridPlans;
  std::vector<std::int64_t> boxOfVector;
  std::vector<Chunk> chunks;
  std::vector<CloseTables> tables;
  std::int64_t lastCandidates = 0;
  std::int64_t lastClose = 0;

  void buildGrid(const Series& series, std::int32_t t, double r2, int first, int end, Grid& grid);
  void planChunks(int target, PassShare share);
  void countOnThreads(const ClosePlan& plan, int threadCount);
};

void ClosePairCounter::Workspace::buildGrid(const Series& series, std::int32_t t, double r2, int first, int end,
                                            Grid& grid) {
  const CloseLevel& smallest = levels[static_cast<std::size_t>(first)];
  grid.firstLevel = first;
  grid.endLevel = end;
  grid.stride = levels[static_cast<std::size_t>(end - 1)].m;
  grid.shape = shapeOf(series, t, smallest.m, smallest.last, r2);
  const GridShape& shape = grid.shape;
  boxStartsOf(series, t, shape, grid.boxStart, &boxOfVector);
  const auto placed = static_cast<std::size_t>(grid.boxStart.back());
  const auto padded = placed + static_cast<std::size_t>(kClosePadding);
  grid.index.assign(padded, 0);
  grid.coords.assign(padded * static_cast<std::size_t>(grid.stride), 0.0);
  // Positions are handed out box by box in increasing j; the starts are
  // moved along as they go and restored after.
  std::vector<std::int64_t>& next = grid.boxStart;
  const std::int64_t n = series.count;
  for (std::int64_t j = 1; j <= shape.members; ++j) {
    const std::int64_t box = boxOfVector[static_cast<std::size_t>(j)];
    if (box < 0) continue;
    const auto p = static_cast<std::size_t>(next[static_cast<std::size_t>(box)]++);
    grid.index[p] = static_cast<std::int32_t>(j);
    for (std::int32_t k = 0; k < grid.stride; ++k) {
      const std::int64_t at = j + static_cast<std::int64_t>(k) * t;
      grid.coords[static_cast<std::size_t>(k) * padded + p] = at <= n ? series.at(at) : 0.0;
    }
  }
  for (std::size_t b = next.size() - 1; b > 0; --b) next[b] = next[b - 1];
  next[0] = 0;
}

void ClosePairCounter::Workspace::planChunks(int target, PassShare share) {
  // Every participant plans the same chunks, then keeps its own.
  std::vector<Chunk> all;
  std::int64_t total = 0;
  std::vector<std::int64_t> perGrid;
  for (const Grid& grid : grids) {
    perGrid.push_back(candidatesOf(grid.shape, grid.boxStart));
    total += perGrid.back();
  }
  const std::int64_t size = std::max<std::int64_t>(1, total / std::max(target, 1));
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const Grid& grid = grids[g];
    const std::int64_t boxes = grid.shape.boxes();
    Chunk chunk{static_cast<int>(g), 0, 0, 0};
    for (std::int64_t box = 0; box < boxes; ++box) {
      const std::int64_t start = grid.boxStart[static_cast<std::size_t>(box)];
      const std::int64_t stop = grid.boxStart[static_cast<std::size_t>(box + 1)];
      if (start == stop) continue;
      const Runs runs = runsOf(grid.shape, grid.boxStart.data(), box);
      const std::int64_t others = runs.others();
      for (std::int64_t p = start; p < stop; ++p) {
        chunk.candidates += static_cast<std::uint64_t>(runs.firstEnd - p - 1 + others);
        chunk.end = p + 1;
        if (static_cast<std::int64_t>(chunk.candidates) >= size) {
          all.push_back(chunk);
          chunk = Chunk{static_cast<int>(g), p + 1, p + 1, 0};
        }
      }
    }
    if (chunk.end > chunk.first) all.push_back(chunk);
  }
  chunks.clear();
  for (std::size_t c = static_cast<std::size_t>(share.share); c < all.size(); c += static_cast<std::size_t>(share.parts))
    chunks.push_back(all[c]);
}

void ClosePairCounter::Workspace::countOnThreads(const ClosePlan& plan, int threadCount) {
  // A thread that cannot be started leaves its chunks to the others.
  runOnThreads(threadCount, [&](int w) { countChunks(plan, tables[static_cast<std::size_t>(w)]); });
}

ClosePairCounter::ClosePairCounter(int threads)
    : threads_(threads > 0 ? threads : availableCores()), workspace_(std::make_unique<Workspace>()) {}

ClosePairCounter::~ClosePairCounter() = default;

std::int64_t ClosePairCounter::lastCandidates() const { return workspace_->lastCandidates; }
std::int64_t ClosePairCounter::lastClosePairs() const { return workspace_->lastClose; }

CloseCountEnd ClosePairCounter::countCells(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                                           std::int64_t theiler, double r2, std::span<std::int64_t> cells,
                                           PassProgress* progress, PassShare share) {
  Workspace& ws = *workspace_;
  ws.lastCandidates = 0;
  ws.lastClose = 0;
  if (progress != nullptr) {
    progress->done.store(0, std::memory_order_relaxed);
    progress->total.store(0, std::memory_order_relaxed);
  }
  std::fill(cells.begin(), cells.end(), 0);
  if (cells.size() != cellCountsSize(jobs.size()) || !validArguments(t, r2, share)) return CloseCountEnd::invalid;
  try {
    if (!planLevels(series, t, jobs, theiler, ws.levels, ws.jobLevel)) return CloseCountEnd::invalid;
    const bool cancelledBefore = progress != nullptr && progress->cancel.load();
    if (cancelledBefore) return CloseCountEnd::cancelled;
    if (ws.levels.empty() || !(r2 > 0.0)) return CloseCountEnd::complete;

    const auto ranges = gridLevels(ws.levels);
    ws.grids.resize(ranges.size());
    for (std::size_t g = 0; g < ranges.size(); ++g)
      ws.buildGrid(series, t, r2, ranges[g].first, ranges[g].second, ws.grids[g]);
    // At least 256 chunks, so that progress moves in steps well under one
    // per cent and the threads end together.
    ws.planChunks(std::max(threads_ * 32, 256), share);
    if (progress != nullptr) {
      std::uint64_t total = 0;
      for (const Chunk& chunk : ws.chunks) total += chunk.candidates;
      progress->total.store(total, std::memory_order_relaxed);
    }
    const int threadCount = static_cast<int>(std::clamp<std::size_t>(ws.chunks.size(), 1, static_cast<std::size_t>(threads_)));
    ws.tables.resize(static_cast<std::size_t>(threadCount));
    for (CloseTables& table : ws.tables) {
      table.cells.assign(ws.levels.size() * static_cast<std::size_t>(kCloseCellStride), 0);
      table.tally = {};
    }
    // The grids as the kernel reads them, with their levels.
    ws.levelPlans.clear();
    for (const CloseLevel& level : ws.levels) ws.levelPlans.push_back({level.m, level.rat, level.last});
    ws.gridPlans.clear();
    for (const Grid& grid : ws.grids) {
      CloseGridPlan gridPlan;
      gridPlan.coords = grid.coords.data();
      gridPlan.stride = static_cast<std::int64_t>(grid.index.size());
      gridPlan.index = grid.index.data();
      // The kernel sums the first two coordinates before it looks further.
      gridPlan.axes = std::min(grid.shape.axes, 2);
      gridPlan.levels = ws.levelPlans.data() + grid.firstLevel;
      gridPlan.levelCount = grid.endLevel - grid.firstLevel;
      gridPlan.r2 = r2;
      gridPlan.theiler = std::max<std::int64_t>(theiler, 0);
      ws.gridPlans.push_back(gridPlan);
    }

    std::atomic<int> nextChunk{0};
    ClosePlan plan;
    plan.grids = ws.grids.data();
    plan.gridPlans = ws.gridPlans.data();
    plan.chunks = ws.chunks.data();
    plan.chunkCount = static_cast<int>(ws.chunks.size());
    plan.nextChunk = &nextChunk;
    plan.progress = progress;
    // The kernel the process counts all pairs with: the same operations
    // in every kernel, so the choice changes only the speed.
    plan.kernel = kernelFor(kernelChoiceForSetting(std::getenv(kKernelVariable)).set);
    ws.countOnThreads(plan, threadCount);
    if (plan.cancelled()) return CloseCountEnd::cancelled;

    ws.sortedOf.assign(ws.levels.size(), 0);
    for (std::size_t g = 0; g < ws.levels.size(); ++g)
      ws.sortedOf[static_cast<std::size_t>(ws.levels[g].id)] = static_cast<int>(g);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      if (ws.jobLevel[j] < 0) continue;
      const auto g = static_cast<std::size_t>(ws.sortedOf[static_cast<std::size_t>(ws.jobLevel[j])]);
      std::int64_t* out = cells.data() + cellCountsSize(j);
      for (const CloseTables& table : ws.tables)
        for (std::size_t cell = 0; cell < static_cast<std::size_t>(kDistanceCells); ++cell)
          out[cell] += table.cells[g * kCloseCellStride + cell];
    }
    for (const CloseTables& table : ws.tables) {
      ws.lastCandidates += table.tally.candidates;
      ws.lastClose += table.tally.close;
    }
    return CloseCountEnd::complete;
  } catch (const std::bad_alloc&) {
    std::fill(cells.begin(), cells.end(), 0);
    ws.grids.clear();
    ws.grids.shrink_to_fit();
    return CloseCountEnd::outOfMemory;
  }
}

}  // namespace corrsum
