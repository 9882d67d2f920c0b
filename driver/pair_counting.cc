#include "driver/pair_counting.h"

#include <span>
#include <vector>

#include "engine/correlation_curve.h"
#include "engine/pair_counter.h"
#include "engine/pair_histogram.h"

namespace corrsum {
namespace {

// The first job asked for counts every job of the run in one pass (they
// all share T): the counter fills the jobs by their index, so each later
// job only collects its counts. Nothing is printed or created by the pass,
// so the console and the files of the run stay those of a job-by-job run;
// only the counting of later jobs moves earlier. Jobs without pairs and
// jobs whose scale forms no bins get zero counts; such a job's own turn
// never asks for them (the run reports it first).
class FastCounting final : public PairCounting {
 public:
  const CountingJob& countJob(const RunTables& tables, std::size_t index, const DistanceScale&) override {
    if (counted_.empty()) countAll(tables);
    return counted_[index];
  }

 private:
  void countAll(const RunTables& tables) {
    const auto& jobs = tables.parameters.jobs;
    counted_.assign(jobs.size(), CountingJob{});
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      counted_[j].m = jobs[j].ndim;
      counted_[j].scale = prepareScale(tables.extremes, jobs[j].ndim, tables.parameters.rangeFlag);
    }
    counter_.count(tables.series, tables.parameters.decorrelationTime, counted_);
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

CountingStrategy countingEngineNamed(const char* setting) {
  return setting != nullptr && std::string_view(setting) == "reference" ? CountingStrategy::reference
                                                                         : CountingStrategy::fast;
}

std::unique_ptr<PairCounting> makePairCounting(CountingStrategy engine) {
  if (engine == CountingStrategy::reference) return std::make_unique<ReferenceCounting>();
  return std::make_unique<FastCounting>();
}

}  // namespace corrsum
