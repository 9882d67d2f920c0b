#include "report/analysis/cao.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>
#include <thread>

#include "engine/worker_threads.h"
#include "engine/fast_pair_counter.h"
#include "report/analysis/number_text.h"
#include "report/analysis/series_checks.h"

namespace corrsum::report {

namespace {

// A leaf holds at most this many vectors: few enough that a query scans
// little beyond its neighbourhood, enough that the tree stays shallow.
constexpr std::int64_t kLeafSize = 12;
// Queries are handed to the threads in chunks of this many points.
constexpr std::int64_t kQueryChunk = 2048;

// The neighbour found for one point: its index (-1 for none) and distance.
struct Neighbour {
  std::int64_t index = -1;
  double distance = std::numeric_limits<double>::infinity();

  // Nearer, or as near with a lower index: the order that makes the choice
  // independent of the order in which candidates are met.
  bool improvedBy(double d, std::int64_t j) const { return d < distance || (d == distance && j < index); }
};

// The maximum-norm distance of vectors a and b (dim coordinates each),
// giving up with infinity once it exceeds `bound`.
double boundedDistance(const double* a, const float* b, int dim, double bound) {
  double largest = 0.0;
  for (int k = 0; k < dim; ++k) {
    largest = std::max(largest, std::fabs(a[k] - static_cast<double>(b[k])));
    if (largest > bound) return std::numeric_limits<double>::infinity();
  }
  return largest;
}

// An exact k-d tree over the delay vectors of one dimension in the maximum
// norm: each inner node splits its vectors at the median of the coordinate
// that spreads most; the coordinates are stored in tree order so that a
// leaf's vectors lie together in memory.
class DelayVectorTree {
 public:
  DelayVectorTree(std::span<const float> values, int dim, int delay, std::int64_t count)
      : dim_(dim), order_(static_cast<std::size_t>(count)) {
    for (std::int64_t i = 0; i < count; ++i) order_[static_cast<std::size_t>(i)] = i;
    std::vector<float> raw(static_cast<std::size_t>(count) * static_cast<std::size_t>(dim));
    for (std::int64_t i = 0; i < count; ++i)
      for (int k = 0; k < dim; ++k)
        raw[static_cast<std::size_t>(i * dim + k)] = values[static_cast<std::size_t>(i + k * delay)];
    build(raw, 0, count);
    coords_.resize(raw.size());
    for (std::int64_t p = 0; p < count; ++p)
      std::copy_n(raw.begin() + order_[static_cast<std::size_t>(p)] * dim, dim,
                  coords_.begin() + p * dim);
  }

  // The nearest vector to `query` (the coordinates of vector i) other than
  // those within `theiler` of i and those at distance 0.
  Neighbour nearest(const double* query, std::int64_t i, int theiler) const {
    Neighbour best;
    search(0, query, i, theiler, best);
    return best;
  }

 private:
  struct Node {
    std::int64_t begin = 0, end = 0;  // the vectors in tree order
    int axis = -1;                    // -1: a leaf
    double split = 0.0;
    std::int32_t left = -1, right = -1;
  };

