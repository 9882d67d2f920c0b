#include "driver/pair_counting.h"

#include <span>
#include <vector>

#include "engine/correlation_curve.h"
#include "engine/pair_counter.h"
#include "engine/pair_histogram.h"

namespace corrsum {
namespace {

// The first job with pairs counts, in one pass, itself and every later job
// (they all share T); later jobs only collect their counts. Nothing is
// printed or created by the pass, so the console and the files of the run
// stay those of a job-by-job run; only the counting of later jobs moves
// earlier.
class FastCounting final : public PairCounting {
 public:
  const CountingJob& countJob(const RunTables& tables, std::size_t index, const DistanceScale&) override {
    if (counted_.empty()) countFrom(tables, index);
    return counted_[index];
  }

 private:
  // Jobs before `first` have no pairs and stay empty. A later job whose
  // scale forms no bins gets zero counts; its own turn ends the run before
  // it asks for them.
  void countFrom(const RunTables& tables, std::size_t first) {
    const auto& jobs = tables.parameters.jobs;
    counted_.assign(jobs.size(), CountingJob{});
    for (std::size_t j = first; j < jobs.size(); ++j) {
      counted_[j].m = jobs[j].ndim;
      counted_[j].scale = prepareScale(tables.extremes, jobs[j].ndim, tables.parameters.rangeFlag);
    }
    counter_.count(tables.series, tables.parameters.decorrelationTime, std::span(counted_).subspan(first));
  }

  FastPairCounter counter_;
  std::vector<CountingJob> counted_;
};

class ReferenceCounting final : public PairCounting {
 public:
  const CountingJob& countJob(const RunTables& tables, std::size_t index, const DistanceScale& scale) override {
    job_.m = tables.parameters.jobs[index].ndim;
    job_.scale = scale;
    histogram_.clear();
    job_.pairs = countPairsReference(tables.series, job_.m, tables.parameters.decorrelationTime, scale, histogram_);
    job_.counts = accumulateAndSample(histogram_);
    return job_;
  }

 private:
  PairHistogram histogram_;
  CountingJob job_;
};

}  // namespace

CountingEngine countingEngineNamed(const char* setting) {
  return setting != nullptr && std::string_view(setting) == "reference" ? CountingEngine::reference
                                                                         : CountingEngine::fast;
}

std::unique_ptr<PairCounting> makePairCounting(CountingEngine engine) {
  if (engine == CountingEngine::reference) return std::make_unique<ReferenceCounting>();
  return std::make_unique<FastCounting>();
}

}  // namespace corrsum
