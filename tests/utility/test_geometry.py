"""Plane geometry of _pyqulutl: point, segment and polyline distances and polyline cuts."""
import math
import sys

import numpy as np
import pytest

utl = pytest.importorskip("_pyqulutl")

from hypothesis import given, settings, strategies as st  # noqa: E402

INF = math.inf
NAN = math.nan
BELOW_1E5 = math.nextafter(1e-5, 0.0)


def scalar_message(function, ordinal, name, kind="argument", to="double"):
    return f"_pyqulutl.{function}() {ordinal} {kind} ({name}) can't be converted to {to}"


def array_message(function, ordinal, name):
    return f"_pyqulutl._pyqulutl.{function}: failed to create array from the {ordinal} argument `{name}`"


def same(got, expected):
    """Equal value by value, NaN equal to NaN, types kept (int stays int)."""
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        assert type(g) is type(e)
        assert (math.isnan(g) and math.isnan(e)) or g == e, (got, expected)


# ---------------------------------------------------------------- brute-force references


def segment_rules(xn, yn, x, y):
    """Every segment's (d, s, l) for point N at once, by the segment rules, with NumPy."""
    x1, y1, x2, y2 = x[:-1], y[:-1], x[1:], y[1:]
    dx, dy = x2 - x1, y2 - y1
    l = np.sqrt(dx * dx + dy * dy)
    with np.errstate(all="ignore"):  # degenerate segments divide by zero; masked below
        t = (dx * (xn - x1) + dy * (yn - y1)) / (dx * dx + dy * dy)
        xq, yq = x1 + t * dx, y1 + t * dy
    D1 = (x1 - xn) * (x1 - xn) + (y1 - yn) * (y1 - yn)
    D2 = (x2 - xn) * (x2 - xn) + (y2 - yn) * (y2 - yn)
    dq = np.sqrt((xq - xn) * (xq - xn) + (yq - yn) * (yq - yn))
    sq = np.sqrt((x1 - xq) * (x1 - xq) + (y1 - yq) * (y1 - yq))
    degenerate = l < 1e-8
    outside = ~degenerate & ((t < 1e-5) | (t > 1))
    far = outside & (D1 > D2)
    d = np.where(degenerate | (outside & ~far), np.sqrt(D1), np.where(far, np.sqrt(D2), dq))
    s = np.where(degenerate | (outside & ~far), 0.0, np.where(far, l, sq))
    return d, s, l


def reference_dist_to_poly(xn, yn, x, y):
    first = math.sqrt((xn - x[0]) * (xn - x[0]) + (yn - y[0]) * (yn - y[0]))
    if len(x) == 1:
        return first, 0.0, 0.0
    d, s, l = segment_rules(xn, yn, x, y)
    run = np.cumsum(l)  # sequential, like a running sum
    best = int(np.argmin(np.concatenate(([first], d))))  # first of equal minima
    s1 = 0.0 if best == 0 else float((run[best - 2] if best > 1 else 0.0) + s[best - 1])
    return float(min(first, d.min())), s1, float(run[-1] - s1)


def reference_split_poly_at(x, y, split):
    l = np.sqrt((x[:-1] - x[1:]) * (x[:-1] - x[1:]) + (y[:-1] - y[1:]) * (y[:-1] - y[1:]))
    run = np.cumsum(l)
    totlen = float(run[-1]) if len(l) else 0.0
    if split <= 0:
        return 0, float(x[0]), float(y[0]), totlen
    reached = np.flatnonzero(run >= split)
    if len(reached) == 0:
        return len(x), float(x[-1]), float(y[-1]), totlen
    k = int(reached[0])
    r = (run[k] - split) / l[k]
    return k + 1, float(x[k + 1] + (x[k] - x[k + 1]) * r), float(y[k + 1] + r * (y[k] - y[k + 1])), totlen


def true_distance(xn, yn, x, y):
    """Euclidean distance to the polyline, projections clamped to each segment."""
    if len(x) == 1:
        return math.dist((xn, yn), (x[0], y[0]))
    x1, y1, dx, dy = x[:-1], y[:-1], np.diff(x), np.diff(y)
    L2 = dx * dx + dy * dy
    with np.errstate(all="ignore"):
        t = np.clip(np.where(L2 > 0, ((xn - x1) * dx + (yn - y1) * dy) / L2, 0.0), 0.0, 1.0)
    return float(np.hypot(x1 + t * dx - xn, y1 + t * dy - yn).min())


# ---------------------------------------------------------------- dist