  std::int32_t build(const std::vector<float>& raw, std::int64_t begin, std::int64_t end) {
    const auto at = [&](std::int64_t v, int k) { return raw[static_cast<std::size_t>(v * dim_ + k)]; };
    const auto self = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back({begin, end, -1, 0.0, -1, -1});
    if (end - begin <= kLeafSize) return self;
    int axis = 0;
    float widest = -1.0f;
    for (int k = 0; k < dim_; ++k) {
      float low = std::numeric_limits<float>::infinity(), high = -low;
      for (std::int64_t p = begin; p < end; ++p) {
        const float v = at(order_[static_cast<std::size_t>(p)], k);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      if (high - low > widest) {
        widest = high - low;
        axis = k;
      }
    }
    if (!(widest > 0.0f)) return self;  // all equal: a leaf of any size
    const std::int64_t middle = begin + (end - begin) / 2;
    const auto first = order_.begin() + begin;
    std::nth_element(first, order_.begin() + middle, order_.begin() + end,
                     [&](std::int64_t a, std::int64_t b) { return at(a, axis) < at(b, axis); });
    const double split = at(order_[static_cast<std::size_t>(middle)], axis);
    const std::int32_t left = build(raw, begin, middle);
    const std::int32_t right = build(raw, middle, end);
    Node& node = nodes_[static_cast<std::size_t>(self)];
    node.axis = axis;
    node.split = split;
    node.left = left;
    node.right = right;
    return self;
  }

  void search(std::int32_t at, const double* query, std::int64_t i, int theiler, Neighbour& best) const {
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    if (node.axis < 0) {
      for (std::int64_t p = node.begin; p < node.end; ++p) {
        const std::int64_t j = order_[static_cast<std::size_t>(p)];
        if (j - i <= theiler && i - j <= theiler) continue;
        const double d = boundedDistance(query, coords_.data() + p * dim_, dim_, best.distance);
        if (d > 0.0 && best.improvedBy(d, j)) best = {j, d};
      }
      return;
    }
    // Left holds coordinates <= split, right >= split: a vector across the
    // split lies at least |query - split| away.
    const double gap = query[node.axis] - node.split;
    const std::int32_t nearSide = gap < 0.0 ? node.left : node.right;
    const std::int32_t farSide = gap < 0.0 ? node.right : node.left;
    search(nearSide, query, i, theiler, best);
    if (std::fabs(gap) <= best.distance) search(farSide, query, i, theiler, best);
  }

  int dim_;
  std::vector<std::int64_t> order_;
  std::vector<float> coords_;
  std::vector<Node> nodes_;
};

// Runs work(first, last) over chunks of [0, count) on `threads` threads (the
// calling one among them); a thread that cannot be started leaves its
// chunks to the others.
template <typename Work>
void forChunks(std::int64_t count, int threads, const Work& work) {
  std::atomic<std::int64_t> next{0};
  runOnThreads(threads, [&](int) {
    for (std::int64_t first; (first = next.fetch_add(kQueryChunk)) < count;)
      work(first, std::min(count, first + kQueryChunk));
  });
}

std::optional<double> ratio(double above, double below) {
  if (!(below > 0.0)) return std::nullopt;
  return above / below;
}

std::string optionalText(const std::optional<double>& value) { return value ? fixedText(*value, 2) : "undefined"; }

}  // namespace

std::int64_t nearestNeighbourByScan(std::span<const float> values, int dim, int delay, std::int64_t count,
                                    std::int64_t i, int theiler) {
  Neighbour best;
  for (std::int64_t j = 0; j < count; ++j) {
    if (j - i <= theiler && i - j <= theiler) continue;
    double d = 0.0;
    for (int k = 0; k < dim; ++k)
      d = std::max(d, std::fabs(static_cast<double>(values[static_cast<std::size_t>(i + k * delay)]) -
                                static_cast<double>(values[static_cast<std::size_t>(j + k * delay)])));
    if (d > 0.0 && best.improvedBy(d, j)) best = {j, d};
  }
  return best.index;
}

CaoResult caoEmbedding(std::span<const float> values, const CaoOptions& options) {
  CaoResult result;
  const auto n = static_cast<std::int64_t>(values.size());
  result.delay = options.delay;
  if (options.delay < 1 || options.maxDimension < 1) {
    result.refusal = "the delay (" + std::to_string(options.delay) + ") and the largest dimension (" +
                     std::to_string(options.maxDimension) + ") must be at least 1";
    return result;
  }
  for (std::int64_t i = 0; i < n; ++i)
    if (!std::isfinite(values[static_cast<std::size_t>(i)])) {
      result.refusal = "value " + std::to_string(i + 1) + " is not a finite number";
      return result;
    }
  result.theiler = theilerWindowOf(values, options.theiler);
  if (result.theiler < 0) {
    result.refusal = "the Theiler window (" + std::to_string(result.theiler) + ") must not be negative";
    return result;
  }
  const int top = options.maxDimension + 1;
  const std::int64_t fewest = n - static_cast<std::int64_t>(top) * options.delay;
  if (fewest < kCaoFewestVectors + 2 * static_cast<std::int64_t>(result.theiler)) {
    result.refusal = std::to_string(n) + " values leave too few delay vectors for dimension " + std::to_string(top) +
                     " with T = " + std::to_string(options.delay) + " and a Theiler window of " +
                     std::to_string(result.theiler) + " (at least " + std::to_string(kCaoFewestVectors) +
                     " beyond twice the window)";
    return result;
  }
  const int threads = options.threads > 0 ? options.threads : availableCores();

  for (int d = 1; d <= top; ++d) {
    const std::int64_t count = n - static_cast<std::int64_t>(d) * options.delay;
    const DelayVectorTree tree(values, d, options.delay, count);
    // Every vector is a candidate neighbour, but a long record's averages
    // are taken over kCaoReferenceVectors evenly spaced references: the
    // neighbour search of noise in ten dimensions is nearly a scan, and
    // that many references fix E to a fraction of a per cent.
    const std::int64_t stride = (count + kCaoReferenceVectors - 1) / kCaoReferenceVectors;
    std::vector<double> growth(static_cast<std::size_t>(count)), next(static_cast<std::size_t>(count));
    std::vector<char> found(static_cast<std::size_t>(count));
    forChunks(count, threads, [&](std::int64_t first, std::int64_t last) {
      std::vector<double> query(static_cast<std::size_t>(d));
      for (std::int64_t i = first; i < last; ++i) {
        if (i % stride != 0) continue;
        for (int k = 0; k < d; ++k) query[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(i + k * options.delay)];
        const Neighbour nb = tree.nearest(query.data(), i, result.theiler);
        if (nb.index < 0) continue;
        const std::size_t ahead = static_cast<std::size_t>(static_cast<std::int64_t>(d) * options.delay);
        const double step = std::fabs(static_cast<double>(values[static_cast<std::size_t>(i) + ahead]) -
                                      static_cast<double>(values[static_cast<std::size_t>(nb.index) + ahead]));
        growth[static_cast<std::size_t>(i)] = std::max(nb.distance, step) / nb.distance;
        next[static_cast<std::size_t>(i)] = step;
        found[static_cast<std::size_t>(i)] = 1;
      }
    });
    // Summed in index order, whatever the threads: the same bits every run.
    double sumGrowth = 0.0, sumNext = 0.0;
    std::int64_t used = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i]) {
        sumGrowth += growth[i];
        sumNext += next[i];
        ++used;
      }
    if (used == 0) {
      result.refusal = "no delay vector of dimension " + std::to_string(d) +
                       " has a neighbour at a nonzero distance outside the Theiler window of " +
                       std::to_string(result.theiler);
      return result;
    }
    result.e.push_back(sumGrowth / static_cast<double>(used));
    result.eStar.push_back(sumNext / static_cast<double>(used));
    result.skipped.push_back(count - used);
  }

