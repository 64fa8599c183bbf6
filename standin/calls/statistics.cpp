// statistics.cpp - engine calls that compute quantiles and threshold durations of result series,
// and the wall shear stress of a pipe.
#include "engine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

#include "core/engine.hpp"
#include "core/pipe_shear.hpp"
#include "core/statistics.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/walk.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;

namespace {

using Sources = std::vector<std::optional<SeriesSource>>;

// The cells of a table of `rows` x `levels`, at most INT_MAX.
int cells(int rows, int levels) {
    return static_cast<int>(std::min<long long>(static_cast<long long>(rows) * levels, INT_MAX));
}

// Runs a statistic over the rows that `sources()` gives; the status of the first failure.
template <class MakeSources, class Write> int run_rows(MakeSources &&sources, Write &&write) {
    model::Status status = model::Status::Ok;
    const model::Outcome outcome = model::guarded([&] { status = write(engine().project(), sources()); });
    return code(outcome.ok() ? status : outcome.status);
}

// The comparison of a duration statistic; UnknownKeyword for another text.
Comparison require_comparison(std::string_view op) {
    const auto comparison = parse_comparison(op);
    if (!comparison)
        throw model::ModelError(model::Status::UnknownKeyword, std::string(op));
    return *comparison;
}

// The rows of the elements numbered in bufres within type `typres`.
auto numbered_rows(int typres, char *sattr, int len_sattr, const int *bufres, int rows) {
    return [=] {
        return sources_by_number(engine().project().network, typres, text_arg(sattr, len_sattr),
                                 std::span<const int>(bufres, static_cast<std::size_t>(rows)));
    };
}

// The rows of the first `rows` members of selection sel.
auto selection_rows(char *sel, int len_sel, char *sattr, int len_sattr, int rows) {
    return [=] {
        return sources_of_selection(engine().project().network, text_arg(sel, len_sel), text_arg(sattr, len_sattr),
                                    static_cast<std::size_t>(rows));
    };
}

// Writes the percentiles `qtl` of every row into tabres.
auto quantiles_into(const float *qtl, int levels, float *tabres) {
    return [=](const model::Project &project, const Sources &sources) {
        return write_quantiles(project, sources, {qtl, static_cast<std::size_t>(levels)}, tabres);
    };
}

// Writes the duration of every row that compares as sop with `seuil` into tabres.
auto durations_into(char *sop, int len_sop, float seuil, float *tabres) {
    return [=](const model::Project &project, const Sources &sources) {
        return write_durations(project, sources, require_comparison(text_arg(sop, len_sop)), seuil, tabres);
    };
}

} // namespace