@pytest.mark.parametrize("args, expected", [
    ((0.0, 0.0, 3.0, 4.0), 5.0),
    ((-1.0, -1.0, 2.0, 3.0), 5.0),
    ((1.5, -2.5, 1.5, -2.5), 0.0),
    ((1e200, 0.0, 0.0, 0.0), INF),   # squares overflow: no scaled hypotenuse
    ((3e-200, 0.0, 0.0, 0.0), 0.0),  # squares underflow
    ((NAN, 0.0, 0.0, 0.0), NAN),
])
def test_dist(args, expected):
    same((utl.dist(*args),), (expected,))


@settings(max_examples=300)
@given(st.lists(st.floats(-1e150, 1e150), min_size=4, max_size=4))
def test_dist_is_the_square_root_of_the_rounded_sum_of_squares(p):
    x1, y1, x2, y2 = p
    assert utl.dist(x1, y1, x2, y2) == math.sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2))


# ---------------------------------------------------------------- dist_p_seg

# A point exactly at P2 whose t rounds to 1: the projection Q misses P2 by rounding.
ROUNDED_P2 = (6.949, -4.899, -7.313, 5.275, 6.949, -4.899)


@pytest.mark.parametrize("args, expected", [
    # degenerate segments stand for P1, with their own tiny length
    ((3.0, 4.0, 0.0, 0.0, 0.0, 0.0), (5.0, 0.0, 0.0)),
    ((4e-9, 1.0, 0.0, 0.0, 5e-9, 0.0), (1.0, 0.0, math.sqrt(5e-9 * 5e-9))),
    ((0.5e-8, 1.0, 0.0, 0.0, 1e-8, 0.0), (1.0, 0.5e-8, 1e-8)),  # exactly 1e-8 is a segment
    # projection window [1e-5, 1]
    ((0.25, -2.0, 0.0, 0.0, 1.0, 0.0), (2.0, 0.25, 1.0)),
    ((1e-5, 3.0, 0.0, 0.0, 1.0, 0.0), (3.0, 1e-5, 1.0)),
    ((BELOW_1E5, 3.0, 0.0, 0.0, 1.0, 0.0), (math.sqrt(BELOW_1E5 * BELOW_1E5 + 9.0), 0.0, 1.0)),
    ((0.0, 3.0, 0.0, 0.0, 1.0, 0.0), (3.0, 0.0, 1.0)),
    ((-1.0, 3.0, 0.0, 0.0, 1.0, 0.0), (math.sqrt(10.0), 0.0, 1.0)),
    ((1.0, 3.0, 0.0, 0.0, 1.0, 0.0), (3.0, 1.0, 1.0)),
    ((2.0, 3.0, 0.0, 0.0, 1.0, 0.0), (math.sqrt(10.0), 1.0, 1.0)),
    # beyond P2 but both ends equally far once rounded: P1 wins the tie
    ((1e12, 0.0, 0.0, 0.0, 1e-6, 0.0), (1e12, 0.0, 1e-6)),
    # a NaN projection parameter takes the projection branch
    ((NAN, 0.0, 0.0, 0.0, 1.0, 0.0), (NAN, NAN, 1.0)),
])
def test_dist_p_seg(args, expected):
    same(utl.dist_p_seg(*args), expected)


def test_dist_p_seg_at_t_exactly_one_uses_the_projection():
    d, s, l = utl.dist_p_seg(*ROUNDED_P2)
    assert d == pytest.approx(1.2560739669470201e-15, rel=1e-9, abs=0.0)  # an end point gives 0.0
    assert s == pytest.approx(l, rel=1e-15)


# ---------------------------------------------------------------- dist_to_poly

L_SHAPE = ([0.0, 1.0, 1.0], [0.0, 0.0, 1.0])


@pytest.mark.parametrize("xn, yn, xpoly, ypoly, expected", [
    (3.0, 4.0, [0.0], [0.0], (5.0, 0.0, 0.0)),
    (-3.0, -4.0, *L_SHAPE, (5.0, 0.0, 2.0)),          # nearest to V1
    (1.0, 2.0, *L_SHAPE, (1.0, 2.0, 0.0)),            # nearest to the last vertex
    (2.0, 0.5, [0.0, 2.0, 2.0], [0.0, 0.0, 2.0], (0.0, 2.5, 1.5)),  # on segment 2
    (1.0, 1.0, [0.0, 2.0, 2.0], [0.0, 0.0, 2.0], (1.0, 1.0, 3.0)),  # tie: lower segment
    (0.0, 1.0, [0.0, 3.0, 3.0, -3.0], [0.0, 0.0, 2.0, 2.0], (1.0, 0.0, 11.0)),  # tie: V1
    (1.0, 1.0, [0.0, 1.0, 1.0, 2.0], [0.0, 0.0, 0.0, 0.0], (1.0, 1.0, 1.0)),   # repeated vertex
    (1e-5, 3.0, [-1.0, 0.0, 1.0], [0.0, 0.0, 0.0], (3.0, 1.0 + 1e-5, 2.0 - (1.0 + 1e-5))),  # t = 1e-5
])
def test_dist_to_poly(xn, yn, xpoly, ypoly, expected):
    same(utl.dist_to_poly(xn, yn, xpoly, ypoly), expected)


