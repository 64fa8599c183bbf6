"""Pipe wall shear stress of _pyqulutl: both laws, both variants, and their edge cases."""
import math
import time

import numpy as np
import pytest

utl = pytest.importorskip("_pyqulutl")

NAN = math.nan
BOTH = pytest.mark.parametrize("shear", [utl.shearstress, utl.shearstress_raw], ids=["shearstress", "raw"])
ABOVE_50 = float(np.nextafter(np.float32(50.0), np.float32(100.0)))  # the first Hazen-Williams coefficient


def single(x):
    return float(np.float32(x))


def next_single(x, toward):
    return float(np.nextafter(np.float32(x), np.float32(toward)))


def colebrook_lambda(b, c):
    """Darcy friction factor solving 1/sqrt(lambda) = -2 log10(b + c/sqrt(lambda)), by bisection."""
    lo, hi = 1e-6, 1e3  # f = 1/sqrt(lambda); f + 2 log10(b + c f) rises through 0 in between
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if mid + 2 * math.log10(b + c * mid) < 0 else (lo, mid)
    return 1.0 / (lo * lo)


def physical(diamm, crug, v, mm=0.001, two_g=19.62):
    """(s, ds) from the laws themselves, in double: s = rho g D/4 J, water at 1000 kg/m3.

    `mm` and `two_g` are the millimetre factor and 2g the variant works with.
    """
    d, k, a = single(diamm), single(crug), abs(single(v))
    D = d * mm
    if k > 50:
        J = 6.815 * (a / k) ** 1.852 / D ** 1.167
        s = 1000.0 * 9.81 * D / 4.0 * J
        return s, 1.852 * s / a
    Re = a * D / 1.1e-6
    b = k / (3.7 * d)
    if Re >= 2500:
        lam, proportional = colebrook_lambda(b, 2.51 / Re), False
    else:
        frozen, laminar = colebrook_lambda(b, 2.51 / 2500.0), 64.0 / Re
        lam, proportional = (frozen, False) if frozen > laminar else (laminar, True)
    J = lam * a * a / (two_g * D)
    s = 1000.0 * 9.81 * D / 4.0 * J
    return s, (s / a if proportional else 2.0 * s / a)


# The raw variant works with 0.001 and 2g = 19.62 rounded to single precision.
RAW = {"mm": single(0.001), "two_g": single(19.62)}


def assert_single(got, expected):
    """`got` is `expected` rounded to single precision."""
    assert got == float(np.float32(expected)), (got, expected)


# ---------------------------------------------------------------- the laws

CASES = [
    pytest.param(100, 0.1, 1.0, 2.0, id="turbulent"),
    pytest.param(100, 1e-38, 0.1, 2.0, id="turbulent-smooth-far-start"),
    pytest.param(300, 0.01, -2.5, 2.0, id="turbulent-negative-v"),
    pytest.param(50, 1.5, 0.3, 2.0, id="turbulent-rough"),
    pytest.param(100, 50, 1.0, 2.0, id="crug-50-is-colebrook"),
    pytest.param(100, 0.1, 0.02, 2.0, id="laminar-branch-frozen-colebrook-wins"),
    pytest.param(100, 0.1, 0.01, 1.0, id="laminar-law"),
    pytest.param(100, 0, 0.01, 1.0, id="laminar-law-zero-roughness"),
    pytest.param(150, 130, 1.0, 1.852, id="hazen-williams"),
    pytest.param(25, 140, -3.0, 1.852, id="hazen-williams-negative-v"),
    pytest.param(100, ABOVE_50, 1.0, 1.852, id="just-above-50-is-hazen-williams"),
]


@pytest.mark.parametrize("shear, constants", [
    (utl.shearstress, {}),
    (utl.shearstress_raw, RAW),
], ids=["shearstress", "raw"])
@pytest.mark.parametrize("diamm, crug, v, exponent", CASES)
def test_the_laws_rounded_to_single(shear, constants, diamm, crug, v, exponent):
    s, ds = shear(diamm, crug, v)
    es, eds = physical(diamm, crug, v, **constants)
    assert_single(s, es)
    assert_single(ds, eds)
    assert ds == pytest.approx(exponent * s / abs(single(v)), rel=3e-7)


def test_raw_settles_with_zero_roughness_in_the_turbulent_regime():
    s, ds = utl.shearstress_raw(100, 0, 1.0)  # shearstress has no answer here (see below)
    es, eds = physical(100, 0, 1.0, **RAW)
    assert_single(s, es)
    assert_single(ds, eds)


@BOTH
@pytest.mark.parametrize("args, expected", [
    ((100, 0.1, 1), pytest.approx((2.80, 5.60), abs=0.005)),
    ((150, 130, 1), pytest.approx((2.79, 5.17), abs=0.005)),
    ((100, 0.1, 0.01), pytest.approx((8.8e-4, 8.8e-2), rel=3e-7)),
])
def test_reference_values(shear, args, expected):
    assert shear(*args) == expected


# ---------------------------------------------------------------- edges


@BOTH
@pytest.mark.parametrize("diamm, crug, v", [
    (100, 0.1, 0.0), (100, 0.1, -0.0), (100, 0.1, 0), (150, 130, -0.0),
    (0, 0.1, 0.0), (100, NAN, 0.0), (NAN, NAN, -0.0),  # nothing else is looked at
])
def test_zero_velocity_gives_zero(shear, diamm, crug, v):
    s, ds = shear(diamm, crug, v)
    assert (s, ds) == (0.0, 0.0)
    assert math.copysign(1.0, s) == math.copysign(1.0, ds) == 1.0


