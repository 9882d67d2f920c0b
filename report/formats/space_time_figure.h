// The space-time separation plot: how close pairs of delay vectors come
// against how far apart in time they lie, with the Theiler window.
#pragma once

#include <optional>
#include <string>

#include "report/analysis/space_time.h"
#include "report/formats/figure.h"
#include "report/outcome.h"

namespace corrsum::report {

struct SpaceTimePlotInput {
  std::string title;
  /// The contours, one per entry of kSpaceTimePercents.
  SpaceTimeSeparation separation;
  /// The Theiler window, drawn as a vertical line at dt = W.
  std::optional<int> theilerWindow;
};

/// The space-time separation plot: distance against dt, one line per
/// contour, W as a dashed vertical line when known.
Outcome<RenderedFigure> renderSpaceTimePlot(const SpaceTimePlotInput& input, FigureFormat format);

}  // namespace corrsum::report