@pytest.mark.parametrize("xn, yn, xpoly, ypoly, nb, expected", [
    (100.0, 0.0, [0.0, 1.0, 100.0], [0.0, 0.0], 2, (99.0, 1.0, 0.0)),  # only the first nb vertices
    (3.0, 4.0, [0.0, 7.0], [0.0], 0, (5.0, 0.0, 0.0)),                 # nb <= 0 reads V1 only
    (3.0, 4.0, [0.0, 7.0], [0.0], -2, (5.0, 0.0, 0.0)),
])
def test_dist_to_poly_reads_only_nb_vertices(xn, yn, xpoly, ypoly, nb, expected):
    same(utl.dist_to_poly(xn, yn, np.array(xpoly), np.array(ypoly), nb), expected)


# ---------------------------------------------------------------- split_poly_at

BENT = ([0.0, 3.0, 3.0], [0.0, 4.0, 10.0])  # segment lengths 5 and 6


@pytest.mark.parametrize("split, expected", [
    (0.0, (0, 0.0, 0.0, 11.0)),
    (-0.0, (0, 0.0, 0.0, 11.0)),
    (-2.0, (0, 0.0, 0.0, 11.0)),
    (2.5, (1, 1.5, 2.0, 11.0)),
    (5.0, (1, 3.0, 4.0, 11.0)),       # end of segment 1: exactly V2
    (8.0, (2, 3.0, 7.0, 11.0)),
    (11.0, (2, 3.0, 10.0, 11.0)),     # whole length: last segment, exactly V3
    (11.5, (3, 3.0, 10.0, 11.0)),     # beyond the end: nb and the last vertex
    (INF, (3, 3.0, 10.0, 11.0)),
    (NAN, (3, 3.0, 10.0, 11.0)),
])
def test_split_poly_at(split, expected):
    same(utl.split_poly_at(*BENT, split), expected)


@pytest.mark.parametrize("xpoly, ypoly, split, nb, expected", [
    ([2.0], [3.0], 1.0, 1, (1, 2.0, 3.0, 0.0)),
    ([2.0, 9.0], [3.0], 1.0, 0, (0, 2.0, 3.0, 0.0)),    # nb <= 0: V1, ksplit is nb
    ([2.0, 9.0], [3.0], 1.0, -2, (-2, 2.0, 3.0, 0.0)),
    ([2.0, 9.0], [3.0], -1.0, -2, (0, 2.0, 3.0, 0.0)),
    ([0.0, 1.0, 1.0, 2.0], [0.0, 0.0, 0.0, 0.0], 1.5, 4, (3, 1.5, 0.0, 2.0)),  # zero-length segment counted
    ([0.0, 0.0, 4.0], [0.0, 0.0, 0.0], 1e-300, 3, (2, 0.0, 0.0, 4.0)),        # ...but never ends the search
    ([0.0, 1.0, 100.0], [0.0, 0.0], 5.0, 2, (2, 1.0, 0.0, 1.0)),               # only the first nb vertices
])
def test_split_poly_at_edges(xpoly, ypoly, split, nb, expected):
    same(utl.split_poly_at(xpoly, ypoly, split, nb), expected)


def test_split_at_the_returned_total_length_ends_on_the_last_vertex():
    x, y = [0.0, 0.1, 0.3, 0.6, 1.0], [0.0, 0.0, 0.0, 0.0, 0.0]  # sums that round
    totlen = utl.split_poly_at(x, y, 0.0)[3]
    same(utl.split_poly_at(x, y, totlen), (4, 1.0, 0.0, totlen))
    same(utl.split_poly_at(x, y, math.nextafter(totlen, INF)), (5, 1.0, 0.0, totlen))


# ---------------------------------------------------------------- against brute force

coordinate = st.one_of(st.integers(-3, 3).map(float), st.floats(-1e3, 1e3))  # grids make ties
polyline = st.lists(st.tuples(coordinate, coordinate), min_size=1, max_size=25).map(
    lambda v: (np.array([p[0] for p in v]), np.array([p[1] for p in v])))


