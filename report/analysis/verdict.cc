/*
 * Turns a Judgement into one English sentence. verdictText picks the wording by reason: the two
 * withheld conclusions (the Eckmann-Ruelle limit and the Takens disagreement) are worded there,
 * and every other reason goes to slopesSentence, which draws on testText, remedyText and
 * fallbackClause. With evidence, the stop is taken off and the Takens disagreement, the
 * Eckmann-Ruelle note and Cao's clause are added before one final stop. Without evidence, the
 * slopes' sentence is returned as it is. conclusionName and the two significance checks stand
 * apart and share no state.
 */
#include "report/analysis/verdict.h"

#include "report/analysis/number_text.h"

namespace corrsum::report {
namespace {

// Drops one trailing '.' so that a whole sentence can take more clauses; an empty string, or one
// without a stop, comes back unchanged.
std::string withoutStop(std::string s) {
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// "D = 1.208 ranks 1 of 20 among 19 IAAFT surrogates (theirs 2.931 to
// 3.262 over the same range; 4 of them lower bounds, with no pair as close
// as its bottom), p = 0.050"; over the fallback stretch the statistic is
// the mean slope of ln C there.
std::string testText(const TestSummary& t) {
  // The fallback wording needs both `fallback` and `low`, and `high` is read unchecked, so it must
  // be set whenever `low` is; otherwise the text falls back to "D = ".
  const std::string statistic = t.fallback && t.low ? "the mean slope of ln C over ln r = " + fixedText(*t.low, 2) +
                                                          " to " + fixedText(*t.high, 2) + " is " +
                                                          fixedText(t.data) + " and"
                                                    : "D = " + fixedText(t.data);
  // Both ends must be present; if either is missing the range reads "none".
  const std::string theirs =
      t.lowest && t.highest ? fixedText(*t.lowest) + " to " + fixedText(*t.highest) : std::string("none");
  // No clause when no statistic is a lower bound; "every one" when all `count` are; otherwise
  // their number, e.g. 4 of 19 gives "; 4 of them lower bounds, ...".
  const std::string bounds =
      t.lowerBounds == 0 ? std::string()
      : t.lowerBounds == t.count
          ? "; every one a lower bound, with no pair as close as its bottom"
          : "; " + std::to_string(t.lowerBounds) + " of them lower bounds, with no pair as close as its bottom";
  // The data join the surrogates in the ranking, so the rank is out of count + 1: 19 surrogates
  // give "ranks 1 of 20".
  return statistic + " ranks " + std::to_string(t.rank) + " of " + std::to_string(t.count + 1) + " among " +
         std::to_string(t.count) + " IAAFT surrogates (theirs " + theirs + " over the same range" + bounds +
         "), p = " + fixedText(t.pValue, 3);
}

// Worded only for the remedies a notConverged sentence can end with; the four cases listed last
// return an empty string.
std::string remedyText(const Judgement& j, const OptionNames& names) {
  switch (j.remedy) {
    case Remedy::moreDimensions:
      return "give more embedding dimensions";
    case Remedy::lessNoise:
      // Without a noise scale this prints 0.00.
      return "noise dominates below ln r = " + fixedText(j.noiseLnR.value_or(0.0), 2) +
             ": more values or less noise would leave a wider range above it";
    case Remedy::widerRange:
      return "more values would widen the usable range";
    case Remedy::moreValues:
      return "more values would decide it";
    case Remedy::higherDimensions:
      return "embedding dimensions beyond twice D would decide it";
    case Remedy::settlePlateau:
      // names.theiler is the front end's own spelling of the option, e.g. "--theiler"; j.theiler
      // is the window the curves left out.
      return "more values, a larger " + std::string(names.theiler) + " than " + std::to_string(j.theiler) +
             " or a different delay would decide whether the plateau settles";
    case Remedy::none:
    case Remedy::stationaryStretch:
    case Remedy::runSurrogates:
    case Remedy::moreSurrogates:
      break;
  }
  return std::string();
}

// The fallback test's finding in a sentence that has no D to give.
std::string fallbackClause(const Judgement& j) {
  // Without a test there is no clause, whatever j.fallback says.
  if (!j.test) return std::string();
  switch (j.fallback) {
    case FallbackFinding::none:
      break;
    case FallbackFinding::below:
      return "; " + testText(*j.test) + ", below them, so not linear noise";
    case FallbackFinding::tooSmall:
      // kSignificance printed to two decimals is "0.05". The best possible p with K surrogates is
      // 1 / (K + 1), so it takes 19 surrogates to reach 1 / 20.
      return "; " + testText(*j.test) + ", a test too small to reach p <= " + fixedText(kSignificance, 2) +
             " (that needs at least 19 surrogates)";
    case FallbackFinding::flatSlope:
      // Surrogates of a nearly periodic series look as low-dimensional as
      // it does, and the test cannot tell.
      return "; " + testText(*j.test) + ", but the mean slope rises by only " + fixedText(j.test->rise.value_or(0.0), 2) +
             " per dimension over the usable stretch, so the surrogates look as low-dimensional as the data (as "
             "those of a nearly periodic series do) and the test cannot tell";
  }
  return std::string();
}

// The sentence from the slopes and the surrogate test, with its stop.
std::string slopesSentence(const Judgement& j, const OptionNames& names) {
  const ConvergenceVerdict& convergence = j.convergence;
  // Each piece is empty when its source is absent, so the cases below can join them
  // unconditionally.
  const std::string noise =
      j.noiseLnR ? " above the noise scale ln r = " + fixedText(*j.noiseLnR, 2) : std::string();
  const std::string test = j.test ? testText(*j.test) : std::string();
  const std::string value = convergence.value ? dimensionText(convergence) + noise : std::string();
  switch (j.reason) {
    case Reason::cancelled:
      return "undetermined: the count was cancelled.";
    case Reason::belowSurrogates:
      // 100 × 0.05 with no decimals prints "5 %".
      return "low-dimensional: " + value + "; " + test + ", significant at " + fixedText(100.0 * kSignificance, 0) +
             " %.";
    case Reason::noiseAtEveryScale:
      return "not low-dimensional: " + j.rangeReason +
             ", as noise does: no scale shows a dimension that stays below the embedding dimension.";
    case Reason::risesWithNdim:
      // convergenceStatement's own stop is removed so that the noise comparison can follow it.
      return "not low-dimensional: " + withoutStop(convergenceStatement(convergence)) +
             ", rising with NDIM as noise does.";
    case Reason::likeLinearNoise:
      return "not low-dimensional: the curves are indistinguishable from linear stochastic surrogates; no common "
             "range (" +
             convergence.rangeReason + "), and over the stretch every series has " + test +
             ", while it rises with NDIM by " + fixedText(j.test ? j.test->rise.value_or(0.0) : 0.0, 2) +
             " per dimension over the usable stretch, so nothing tells the series from linearly correlated noise "
             "with its spectrum and distribution.";
    case Reason::amongSurrogates:
      return "not low-dimensional: " + value + " does not lie below the surrogates: " + test +
             ", so the curves do not tell the series from linearly correlated noise with its spectrum and "
             "distribution.";
    case Reason::notStationary:
      return "undetermined: the series is " + j.stationarityNote +
             "; the correlation sum and the IAAFT surrogates assume a stationary series: analyse a stationary "
             "stretch, or the increments.";
    case Reason::notConverged:
      // Chains the convergence statement, the noise scale, the fallback test's finding and the
      // remedy, then one stop.
      return "undetermined: " + withoutStop(convergenceStatement(convergence)) + noise + fallbackClause(j) + "; " +
             remedyText(j, names) + ".";
    case Reason::notTested:
      // names.surrogates is placed straight before "19", so it carries its own separator:
      // "--surrogates " gives "run --surrogates 19 or more".
      return "undetermined: " + value + ", not tested against surrogates: run " + std::string(names.surrogates) +
             "19 or more to decide it.";
    case Reason::testWithoutValue:
      return "undetermined: " + value + ", but the surrogate test has no value of the data to compare.";
    case Reason::testTooSmall:
      return "undetermined: " + value + "; " + test + ": with " + std::to_string(j.test ? j.test->count : 0) +
             " surrogates the test is too small to reach p <= " + fixedText(kSignificance, 2) +
             " (that needs at least 19): run more surrogates to decide it.";
    case Reason::atEckmannRuelleLimit:
    case Reason::takensDisagrees:
      // These two reasons are worded in verdictText; reaching here gives an empty string.
      break;
  }
  return std::string();
}

// "the Takens-Theiler maximum-likelihood estimate 1.22 in [1.20, 1.24] over
// NDIM 3 to 6 at the top of the common range".
std::string takensText(const TakensComparison& c, const ConvergenceVerdict& convergence) {
  return "the Takens-Theiler maximum-likelihood estimate " + fixedText(c.dimension) + " in [" + fixedText(c.low) +
         ", " + fixedText(c.high) + "] over " + dimensionsText(convergence.compared) +
         " at the top of the common range";
}

// The clause Cao's E2 adds to a sentence: supporting evidence, or a word
// of caution where it speaks against the conclusion.
std::string caoClause(const CaoSign& cao, Conclusion conclusion) {
  // A stochastic-looking E2 is introduced with "yet" only against a low-dimensional conclusion,
  // where it speaks against it.
  if (cao.stochastic) {
    return conclusion == Conclusion::lowDimensional ? "; yet Cao's E2 stays near 1 at every m, as for stochastic data"
                                                    : "; Cao's E2 stays near 1 at every m, as for stochastic data";
  }
  const std::string departs =
      "Cao's E2 departs from 1 (" + fixedText(cao.farthest, 2) + " at m = " + std::to_string(cao.at) + ")";
  // Against lowDimensional the departure supports it ("determinism"); against notLowDimensional it
  // is a caution ("though"); undetermined falls through to the neutral wording after the switch.
  switch (conclusion) {
    case Conclusion::lowDimensional:
      return "; " + departs + ": determinism";
    case Conclusion::notLowDimensional:
      return "; though " + departs;
    case Conclusion::undetermined:
      break;
  }
  return "; " + departs + ", a sign of determinism";
}

}  // namespace

std::string conclusionName(Conclusion c) {
  switch (c) {
    case Conclusion::lowDimensional:
      return "low_dimensional";
    case Conclusion::notLowDimensional:
      return "not_low_dimensional";
    case Conclusion::undetermined:
      return "undetermined";
  }
  // Reached only for a value outside the three enumerators.
  return "undetermined";
}

// The 1e-12 margin lets 1 / 20, computed in floating point, count as 0.05; 2 / 20 = 0.1 still
// fails.
bool reachesSignificance(double pValue) { return pValue <= kSignificance + 1e-12; }

// The best rank, 1, gives p = 1 / (count + 1): 19 gives 0.05, which passes; 18 gives about 0.0526,
// which fails.
bool canReachSignificance(int count) { return reachesSignificance(1.0 / (count + 1)); }

std::string verdictText(const Judgement& j, const OptionNames& names) {
  std::string sentence;
  switch (j.reason) {
    case Reason::atEckmannRuelleLimit:
      sentence = "undetermined: " + dimensionText(j.convergence) + ", but " + j.eckmannRuelleNote +
                 ": so many points cannot show a larger dimension, so the value may be the limit itself";
      break;
    case Reason::takensDisagrees:
      sentence = "undetermined: " + dimensionText(j.convergence) + " from the slopes, but " +
                 takensText(*j.takensDisagreement, j.convergence) +
                 " disagrees with it beyond both uncertainties, so the range is no clean scaling region";
      break;
    default:
      sentence = slopesSentence(j, names);
      // Without evidence, the slopes' sentence already ends in its stop and is final.
      if (!j.withEvidence) return sentence;
      sentence = withoutStop(std::move(sentence));
      break;
  }
  // Skipped when the disagreement is already the reason, so it is not said twice; the
  // Eckmann-Ruelle note below follows the same rule.
  if (j.takensDisagreement && j.reason != Reason::takensDisagrees) {
    sentence += "; " + takensText(*j.takensDisagreement, j.convergence) + " disagrees with the slopes' D";
  }
  if (!j.eckmannRuelleNote.empty() && j.reason != Reason::atEckmannRuelleLimit) {
    sentence += "; " + j.eckmannRuelleNote;
  }
  if (j.cao) sentence += caoClause(*j.cao, j.conclusion);
  return sentence + ".";
}

}  // namespace corrsum::report