extern "C" {

// Writes the *nqtl percentiles qtl (0 to 100) of the series of attribute sattr of the *lres
// elements numbered in bufres (within type *typres) into tabres, column-major.
PYQUL_ENGINE_FN(int, cQuantiles)(int *typres, char *sattr, int *nqtl, float *qtl, int *lres, int *bufres,
                                 float *tabres, int len_sattr) {
    return probe::route<int>(
        "cQuantiles",
        [&] {
            const int levels = probe::count_of(nqtl), rows = probe::count_of(lres);
            return probe::Params{probe::value("typres", typres),       probe::text("sattr", sattr, len_sattr),
                                 probe::value("nqtl", nqtl),           probe::array("qtl", qtl, levels),
                                 probe::value("lres", lres),           probe::array("bufres", bufres, rows),
                                 probe::array("tabres", tabres, cells(rows, levels))};
        },
        [&] {
            const int levels = probe::count_of(nqtl), rows = probe::count_of(lres);
            const bool arrays =
                (levels == 0 || qtl != nullptr) && (rows == 0 || (bufres != nullptr && tabres != nullptr));
            if (typres == nullptr || !arrays)
                return code(Status::NullArgument);
            return run_rows(numbered_rows(*typres, sattr, len_sattr, bufres, rows),
                            quantiles_into(qtl, levels, tabres));
        });
}

// As cQuantiles, for the first *lres members of selection sel.
PYQUL_ENGINE_FN(int, cSQuantiles)(char *sel, char *sattr, int *nqtl, float *qtl, int *lres, float *tabres,
                                  int len_sel, int len_sattr) {
    return probe::route<int>(
        "cSQuantiles",
        [&] {
            const int levels = probe::count_of(nqtl), rows = probe::count_of(lres);
            return probe::Params{probe::text("sel", sel, len_sel),
                                 probe::text("sattr", sattr, len_sattr),
                                 probe::value("nqtl", nqtl),
                                 probe::array("qtl", qtl, levels),
                                 probe::value("lres", lres),
                                 probe::array("tabres", tabres, cells(rows, levels))};
        },
        [&] {
            const int levels = probe::count_of(nqtl), rows = probe::count_of(lres);
            if ((levels > 0 && qtl == nullptr) || (rows > 0 && tabres == nullptr))
                return code(Status::NullArgument);
            return run_rows(selection_rows(sel, len_sel, sattr, len_sattr, rows),
                            quantiles_into(qtl, levels, tabres));
        });
}

// Writes, for the *lres elements numbered in bufres, the seconds during which attribute sattr
// compares as sop with *seuil.
PYQUL_ENGINE_FN(int, cDuree_Cumulee)(int *typres, char *sattr, char *sop, float *seuil, int *lres, int *bufres,
                                     float *tabres, int len_sattr, int len_sop) {
    return probe::route<int>(
        "cDuree_Cumulee",
        [&] {
            const int rows = probe::count_of(lres);
            return probe::Params{probe::value("typres", typres),    probe::text("sattr", sattr, len_sattr),
                                 probe::text("sop", sop, len_sop),  probe::value("seuil", seuil),
                                 probe::value("lres", lres),        probe::array("bufres", bufres, rows),
                                 probe::array("tabres", tabres, rows)};
        },
        [&] {
            const int rows = probe::count_of(lres);
            if (typres == nullptr || seuil == nullptr || (rows > 0 && (bufres == nullptr || tabres == nullptr)))
                return code(Status::NullArgument);
            return run_rows(numbered_rows(*typres, sattr, len_sattr, bufres, rows),
                            durations_into(sop, len_sop, *seuil, tabres));
        });
}

// As cDuree_Cumulee, for the first *lres members of selection sel.
PYQUL_ENGINE_FN(int, cSDuree_Cumulee)(char *sel, char *sattr, char *sop, float *seuil, int *lres, float *tabres,
                                      int len_sel, int len_sattr, int len_sop) {
    return probe::route<int>(
        "cSDuree_Cumulee",
        [&] {
            const int rows = probe::count_of(lres);
            return probe::Params{probe::text("sel", sel, len_sel),  probe::text("sattr", sattr, len_sattr),
                                 probe::text("sop", sop, len_sop),  probe::value("seuil", seuil),
                                 probe::value("lres", lres),        probe::array("tabres", tabres, rows)};
        },
        [&] {
            const int rows = probe::count_of(lres);
            if (seuil == nullptr || (rows > 0 && tabres == nullptr))
                return code(Status::NullArgument);
            return run_rows(selection_rows(sel, len_sel, sattr, len_sattr, rows),
                            durations_into(sop, len_sop, *seuil, tabres));
        });
}

// Writes the wall shear stress of pipe sid (a zero-ended text) at velocity magnitude *v.
PYQUL_ENGINE_FN(int, cShearStr)(char *sid, float *v, float *s, float *ds) {
    return probe::route<int>(
        "cShearStr",
        [&] {
            return probe::Params{probe::text_z("sid", sid), probe::value("v", v), probe::value("s", s),
                                 probe::value("ds", ds)};
        },
        [&] {
            if (sid == nullptr || v == nullptr)
                return code(Status::NullArgument);
            PipeShear shear;
            const auto id = text_arg(sid, static_cast<int>(std::strlen(sid)));
            const int status = pipe_shear(engine().project(), id, *v, shear);
            walk::put(s, shear.s);
            walk::put(ds, shear.ds);
            return status;
        });
}

} // extern "C"
