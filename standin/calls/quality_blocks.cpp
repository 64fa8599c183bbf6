// quality_blocks.cpp - engine calls for water-quality samples, list-valued link and tank
// attributes, and result blocks loaded by position.
#include "engine.h"

#include <algorithm>

#include "core/engine.hpp"
#include "core/result_cursor.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "core/walk.hpp"
#include "model/attributes.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

// The list-valued attributes exist from level 2022 on.
#if PYQUL_FEATURE_LEVEL >= 2022
namespace {

// Chooses the list of attribute sattr of link or tank sid for the next fill and writes its
// length; an unknown element or attribute chooses the empty list.
int choose_list(std::vector<ListPair> &kept, bool tank, char *sid, char *sattr, int *nbval, int len_sid,
                int len_sattr) {
    kept.clear();
    put(nbval, 0);
    const model::Outcome outcome = model::guarded([&] {
        kept = list_attribute(engine().project(), tank, text_arg(sid, len_sid), text_arg(sattr, len_sattr));
    });
    put(nbval, kept.size());
    return code(outcome.status);
}

// Writes the first *vec_size pairs of the chosen list and their count.
int fill_list(const std::vector<ListPair> &kept, int *vec_size, int *nbval, float *vx, float *vy) {
    const int capacity = probe::count_of(vec_size);
    if (capacity > 0 && (vx == nullptr || vy == nullptr))
        return code(Status::NullArgument);
    const std::size_t count = std::min(kept.size(), static_cast<std::size_t>(capacity));
    for (std::size_t k = 0; k < count; ++k) {
        vx[k] = kept[k].x;
        vy[k] = kept[k].y;
    }
    put(nbval, count);
    return code(Status::Ok);
}

probe::Params count_params(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr) {
    return {probe::text("sid", sid, len_sid), probe::text("sattr", sattr, len_sattr), probe::value("nbval", nbval)};
}

probe::Params fill_params(int *vec_size, int *nbval, float *vx, float *vy) {
    const int count = probe::count_of(vec_size);
    return {probe::value("vec_size", vec_size), probe::value("nbval", nbval), probe::array("vx", vx, count),
            probe::array("vy", vy, count)};
}

} // namespace
#endif

extern "C" {

// One component when the results hold water quality, else none.
PYQUL_ENGINE_FN(int, GetNBMaxWQcomp)(void) {
    return probe::route<int>("GetNBMaxWQcomp", [] { return probe::Params{}; }, [] {
        const model::Results &results = engine().project().results;
        return results.available && !results.quality.empty() ? 1 : 0;
    });
}

// Opens the water-quality walk of node snode and writes its number of samples (one per stored
// step; 0 without water-quality results). -301 and 0 samples for an unknown node.
PYQUL_ENGINE_FN(int, GetWQDataInit)(char *snode, int *nvec, int len_snode) {
    return probe::route<int>(
        "GetWQDataInit",
        [&] { return probe::Params{probe::text("snode", snode, len_snode), probe::value("nvec", nvec)}; },
        [&] {
            QualityWalk &walk = engine().result_cursor().quality;
            walk = {};
            put(nvec, 0);
            const model::Project &project = engine().project();
            const std::string_view id = text_arg(snode, len_snode);
            const auto node = project.network.nodes().find(id);
            if (!node)
                return -code(model::Status::UnknownNode);
            walk.node = id;
            if (!project.results.quality.empty()) {
                walk.code = project.results.quality;
                const model::ElementRef element{model::ElementType::Node, *node};
                walk.samples = simulated_series(project, source_of(project.network, element,
                                                                   *model::find_attribute("QUALITY")));
            }
            put(nvec, walk.samples.size());
            return 0;
        });
}

// Writes the next block of the walk: up to *nvecx samples (time in seconds, quality), the
// node, the code of what was simulated and the attribute (C), with the texts' lengths. Returns
// 1 for a block, 0 when the walk is over (nothing written: no samples, blank texts).
PYQUL_ENGINE_FN(int, GetWQData)(int *nvecx, int *nvec, float *tvec, float *cvec, char *snode, char *scode,
                                char *attr, int *lnod, int *lcod, int len_snode, int len_scode, int len_attr) {
    return probe::route<int>(
        "GetWQData",
        [&] {
            const int count = probe::count_of(nvecx);
            return probe::Params{probe::value("nvecx", nvecx),        probe::value("nvec", nvec),
                                 probe::array("tvec", tvec, count),   probe::array("cvec", cvec, count),
                                 probe::text("snode", snode, len_snode), probe::text("scode", scode, len_scode),
                                 probe::text("attr", attr, len_attr), probe::value("lnod", lnod),
                                 probe::value("lcod", lcod)};
        },
        [&] {
            QualityWalk &walk = engine().result_cursor().quality;
            const int capacity = probe::count_of(nvecx);
            const std::size_t left = walk.samples.size() - walk.next;
            const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(capacity, 0)));
            if (count == 0 || tvec == nullptr || cvec == nullptr) {
                put(nvec, 0);
                put(lnod, 0);
                put(lcod, 0);
                blank_result_text(snode, len_snode);
                blank_result_text(scode, len_scode);
                blank_result_text(attr, len_attr);
                return 0;
            }
            for (std::size_t i = 0; i < count; ++i) {
                tvec[i] = static_cast<float>(walk.samples[walk.next + i].seconds);
                cvec[i] = static_cast<float>(walk.samples[walk.next + i].value);
            }
            put(nvec, count);
            put(lnod, put_result_text(snode, len_snode, walk.node));
            put(lcod, put_result_text(scode, len_scode, walk.code));
            put_result_text(attr, len_attr, "C");
            walk.next += count;
            return 1;
        });
}