@BOTH
@pytest.mark.parametrize("diamm, crug, v", [(100, 0.1, 1.5), (100, 0.1, 0.02), (100, 0.1, 0.005), (150, 130, 0.7)])
def test_only_the_magnitude_of_the_velocity_counts(shear, diamm, crug, v):
    s, ds = shear(diamm, crug, v)
    assert shear(diamm, crug, -v) == (s, ds)
    assert s > 0.0 and ds > 0.0


@BOTH
def test_roughness_is_rounded_to_single_before_the_law_switch(shear):
    assert shear(100, 50.000001, 1.0) == shear(100, 50.0, 1.0)  # 50.000001 is 50 in single
    assert shear(100, 50.0, 1.0) != shear(100, ABOVE_50, 1.0)


def test_the_laminar_branch_ends_at_re_2500():
    # Re = 2500 exactly is out of reach of single-precision inputs: these are the velocities
    # either side of it in a 100 mm pipe. With zero roughness only the laminar branch has an
    # answer (the turbulent start -2 log10(0) is infinite).
    below = float.fromhex("0x1.c28f5cp-6")
    s, ds = utl.shearstress(100, 0, below)
    es, eds = physical(100, 0, below)
    assert_single(s, es)
    assert_single(ds, eds)
    assert all(math.isnan(x) for x in utl.shearstress(100, 0, next_single(below, 1)))


# Inputs where the frozen Colebrook-White factor equals 64/Re to the last bit (found by search).
@pytest.mark.parametrize("shear, diamm, crug, v", [
    (utl.shearstress, 151.0, float.fromhex("0x1.5a248ap-26"), float.fromhex("0x1.4bb9eep-7")),
    (utl.shearstress_raw, 146.0, float.fromhex("0x1.55af78p-28"), float.fromhex("0x1.571636p-7")),
], ids=["shearstress", "raw"])
def test_a_tie_between_the_laminar_candidates_goes_to_the_laminar_law(shear, diamm, crug, v):
    # ds = s/a for the laminar law, 2 s/a for the frozen Colebrook-White factor; s is the same.
    for velocity, exponent in [(next_single(v, 0), 1.0), (v, 1.0), (next_single(v, 1), 2.0)]:
        s, ds = shear(diamm, crug, velocity)
        assert ds == pytest.approx(exponent * s / velocity, rel=3e-7)


# ---------------------------------------------------------------- inputs with no answer


@pytest.mark.parametrize("shear, args", [
    (utl.shearstress, (0, 0.1, 1.0)),      # zero diameter: infinite relative roughness
    (utl.shearstress, (0, 0.1, 1e-3)),
    (utl.shearstress, (100, 0.1, NAN)),
    (utl.shearstress, (100, NAN, 1.0)),    # NaN roughness takes Colebrook-White
    (utl.shearstress, (100, 0.0, 1.0)),    # turbulent start -2 log10(0) is infinite
    (utl.shearstress, (100, -0.1, 1.0)),
    (utl.shearstress, (0, 130, 1.0)),      # Hazen-Williams: 0 * infinity
    (utl.shearstress, (100, 130, NAN)),
    (utl.shearstress_raw, (0, 0.1, 1.0)),
    (utl.shearstress_raw, (100, 0.1, NAN)),
    (utl.shearstress_raw, (100, NAN, 1.0)),
    (utl.shearstress_raw, (100, -10.0, 1.0)),
    (utl.shearstress_raw, (100, -10.0, 0.01)),
    (utl.shearstress_raw, (0, 130, 1.0)),
])
def test_inputs_without_a_solution_give_nan_quickly(shear, args):
    start = time.perf_counter()
    for _ in range(1000):
        s, ds = shear(*args)
    assert math.isnan(s) and math.isnan(ds)
    assert time.perf_counter() - start < 1.0


# ---------------------------------------------------------------- arguments


def message(function, ordinal, name):
    return f"_pyqulutl.{function}() {ordinal} argument ({name}) can't be converted to float"


@pytest.mark.parametrize("call, error, text", [
    (lambda: utl.shearstress(None, "crug", []), TypeError, message("shearstress", "1st", "diamm")),
    (lambda: utl.shearstress(100, "crug", []), ValueError, message("shearstress", "2nd", "crug")),
    (lambda: utl.shearstress(100, 0.1, []), IndexError, message("shearstress", "3rd", "v")),
    (lambda: utl.shearstress_raw(10**400, None, None), OverflowError, message("shearstress_raw", "1st", "diamm")),
    (lambda: utl.shearstress_raw(100, {}, None), TypeError, message("shearstress_raw", "2nd", "crug")),
    (lambda: utl.shearstress_raw(100, 0.1, "v"), ValueError, message("shearstress_raw", "3rd", "v")),
    (lambda: utl.shearstress(1, 2), TypeError, "_pyqulutl.shearstress() missing required argument 'v' (pos 3)"),
    (lambda: utl.shearstress_raw(1, 2, 3, 4), TypeError, "_pyqulutl.shearstress_raw() takes at most 3 arguments (4 given)"),
])
def test_argument_failures(call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == text


@BOTH
def test_arguments_convert_to_single_precision(shear):
    expected = shear(100, 0.1, 1.0)
    assert shear(v=1.0, crug=0.1, diamm=100) == expected
    assert shear("100", [0.1, 7.0], 1 + 0j) == expected
    assert shear(100.000001, 0.1, 1.0) == expected  # 100.000001 is 100 in single
    assert shear(100, 0.1, 1e39) == (math.inf, math.inf)  # beyond single: infinite velocity, no error
