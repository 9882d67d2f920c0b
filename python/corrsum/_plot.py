"""The figure of an analysis, drawn with matplotlib. Imported only when
corrsum.plot is called, so the package works where matplotlib is missing."""

import numpy as np


def _axes(ax):
    if ax is not None:
        return ax
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("corrsum.plot needs matplotlib (Debian: python3-matplotlib)") from None
    return plt.figure().add_subplot()


def plot(result, ax=None):
    # A list of Curve: ln C against ln r, the rows as corrsum writes them.
    if isinstance(result, (list, tuple)):
        ax = _axes(ax)
        for curve in result:
            ax.plot(curve.ln_r, curve.ln_c, lw=1, label=f"NDIM {curve.ndim}")
        ax.set_xlabel("ln r")
        ax.set_ylabel("ln C(r)")
        if result:
            ax.legend(fontsize="small")
        return ax

    # An Analysis: the local slopes, where D is read off, with each scaling
    # region drawn over its stretch of ln r and the converged D with its
    # error band.
    if not hasattr(result, "report") or not hasattr(result, "curves"):
        raise TypeError("plot takes the result of corrsum.analyse or a list from corrsum.curves")
    ax = _axes(ax)
    regions = {d["ndim"]: d["region"] for d in result.report["dimensions"]}
    for curve in result.curves:
        (line,) = ax.plot(curve.ln_r, curve.local_slope, lw=1, label=f"NDIM {curve.ndim}")
        region = regions.get(curve.ndim)
        if region is not None:
            lo, hi = region["ln_r"]
            inside = (curve.ln_r >= lo) & (curve.ln_r <= hi)
            ax.plot(curve.ln_r[inside], curve.local_slope[inside], lw=3, color=line.get_color())
    if result.report["converged"]:
        d, u = result.report["D"], result.report["uncertainty"]
        ax.axhline(d, color="black", lw=1, ls="--", label=f"D = {d:.3f} \u00b1 {u:.3f}")
        ax.axhspan(d - u, d + u, color="grey", alpha=0.2)
    finite = [s[np.isfinite(s)] for s in (c.local_slope for c in result.curves)]
    finite = [s for s in finite if s.size]
    if finite:
        top = max(float(np.max(s)) for s in finite)
        ax.set_ylim(0, min(top, 2 * max(c.ndim for c in result.curves)) * 1.05 + 0.1)
    ax.set_xlabel("ln r")
    ax.set_ylabel("local slope d ln C / d ln r")
    ax.set_title(result.report["verdict"], fontsize="small", wrap=True)
    ax.legend(fontsize="small")
    return ax