#if PYQUL_FEATURE_LEVEL >= 2022
// Chooses a list-valued attribute of a link (CURVE, PATTERN) and writes its number of pairs.
PYQUL_ENGINE_FN(int, LinkVectLenByID)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr) {
    return probe::route<int>(
        "LinkVectLenByID", [&] { return count_params(sid, sattr, nbval, len_sid, len_sattr); },
        [&] { return choose_list(engine().result_cursor().link_list, false, sid, sattr, nbval, len_sid, len_sattr); });
}

// Writes the pairs of the link list chosen last.
PYQUL_ENGINE_FN(int, LinkVectByID)(int *vec_size, int *nbval, float *vx, float *vy) {
    return probe::route<int>(
        "LinkVectByID", [&] { return fill_params(vec_size, nbval, vx, vy); },
        [&] { return fill_list(engine().result_cursor().link_list, vec_size, nbval, vx, vy); });
}

// Chooses a list-valued attribute of a tank (CURVE) and writes its number of pairs.
PYQUL_ENGINE_FN(int, TankVectLenByID)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr) {
    return probe::route<int>(
        "TankVectLenByID", [&] { return count_params(sid, sattr, nbval, len_sid, len_sattr); },
        [&] { return choose_list(engine().result_cursor().tank_list, true, sid, sattr, nbval, len_sid, len_sattr); });
}

// Writes the pairs of the tank list chosen last.
PYQUL_ENGINE_FN(int, TankVectByID)(int *vec_size, int *nbval, float *vx, float *vy) {
    return probe::route<int>(
        "TankVectByID", [&] { return fill_params(vec_size, nbval, vx, vy); },
        [&] { return fill_list(engine().result_cursor().tank_list, vec_size, nbval, vx, vy); });
}
#endif

#if PYQUL_FEATURE_LEVEL >= 2025
// Loads the stored step at 1-based position *kbin; *ierr 0, NoResults or StepOutOfRange.
// The results keep no incidents, so *bincidents changes nothing.
PYQUL_ENGINE_FN(int, Get_HResults_AtPos)(int *kbin, int *bincidents, int *ierr) {
    return probe::route<int>(
        "Get_HResults_AtPos",
        [&] {
            return probe::Params{probe::value("kbin", kbin), probe::value("bincidents", bincidents),
                                 probe::value("ierr", ierr)};
        },
        [&] {
            auto &block = engine().project().results.loaded;
            block.reset();
            const std::size_t steps = result_times(engine().project()).size();
            Status status = Status::Ok;
            if (steps == 0)
                status = Status::NoResults;
            else if (kbin == nullptr || *kbin < 1 || static_cast<std::size_t>(*kbin) > steps)
                status = Status::StepOutOfRange;
            else
                block = static_cast<std::size_t>(*kbin) - 1;
            put(ierr, code(status));
            return code(status);
        });
}

// Describes the loaded block: *time_stamp its time (seconds), *user_time_step 1 when that time
// is a whole number of hydraulic time steps from time 0 (0 for a step the simulation inserted
// in between). Nothing loaded, or results replaced since by fewer steps: both 0 and NoResults.
PYQUL_ENGINE_FN(int, Get_HResults_AtPos_Extra)(int *user_time_step, float *time_stamp) {
    return probe::route<int>(
        "Get_HResults_AtPos_Extra",
        [&] {
            return probe::Params{probe::value("user_time_step", user_time_step),
                                 probe::value("time_stamp", time_stamp)};
        },
        [&] {
            put(user_time_step, 0);
            put(time_stamp, 0.0f);
            const auto &project = engine().project();
            const auto block = project.results.loaded;
            const auto times = result_times(project);
            if (!block || *block >= times.size())
                return code(Status::NoResults);
            const std::int64_t step = project.settings.times.hydraulic_step;
            const std::int64_t at = times[*block];
            put(user_time_step, step > 0 && at % step == 0 ? 1 : 0);
            put(time_stamp, static_cast<float>(at));
            return code(Status::Ok);
        });
}
#endif

} // extern "C"
