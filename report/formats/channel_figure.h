// The overview figure of a run of several channels: each channel's D with
// its error bar, the surrogates' band behind it and the conclusion marked.
#pragma once

#include <span>
#include <string>

#include "report/formats/channel_summary.h"
#include "report/formats/figure.h"
#include "report/outcome.h"

namespace corrsum::report {

/// The overview as SVG: one column per channel in the order given, named
/// below the axis; a grey bar from the lowest to the highest surrogate
/// statistic where the test was formed over a common range (there it is a
/// D, comparable with the data's); the converged D as a dot with its
/// error bar, coloured by the conclusion (blue low-dimensional, red not
/// low-dimensional, grey undetermined); a channel without a converged D
/// gets its conclusion's mark on the axis, and a failed one an "x" there.
/// A legend says which is which. Drawn as the report's other figures are:
/// text as outlines, nothing clipped or translucent, the same input giving
/// the same bytes. Fails with "cannot draw the figure: " and cairo's
/// reason.
Outcome<RenderedFigure> renderChannelOverview(const std::string& title, std::span<const ChannelSummary> channels);

}  // namespace corrsum::report