@settings(max_examples=400, deadline=None)
@given(polyline, coordinate, coordinate)
def test_dist_to_poly_matches_brute_force(poly, xn, yn):
    x, y = poly
    ds, s1, s2 = utl.dist_to_poly(xn, yn, x, y)
    assert (ds, s1, s2) == reference_dist_to_poly(xn, yn, x, y)
    # The answer is a true distance, off by at most the 1e-5 start-of-segment window.
    exact = true_distance(xn, yn, x, y)
    longest = float(np.hypot(np.diff(x), np.diff(y)).max()) if len(x) > 1 else 0.0
    assert exact - 1e-9 * (1 + exact) <= ds <= exact + 1e-5 * longest + 1e-8 + 1e-9 * exact
    # The point at abscissa s1 is the nearest point.
    _, xs, ys, totlen = utl.split_poly_at(x, y, s1)
    assert s1 + s2 == pytest.approx(totlen, rel=1e-12, abs=1e-12)
    assert math.dist((xn, yn), (xs, ys)) == pytest.approx(ds, rel=1e-9, abs=1e-9)


@settings(max_examples=400, deadline=None)
@given(polyline, st.data())
def test_split_poly_at_matches_brute_force(poly, data):
    x, y = poly
    ends = list(np.cumsum(np.hypot(np.diff(x), np.diff(y))))
    split = data.draw(st.one_of(st.floats(-10.0, 1e4), st.sampled_from(ends + [0.0])))
    k, xs, ys, totlen = utl.split_poly_at(x, y, split)
    ek, exs, eys, etotlen = reference_split_poly_at(x, y, split)
    assert (k, xs, ys) == (ek, exs, eys)
    assert totlen == pytest.approx(etotlen, rel=1e-12, abs=0.0)


# ---------------------------------------------------------------- arguments


def test_keywords_and_defaults_match_positional_calls():
    x, y = np.array(L_SHAPE[0]), np.array(L_SHAPE[1])
    assert utl.dist(x2=3.0, y2=4.0, x1=0.0, y1=0.0) == 5.0
    assert utl.dist_p_seg(0.25, -2.0, x2=1.0, y2=0.0, x1=0.0, y1=0.0) == (2.0, 0.25, 1.0)
    assert utl.dist_to_poly(yn=2.0, xn=1.0, ypoly=y, xpoly=x, nb=None) == utl.dist_to_poly(1.0, 2.0, x, y)
    assert utl.split_poly_at(split=1.5, ypoly=y, xpoly=x, nb=3) == utl.split_poly_at(x, y, 1.5)


def test_scalars_convert_leniently():
    assert utl.dist("3", b"4", [0.0, 9.0], 0j) == 5.0
    assert utl.dist_to_poly(np.float32(3.0), 4, (0.0,), (0,), 1.0) == (5.0, 0.0, 0.0)


POLY = [0.0, 1.0]


