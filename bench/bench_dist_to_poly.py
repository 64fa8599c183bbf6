"""Benchmark: _pyqulutl.dist_to_poly against the same computation vectorised with NumPy.

Run as `python bench/bench_dist_to_poly.py`. Polylines of 10, 1,000 and 100,000 vertices
are contiguous float64 arrays, which the module reads in place (no copy).
"""
import timeit

import numpy as np

import _pyqulutl


def numpy_dist_to_poly(xn, yn, x, y):
    """(ds, s1, s2) by the module's rules, every segment at once."""
    first = np.sqrt((xn - x[0]) * (xn - x[0]) + (yn - y[0]) * (yn - y[0]))
    if len(x) == 1:
        return float(first), 0.0, 0.0
    x1, y1, x2, y2 = x[:-1], y[:-1], x[1:], y[1:]
    dx, dy = x2 - x1, y2 - y1
    L2 = dx * dx + dy * dy
    l = np.sqrt(L2)
    with np.errstate(all="ignore"):  # zero-length segments; masked below
        t = (dx * (xn - x1) + dy * (yn - y1)) / L2
        xq, yq = x1 + t * dx, y1 + t * dy
    D1 = (x1 - xn) * (x1 - xn) + (y1 - yn) * (y1 - yn)
    D2 = (x2 - xn) * (x2 - xn) + (y2 - yn) * (y2 - yn)
    near_first = (l < 1e-8) | (((t < 1e-5) | (t > 1)) & ~(D1 > D2))
    near_second = (l >= 1e-8) & ((t < 1e-5) | (t > 1)) & (D1 > D2)
    d = np.where(near_first, np.sqrt(D1), np.where(near_second, np.sqrt(D2),
                 np.sqrt((xq - xn) * (xq - xn) + (yq - yn) * (yq - yn))))
    s = np.where(near_first, 0.0, np.where(near_second, l, np.sqrt((x1 - xq) * (x1 - xq) + (y1 - yq) * (y1 - yq))))
    run = np.cumsum(l)
    k = int(np.argmin(d))
    if not d[k] < first:  # V1 wins ties
        return float(first), 0.0, float(run[-1])
    s1 = (run[k - 1] if k else 0.0) + s[k]
    return float(d[k]), float(s1), float(run[-1] - s1)


def ns_per_call(call, repeat=5):
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat, number)) / number * 1e9


def main():
    rng = np.random.default_rng(20250101)
    print(f"{'vertices':>9} {'_pyqulutl ns':>14} {'numpy ns':>14} {'numpy/_pyqulutl':>16}")
    for n in (10, 1_000, 100_000):
        x = np.cumsum(rng.normal(size=n))  # a random walk: a long, winding polyline
        y = np.cumsum(rng.normal(size=n))
        assert x.dtype == np.float64 and x.flags.c_contiguous and y.flags.c_contiguous
        xn, yn = float(x.mean()), float(y.mean())
        if _pyqulutl.dist_to_poly(xn, yn, x, y) != numpy_dist_to_poly(xn, yn, x, y):
            raise SystemExit(f"results differ at {n} vertices")
        module = ns_per_call(lambda: _pyqulutl.dist_to_poly(xn, yn, x, y))
        vectorised = ns_per_call(lambda: numpy_dist_to_poly(xn, yn, x, y))
        print(f"{n:>9} {module:>14.0f} {vectorised:>14.0f} {vectorised / module:>16.2f}")


if __name__ == "__main__":
    main()