  bool stochastic = true;
  for (int d = 1; d <= options.maxDimension; ++d) {
    const auto k = static_cast<std::size_t>(d - 1);
    result.e1.push_back(ratio(result.e[k + 1], result.e[k]));
    result.e2.push_back(ratio(result.eStar[k + 1], result.eStar[k]));
    if (!result.e2.back() || !(std::fabs(*result.e2.back() - 1.0) < kCaoStochasticBand)) stochastic = false;
  }
  result.stochastic = stochastic;
  std::optional<int> saturated;
  for (int d = 1; d < options.maxDimension && !saturated; ++d) {
    const auto& here = result.e1[static_cast<std::size_t>(d - 1)];
    const auto& after = result.e1[static_cast<std::size_t>(d)];
    if (here && after && *here >= kCaoSaturation && std::fabs(*after - *here) < kCaoSteadiness) saturated = d;
  }
  if (stochastic) {
    result.verdict = "consistent with a stochastic series: E2 stays within " + fixedText(kCaoStochasticBand, 1) +
                     " of 1 at every dimension up to " + std::to_string(options.maxDimension) +
                     ", so E1 suggests no embedding dimension";
  } else if (saturated) {
    result.dimension = saturated;
    result.verdict = "deterministic (E2(1) = " + optionalText(result.e2.front()) +
                     "); E1 stops changing at d = " + std::to_string(*saturated) + " (E1 = " +
                     optionalText(result.e1[static_cast<std::size_t>(*saturated - 1)]) +
                     "): minimal embedding dimension " + std::to_string(*saturated);
  } else {
    result.verdict = "deterministic (E2(1) = " + optionalText(result.e2.front()) +
                     "), but E1 keeps changing up to d = " + std::to_string(options.maxDimension) +
                     ": no embedding dimension up to " + std::to_string(options.maxDimension) + " suffices";
  }
  return result;
}

}  // namespace corrsum::report
