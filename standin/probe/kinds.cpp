// kinds.cpp - calls that carry every parameter kind of the engine calls, for the probe's tests.
#include "probe/exports.hpp"
#include "probe/probe.hpp"

namespace probe = pyqul::standin::probe;

extern "C" {

// One parameter of each kind the engine calls use. The three vectors share the length behind
// `count`, `pair` is fixed at 2, `text` is sized by `len_text`, `buf` by the value behind
// `len_buf`, and `ztext` is zero-terminated.
int pyqul_probe_kinds(int *i32, short *i16, signed char *i8, float *f32, double *f64, int *count, float *fvec,
                      double *dvec, int *ivec, float *pair, char *text, int *len_buf, char *buf, char *ztext,
                      int len_text) {
    return probe::route<int>(
        "pyqul_probe_kinds",
        [&] {
            const int n = probe::count_of(count);
            return probe::Params{
                probe::value("i32", i32),    probe::value("i16", i16),
                probe::value("i8", i8),      probe::value("f32", f32),
                probe::value("f64", f64),    probe::value("count", count),
                probe::array("fvec", fvec, n), probe::array("dvec", dvec, n),
                probe::array("ivec", ivec, n), probe::array("pair", pair, 2),
                probe::text("text", text, len_text), probe::value("len_buf", len_buf),
                probe::text("buf", buf, probe::count_of(len_buf)), probe::text_z("ztext", ztext),
            };
        },
        [] { return 0; });
}

// These variants differ only in return type (short, float, void), so the answer-result handling
// for each return kind is reached too.
short pyqul_probe_kinds_short(short *i16) {
    return probe::route<short>(
        "pyqul_probe_kinds_short", [&] { return probe::Params{probe::value("i16", i16)}; },
        [] { return short{0}; });
}

float pyqul_probe_kinds_float(float *f32) {
    return probe::route<float>(
        "pyqul_probe_kinds_float", [&] { return probe::Params{probe::value("f32", f32)}; }, [] { return 0.0f; });
}

void pyqul_probe_kinds_void(int *i32) {
    probe::route<void>("pyqul_probe_kinds_void", [&] { return probe::Params{probe::value("i32", i32)}; }, [] {});
}

} // extern "C"
