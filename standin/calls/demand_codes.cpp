// demand_codes.cpp - engine calls that read demands by code, walk the demand codes and read
// the pressure-dependent demand settings.
#include "engine.h"

#include <algorithm>

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "core/walk.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

extern "C" {

// Writes the node's demand under the code (0 when it has none under a known code).
// 301 unknown node, 305 unknown code; *csm is 0 then.
PYQUL_ENGINE_FN(int, CSNodebyID)(char *sid, char *scode, float *csm, int len_sid, int len_scode) {
    return probe::route<int>(
        "CSNodebyID",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::text("scode", scode, len_scode),
                                 probe::value("csm", csm)};
        },
        [&] {
            if (csm == nullptr)
                return code(Status::NullArgument);
            *csm = 0.0f;
            const auto &network = engine().project().network;
            const auto *node = network.nodes().get(text_arg(sid, len_sid));
            if (node == nullptr)
                return code(model::Status::UnknownNode);
            const auto demand_code = text_arg(scode, len_scode);
            if (!network.codes.contains(demand_code))
                return code(model::Status::UnknownCode);
            *csm = static_cast<float>(model::node_code_demand(*node, demand_code));
            return code(Status::Ok);
        });
}

// Opens the walk over the node's (code, demand) pairs: *nb pairs, *szcod the length of the
// longest code among them. An unknown node gives *nb = -1, *szcod = 0, an empty walk and 301.
PYQUL_ENGINE_FN(int, GetNbCsmPair)(char *sid, int *nb, int *szcod, int len_sid) {
    return probe::route<int>(
        "GetNbCsmPair",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::value("nb", nb),
                                 probe::value("szcod", szcod)};
        },
        [&] {
            auto &walk = engine().demand_walks().node_pairs;
            walk.clear();
            put(nb, -1);
            put(szcod, 0);
            const auto *node = engine().project().network.nodes().get(text_arg(sid, len_sid));
            if (node == nullptr)
                return code(model::Status::UnknownNode);
            walk.start(node_code_pairs(*node));
            std::size_t longest = 0;
            for (const auto &pair : walk.entries())
                longest = std::max(longest, pair.code.size());
            put(nb, walk.size());
            put(szcod, longest);
            return code(Status::Ok);
        });
}

// Writes the next (code, demand) pair and the code's length; past the end of the walk (or
// without one) a blank code, 0 and 0.
PYQUL_ENGINE_FN(int, GetNextCsmPair)(char *scode, float *csm, int *length, int len_scode) {
    return probe::route<int>(
        "GetNextCsmPair",
        [&] {
            return probe::Params{probe::text("scode", scode, len_scode), probe::value("csm", csm),
                                 probe::value("length", length)};
        },
        [&] {
            const CodeDemand *pair = engine().demand_walks().node_pairs.next();
            put_result_text(scode, len_scode, pair ? pair->code : std::string_view{});
            put(csm, pair ? pair->demand : 0.0);
            put(length, pair ? walk::length_of(pair->code) : 0);
            return code(Status::Ok);
        });
}

// Opens the walk over the model's demand codes (only those some junction uses when
// *used_only is not 0) and writes their number.
PYQUL_ENGINE_FN(int, GetUsedCodes)(int *used_only, int *nbc) {
    return probe::route<int>(
        "GetUsedCodes", [&] { return probe::Params{probe::value("used_only", used_only), probe::value("nbc", nbc)}; },
        [&] {
            auto &walk = engine().demand_walks().codes;
            walk.clear();
            put(nbc, 0);
            if (used_only == nullptr)
                return code(Status::NullArgument);
            walk.start(model::code_summaries(engine().project().network, *used_only != 0));
            put(nbc, walk.size());
            return code(Status::Ok);
        });
}

// Writes the next code with its total base demand, the number of junctions using it and
// its length; past the end a blank code and zeros.
PYQUL_ENGINE_FN(int, GetNextCodeCSMNodeCount)(char *code_out, float *demand, int *nodecount, int *lncode,
                                              int len_code) {
    return probe::route<int>(
        "GetNextCodeCSMNodeCount",
        [&] {
            return probe::Params{probe::text("code", code_out, len_code), probe::value("demand", demand),
                                 probe::value("nodecount", nodecount), probe::value("lncode", lncode)};
        },
        [&] {
            const auto *summary = engine().demand_walks().codes.next();
            put_result_text(code_out, len_code, summary ? summary->code : std::string_view{});
            put(demand, summary ? summary->demand : 0.0);
            put(nodecount, summary ? summary->nodes : 0);
            put(lncode, summary ? walk::length_of(summary->code) : 0);
            return code(Status::Ok);
        });
}

#if PYQUL_FEATURE_LEVEL >= 2025
// Writes the model's pressure-dependent demand settings (see PressureDemand).
PYQUL_ENGINE_FN(int, Get_CSM_Pres)(int *etat, int *law, char *slaw, float *exponent, float *p0, float *p1,
                                   int *fabove, int *fdepth, int len_slaw) {
    return probe::route<int>(
        "Get_CSM_Pres",
        [&] {
            return probe::Params{probe::value("etat", etat),       probe::value("law", law),
                                 probe::text("slaw", slaw, len_slaw), probe::value("exponent", exponent),
                                 probe::value("p0", p0),           probe::value("p1", p1),
                                 probe::value("fabove", fabove),   probe::value("fdepth", fdepth)};
        },
        [&] {
            const PressureDemand pda = pressure_demand(engine().project().settings);
            put(etat, pda.enabled);
            put(law, pda.law);
            put_result_text(slaw, len_slaw, pda.law_name);
            put(exponent, pda.exponent);
            put(p0, pda.p0);
            put(p1, pda.p1);
            put(fabove, pda.above);
            put(fdepth, pda.depth);
            return code(Status::Ok);
        });
}

// Writes 1 when the code's demands depend on pressure, 0 when not, -1 (and 305) for a code
// the model does not know.
PYQUL_ENGINE_FN(int, Get_Code_CSMP_Status)(char *code_in, int *status_out, int len_code) {
    return probe::route<int>(
        "Get_Code_CSMP_Status",
        [&] { return probe::Params{probe::text("code", code_in, len_code), probe::value("status", status_out)}; },
        [&] {
            const auto &project = engine().project();
            if (!project.network.codes.contains(text_arg(code_in, len_code))) {
                put(status_out, -1);
                return code(model::Status::UnknownCode);
            }
            put(status_out, code_pressure_status(project.settings));
            return code(Status::Ok);
        });
}
#endif

} // extern "C"
