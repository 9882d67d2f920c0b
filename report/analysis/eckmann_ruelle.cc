/*
 * Places a correlation dimension against the Eckmann-Ruelle limit 2 log10 N and words the finding.
 * checkEckmannRuelle fills the limit, the standing, both point counts and the note, and
 * limitStandingName names a standing.
 */
#include "report/analysis/eckmann_ruelle.h"

#include <cmath>

#include "report/analysis/number_text.h"

namespace corrsum::report {

std::string limitStandingName(LimitStanding standing) {
  switch (standing) {
    case LimitStanding::near:
      return "near";
    case LimitStanding::above:
      return "above";
    case LimitStanding::below:
      // below falls through to the return after the switch, so a value outside the enumerators
      // also reads as below.
      break;
  }
  return "below";
}

EckmannRuelleCheck checkEckmannRuelle(double dimension, double points) {
  EckmannRuelleCheck check;
  check.limit = 2.0 * std::log10(points);
  // D equal to the limit counts as above, and near needs D strictly above limit - margin. With N =
  // 10000 the limit is 8, so D = 7.5 is below and D = 7.6 is near.
  check.standing = dimension >= check.limit                               ? LimitStanding::above
                   : dimension > check.limit - kEckmannRuelleMargin ? LimitStanding::near
                                                                          : LimitStanding::below;
  check.pointsAtLimit = std::pow(10.0, dimension / 2.0);
  check.pointsNeeded = std::pow(10.0, (dimension + kEckmannRuelleMargin) / 2.0);
  const std::string head = "D = " + fixedText(dimension, 2) + " is " +
                           (check.standing == LimitStanding::below ? std::string("below")
                            : check.standing == LimitStanding::near ? std::string("near")
                                                                    : std::string("at or above")) +
                           " the limit 2 log10 N = " + fixedText(check.limit, 2) + " of " + fixedText(points, 0) +
                           " points";
  // A below note stops at where D stands; near and above notes add pointsNeeded rounded up,
  // 11220.2 giving 11221.
  check.note = check.standing == LimitStanding::below
                   ? head
                   : head + "; " + fixedText(std::ceil(check.pointsNeeded), 0) + " points would put it clear of the limit";
  return check;
}

}  // namespace corrsum::report