@pytest.mark.parametrize("call, error, message", [
    (lambda: utl.dist(None, 0, 0, 0), TypeError, scalar_message("dist", "1st", "x1")),
    (lambda: utl.dist(0, 0, 0, "y2"), ValueError, scalar_message("dist", "4th", "y2")),
    (lambda: utl.dist(10**400, 0, 0, 0), OverflowError, scalar_message("dist", "1st", "x1")),
    (lambda: utl.dist_p_seg(0, 0, 0, 0, 0, []), IndexError, scalar_message("dist_p_seg", "6th", "y2")),
    (lambda: utl.dist_p_seg(0, 0, "x1", None, 0, 0), ValueError, scalar_message("dist_p_seg", "3rd", "x1")),
    # conversion order: xn, yn, xpoly, nb, ypoly
    (lambda: utl.dist_to_poly(None, None, None, None), TypeError, scalar_message("dist_to_poly", "1st", "xn")),
    (lambda: utl.dist_to_poly(0, {}, ["xpoly-bad"], ["ypoly-bad"], "x"), TypeError,
     scalar_message("dist_to_poly", "2nd", "yn")),
    (lambda: utl.dist_to_poly(0, 0, POLY, ["ypoly-bad"], "x"), ValueError,
     scalar_message("dist_to_poly", "1st", "nb", "keyword", "int")),
    (lambda: utl.dist_to_poly(0, 0, POLY, POLY, 2**31), OverflowError, "Python int too large to convert to C int"),
    # conversion order: xpoly, split, nb, ypoly
    (lambda: utl.split_poly_at(POLY, ["ypoly-bad"], None, "x"), TypeError,
     scalar_message("split_poly_at", "3rd", "split")),
    (lambda: utl.split_poly_at(POLY, ["ypoly-bad"], 1.0, "x"), ValueError,
     scalar_message("split_poly_at", "1st", "nb", "keyword", "int")),
])
def test_conversion_failures(call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message


@pytest.mark.parametrize("call, marker", [
    (lambda: utl.dist_to_poly(0, 0, ["xpoly-bad"], ["ypoly-bad"], "x"), "xpoly-bad"),
    (lambda: utl.dist_to_poly(0, 0, POLY, ["ypoly-bad"]), "ypoly-bad"),
    (lambda: utl.split_poly_at(["xpoly-bad"], ["ypoly-bad"], None, "x"), "xpoly-bad"),
    (lambda: utl.split_poly_at(POLY, ["ypoly-bad"], 1.0), "ypoly-bad"),
])
def test_arrays_numpy_cannot_build_fail_with_numpys_error_in_conversion_order(call, marker):
    with pytest.raises(ValueError, match=marker):
        call()


@pytest.mark.parametrize("call, message", [
    (lambda: utl.dist_to_poly(0, 0, [0.0, 1.0, 2.0], [0.0, 1.0]),
     array_message("dist_to_poly", "4th", "ypoly") + " -- 0-th dimension must be fixed to 3 but got 2"),
    (lambda: utl.dist_to_poly(0, 0, [0.0, 1.0, 2.0], [0.0, 1.0, 2.0], 2),
     array_message("dist_to_poly", "4th", "ypoly") + " -- 0-th dimension must be fixed to 2 but got 3"),
    (lambda: utl.split_poly_at([0.0, 1.0, 2.0], [0.0, 1.0, 2.0, 3.0], 1.0),
     array_message("split_poly_at", "2nd", "ypoly") + " -- 0-th dimension must be fixed to 3 but got 4"),
    (lambda: utl.split_poly_at([0.0, 1.0, 2.0], [5.0], 1.0),
     "unexpected array size: new_size=3, got array with arr_size=1\n"),
    (lambda: utl.dist_to_poly(0, 0, [0.0, 1.0], []),
     "unexpected array size: new_size=2, got array with arr_size=0\n"),
])
def test_ypoly_must_hold_nb_elements(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("call, prefix", [
    (lambda: utl.dist_to_poly(0, 0, [0.0, 1.0], [0.0, 1.0, 2.0], 3), array_message("dist_to_poly", "3rd", "xpoly")),
    (lambda: utl.dist_to_poly(0, 0, [], [0.0]), array_message("dist_to_poly", "3rd", "xpoly")),
    (lambda: utl.dist_to_poly(0, 0, np.empty(0), [0.0], 1), array_message("dist_to_poly", "3rd", "xpoly")),
    (lambda: utl.split_poly_at([0.0, 1.0], [0.0, 1.0, 2.0], 1.0, 3), array_message("split_poly_at", "1st", "xpoly")),
    (lambda: utl.split_poly_at([], [0.0], 1.0), array_message("split_poly_at", "1st", "xpoly")),
])
def test_nb_beyond_xpoly_or_empty_xpoly_is_refused(call, prefix):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value).startswith(prefix + " -- ") and "dimension" in str(info.value)


@pytest.mark.parametrize("call", [
    lambda: utl.dist_to_poly(0, 0, [1.0], [], -1),
    lambda: utl.split_poly_at([1.0], [], 1.0, -1),
])
def test_a_first_vertex_is_always_required(call):
    with pytest.raises(ValueError):
        call()


def invalid_keyword(function, name):
    """The interpreter parser's message for an unknown keyword; Python 3.13 reworded it."""
    if sys.version_info >= (3, 13):
        return f"{function}() got an unexpected keyword argument '{name}'"
    return f"'{name}' is an invalid keyword argument for {function}()"


@pytest.mark.parametrize("call, message", [
    (lambda: utl.dist(1, 2, 3), "_pyqulutl.dist() missing required argument 'y2' (pos 4)"),
    (lambda: utl.dist(1, 2, 3, 4, 5), "_pyqulutl.dist() takes at most 4 arguments (5 given)"),
    (lambda: utl.dist_to_poly(0, 0, POLY, POLY, colour=2), invalid_keyword("_pyqulutl.dist_to_poly", "colour")),
    (lambda: utl.split_poly_at(POLY, POLY), "_pyqulutl.split_poly_at() missing required argument 'split' (pos 3)"),
])
def test_argument_count_and_names_are_checked_by_the_parser(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message
