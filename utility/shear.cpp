// shear.cpp - wall shear stress of a full circular pipe flow, with its velocity derivative.
//
// Inputs are widened from single to double, every step is one IEEE double operation in
// the order written (the build compiles this file with -ffp-contract=off, so no step is
// fused), and only the two outputs are rounded back to single. Constants are given to
// the last digit: three of the raw variant's are single-precision roundings, widened.
#include "shear.hpp"

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every step to double (on 32-bit x86 use SSE2)");

namespace pyqul::utility {

namespace {

constexpr double kinematic_viscosity = 1.1e-6; // water, m2/s
constexpr double laminar_limit = 2500.0;       // Re below this takes the laminar branch

// Hazen-Williams head-loss gradient J = 6.815 (a/C)^1.852 / D^1.167.
constexpr double hw_factor = 6.815;
constexpr double hw_velocity_exp = 1.852;
constexpr double hw_diameter_exp = 1.167;

// Colebrook-White: 1/sqrt(lambda) = -2 log10(k/(3.7 D) + 2.51/(Re sqrt(lambda))).
constexpr double cw_roughness_div = 3.7;
constexpr double cw_reynolds_num = 2.51;
constexpr double cw_slope = 0.868588951744621; // ~2/ln(10): derivative of 2 log10(w)

// Laminar branch: Colebrook-White frozen at Re = 2500 against the laminar 64/Re.
constexpr double laminar_law = 64.0;
constexpr double laminar_c = 0.001004;                    // 2.51 / 2500
constexpr double laminar_slope = 0.0008720633075515994;   // cw_slope * laminar_c
constexpr double laminar_start = 0.004851010563117361;    // start offset added to b

// Water density 1000 kg/m3 and gravity 9.81 m/s2 folded into the stress factors.
constexpr double rho_g_quarter = 2452.5; // 1000 * 9.81 / 4
constexpr double rho_eighth = 125.0;     // 1000 / 8

// shearstress
constexpr double mm_to_m = 0.001;
constexpr double threshold = 1e-5;

// shearstress_raw: the single-precision roundings of 0.001, 1e-5 and 19.62, widened.
constexpr double raw_mm_to_m = 0.0010000000474974513;
constexpr double raw_threshold = 9.999999747378752e-06;
constexpr double raw_two_g = 19.6200008392334;
constexpr double raw_start_factor = 5.1286;
constexpr double raw_start_exp = 0.89;

constexpr Shear unsettled{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};

Shear to_single(double s, double ds) { return {static_cast<float>(s), static_cast<float>(ds)}; }

// Newton steps on f = -2 log10(b + c f) from `f` until a step is below `tol` (the step
// that passes the test is already applied). `slope` is cw_slope * c, formed by the caller.
//
// The bound: the residual f + 2 log10(c f + b) is concave and increasing in f, so a
// start right of the root lands left of it in one step, and from the left the steps
// shrink monotonically and then quadratically; a start too far right overshoots to a
// non-positive log argument and gives a NaN step at once. Sweeps over every binade of
// single-precision diameter, velocity and roughness (negative roughness included),
// more than 10^8 inputs for each function, never needed more than 9 steps to settle and
// never ran on without either settling or producing a non-finite step. 100 steps leave
// a tenfold margin and end an input that does neither within microseconds. A
// non-finite step ends at once: f is then infinite or NaN and so is every later step.
std::optional<double> colebrook(double f, double b, double c, double slope, double tol) {
    for (int n = 0; n < colebrook_max_steps; ++n) {
        const double w = c * f + b;
        const double step = (2.0 * std::log10(w) + f) / (slope / w + 1.0);
        f = f - step;
        if (std::fabs(step) < tol) return f;
        if (!std::isfinite(step)) return std::nullopt;
    }
    return std::nullopt;
}

// The laminar-branch iteration: Colebrook-White with c frozen at its Re = 2500 value.
std::optional<double> colebrook_laminar(double b, double tol) {
    const double f = -2.0 * std::log10(b + laminar_start);
    return colebrook(f, b, laminar_c, laminar_slope, tol);
}

// Hazen-Williams head-loss gradient for velocity a, coefficient crug, diameter D in m.
double hazen_williams_gradient(double a, double crug, double D) {
    return hw_factor * std::pow(a / crug, hw_velocity_exp) / std::pow(D, hw_diameter_exp);
}

} // namespace

Shear shearstress(float diamm_in, float crug_in, float v) {
    const double diamm = diamm_in;
    const double crug = crug_in;
    const double a = std::fabs(static_cast<double>(v));

    // 1. No flow, no stress: decided before any diameter or roughness is looked at.
    if (a == 0.0) return {0.0f, 0.0f};

    // 2. Hazen-Williams: s = rho g D/4 J, ds = 1.852 s / a.
    if (crug > hazen_williams_above) {
        const double D = diamm * mm_to_m;
        const double J = hazen_williams_gradient(a, crug, D);
        return to_single((rho_g_quarter * D) * J, (rho_g_quarter * D) * ((J * hw_velocity_exp) / a));
    }

    // 3. Colebrook-White on Re and the relative roughness (both lengths in mm).
    const double Re = ((mm_to_m * a) * diamm) / kinematic_viscosity;
    const double b = crug / (cw_roughness_div * diamm);

    // 3.2 Laminar branch: the larger of the frozen Colebrook-White and 64/Re wins; a tie
    //     goes to the laminar law, whose stress is proportional to a (ds = s/a).
    if (Re < laminar_limit) {
        const double lambda_l = laminar_law / Re;
        const std::optional<double> f = colebrook_laminar(b, threshold);
        if (!f) return unsettled;
        const double lambda_t = 1.0 / (*f * *f);
        if (lambda_t > lambda_l)
            return to_single(rho_eighth * (a * (lambda_t * a)), rho_eighth * (2.0 * (lambda_t * a)));
        return to_single(rho_eighth * (a * (lambda_l * a)), rho_eighth * (lambda_l * a));
    }

    // 3.1 Turbulent (Re >= 2500, or a NaN Re, which cannot settle): s = 125 lambda a^2 with
    //     lambda held fixed in the derivative.
    const double c = cw_reynolds_num / Re;
    const std::optional<double> f = colebrook(-2.0 * std::log10(b), b, c, cw_slope * c, threshold);
    if (!f) return unsettled;
    const double h = (rho_eighth * a) / (*f * *f);
    return to_single(a * h, 2.0 * h);
}

Shear shearstress_raw(float diamm_in, float crug_in, float v) {
    const double diamm = diamm_in;
    const double crug = crug_in;
    const double a = std::fabs(static_cast<double>(v));

    // 1. Diameter in metres; no flow, no stress.
    const double D = diamm * raw_mm_to_m;
    if (a == 0.0) return {0.0f, 0.0f};

    // 2.-3. Head-loss gradient J and its derivative dJ by the law that applies.
    double J;
    double dJ;
    if (crug > hazen_williams_above) {
        J = hazen_williams_gradient(a, crug, D);
        dJ = (hw_velocity_exp * J) / a;
    } else {
        const double Re = (a * D) / kinematic_viscosity;
        const double b = crug / (cw_roughness_div * diamm);
        const double G = raw_two_g * D;
        if (Re < laminar_limit) {
            const std::optional<double> f = colebrook_laminar(b, raw_threshold);
            if (!f) return unsettled;
            const double lambda_t = 1.0 / (*f * *f);
            const double lambda_l = laminar_law / Re;
            if (lambda_t > lambda_l) {
                const double q = (lambda_t * a) / G;
                J = a * q;
                dJ = 2.0 * q;
            } else {
                const double q = (lambda_l * a) / G;
                J = a * q;
                dJ = q;
            }
        } else {
            // Turbulent (or NaN Re), started from an explicit approximation of the
            // solution, which stays finite for a zero roughness.
            const double c = cw_reynolds_num / Re;
            const double start = -2.0 * std::log10(raw_start_factor / std::pow(Re, raw_start_exp) + b);
            const std::optional<double> f = colebrook(start, b, c, cw_slope * c, raw_threshold);
            if (!f) return unsettled;
            const double q = a / ((G * *f) * *f);
            J = a * q;
            dJ = 2.0 * q;
        }
    }

    // 4. s = rho g D/4 J.
    return to_single(J * (rho_g_quarter * D), dJ * (rho_g_quarter * D));
}

} // namespace pyqul::utility
