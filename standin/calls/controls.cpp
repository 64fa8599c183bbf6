// controls.cpp - engine calls that walk the simple controls by category and the rules with
// their combinations.
#include "engine.h"

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "core/walk.hpp"
#include "model/status.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

// The controls walks exist from level 2022 on.
#if PYQUL_FEATURE_LEVEL >= 2022
extern "C" {

// Opens the walk over the simple controls of a category (ALL, NODE, TIME, CLOCKTIME) and
// writes their number; no control is current. An unknown category gives 0 controls and 203.
PYQUL_ENGINE_FN(int, GetControl_Init)(char *categorie, int *nb_ctrl, int len_categorie) {
    return probe::route<int>(
        "GetControl_Init",
        [&] {
            return probe::Params{probe::text("categorie", categorie, len_categorie),
                                 probe::value("nb_ctrl", nb_ctrl)};
        },
        [&] {
            auto &walks = engine().control_walks();
            walks.controls.clear();
            walks.control = 0;
            put(nb_ctrl, 0);
            auto controls = controls_of(engine().project(), text_arg(categorie, len_categorie));
            if (!controls)
                return code(model::Status::UnknownKeyword);
            walks.controls.start(std::move(*controls));
            put(nb_ctrl, walks.controls.size());
            return code(model::Status::Ok);
        });
}

// Describes the control at 1-based position *idx of the open category and makes it current.
// A position outside the walk writes blanks and zeros, leaves no control current and gives 308.
PYQUL_ENGINE_FN(int, GetControl)(int *idx, char *smaster, int *mastype, char *sslave, int *lnm, int *lns,
                                 int *inistat, float *delai, int *prio, int *nbstat, int len_smaster,
                                 int len_sslave) {
    return probe::route<int>(
        "GetControl",
        [&] {
            return probe::Params{probe::value("idx", idx),
                                 probe::text("smaster", smaster, len_smaster),
                                 probe::value("mastype", mastype),
                                 probe::text("sslave", sslave, len_sslave),
                                 probe::value("lnm", lnm),
                                 probe::value("lns", lns),
                                 probe::value("inistat", inistat),
                                 probe::value("delai", delai),
                                 probe::value("prio", prio),
                                 probe::value("nbstat", nbstat)};
        },
        [&] {
            auto &walks = engine().control_walks();
            walks.control = 0;
            const ControlView *control = idx ? walks.controls.at(*idx) : nullptr;
            if (control != nullptr)
                walks.control = *idx;
            const ControlView none;
            const ControlView &view = control ? *control : none;
            put_result_text(smaster, len_smaster, view.master);
            put(mastype, view.master_type);
            put_result_text(sslave, len_sslave, view.slave);
            put(lnm, walk::length_of(view.master));
            put(lns, walk::length_of(view.slave));
            put(inistat, view.initial_status);
            put(delai, view.delay);
            put(prio, view.priority);
            put(nbstat, view.start.size());
            return code(control ? model::Status::Ok : model::Status::UnknownControl);
        });
}

// Writes the data of the current control: its trigger keyword and that keyword's length,
// whether it is active, its number of states and, for the first min(*len_stat, states)
// states, the trigger value (vstart) and what the link takes (vstop). Without a current
// control: blanks and zeros, the arrays untouched, and 308.
PYQUL_ENGINE_FN(int, GetControl_Data)(int *len_stat, char *tranche, int *lnt, int *bactive, int *nbstat,
                                      float *vstart, float *vstop, int len_tranche) {
    return probe::route<int>(
        "GetControl_Data",
        [&] {
            const int count = probe::count_of(len_stat);
            return probe::Params{probe::value("len_stat", len_stat), probe::text("tranche", tranche, len_tranche),
                                 probe::value("lnt", lnt),           probe::value("bactive", bactive),
                                 probe::value("nbstat", nbstat),     probe::array("vstart", vstart, count),
                                 probe::array("vstop", vstop, count)};
        },
        [&] {
            const auto &walks = engine().control_walks();
            const ControlView *control = walks.controls.at(walks.control);
            put_result_text(tranche, len_tranche, control ? control->trigger : std::string_view{});
            put(lnt, control ? walk::length_of(control->trigger) : 0);
            put(bactive, control ? control->active : 0);
            put(nbstat, control ? control->start.size() : 0);
            if (control == nullptr)
                return code(model::Status::UnknownControl);
            walk::put_array(vstart, probe::count_of(len_stat), control->start);
            walk::put_array(vstop, probe::count_of(len_stat), control->stop);
            return code(model::Status::Ok);
        });
}

// Opens the walk over the control entities (the rules) and writes their number.
PYQUL_ENGINE_FN(int, GetControlEntity_Init)(int *nb) {
    return probe::route<int>("GetControlEntity_Init", [&] { return probe::Params{probe::value("nb", nb)}; }, [&] {
        auto &walks = engine().control_walks();
        walks.entities.start(control_entities(engine().project()));
        walks.entity = 0;
        put(nb, walks.entities.size());
        return code(model::Status::Ok);
    });
}

// Describes the entity at 1-based position *idx and makes it current: its name (cut to the
// buffer) and whole length, its applications, premises and combinations. A position outside
// the walk writes blanks and zeros, leaves none current and gives 309.
PYQUL_ENGINE_FN(int, GetControlEntity)(int *idx, char *ename, int *lnm, int *nbapps, int *nbpoms, int *nbcomb,
                                       int len_ename) {
    return probe::route<int>(
        "GetControlEntity",
        [&] {
            return probe::Params{probe::value("idx", idx),       probe::text("ename", ename, len_ename),
                                 probe::value("lnm", lnm),       probe::value("nbapps", nbapps),
                                 probe::value("nbpoms", nbpoms), probe::value("nbcomb", nbcomb)};
        },
        [&] {
            auto &walks = engine().control_walks();
            walks.entity = 0;
            const EntityView *entity = idx ? walks.entities.at(*idx) : nullptr;
            if (entity != nullptr)
                walks.entity = *idx;
            put_result_text(ename, len_ename, entity ? entity->name : std::string_view{});
            put(lnm, entity ? walk::length_of(entity->name) : 0);
            put(nbapps, entity ? entity->apps.size() : 0);
            put(nbpoms, entity ? entity->premises : 0);
            put(nbcomb, entity ? entity->values.size() : 0);
            return code(entity ? model::Status::Ok : model::Status::UnknownRule);
        });
}

// Writes the description of combination *numcomb (1-based) of the current entity, cut to the
// buffer, and its whole length. No current entity gives 309, a combination outside it 406;
// both write a blank text and 0.
PYQUL_ENGINE_FN(int, GetControlEntity_Desc)(int *numcomb, char *dname, int *lnd, int len_dname) {
    return probe::route<int>(
        "GetControlEntity_Desc",
        [&] {
            return probe::Params{probe::value("numcomb", numcomb), probe::text("dname", dname, len_dname),
                                 probe::value("lnd", lnd)};
        },
        [&] {
            const auto &walks = engine().control_walks();
            const EntityView *entity = walks.entities.at(walks.entity);
            const std::string *text = nullptr;
            if (entity != nullptr && numcomb != nullptr && *numcomb >= 1 &&
                static_cast<std::size_t>(*numcomb) <= entity->descriptions.size())
                text = &entity->descriptions[static_cast<std::size_t>(*numcomb) - 1];
            put_result_text(dname, len_dname, text ? std::string_view(*text) : std::string_view{});
            put(lnd, text ? walk::length_of(*text) : 0);
            if (text != nullptr)
                return code(model::Status::Ok);
            return code(entity ? model::Status::BadElementNumber : model::Status::UnknownRule);
        });
}

// Writes the current entity's application link numbers (the first *len_apps) and its
// combinations, column-major: the value combination i gives application j at
// combis[i + *len_combs * j], for i below min(*len_combs, combinations) and j below
// min(*len_vals, applications). Other elements stay as they are. No current entity gives 309.
PYQUL_ENGINE_FN(int, GetControlEntity_Data)(int *len_apps, int *len_combs, int *len_vals, int *kid_apps,
                                            float *combis) {
    return probe::route<int>(
        "GetControlEntity_Data",
        [&] {
            const int rows = probe::count_of(len_combs);
            const int columns = probe::count_of(len_vals);
            const long long cells = static_cast<long long>(rows) * columns;
            return probe::Params{probe::value("len_apps", len_apps),
                                 probe::value("len_combs", len_combs),
                                 probe::value("len_vals", len_vals),
                                 probe::array("kid_apps", kid_apps, probe::count_of(len_apps)),
                                 probe::array("combis", combis, cells > 0x7fffffff ? 0 : static_cast<int>(cells))};
        },
        [&] {
            const auto &walks = engine().control_walks();
            const EntityView *entity = walks.entities.at(walks.entity);
            if (entity == nullptr)
                return code(model::Status::UnknownRule);
            walk::put_array(kid_apps, probe::count_of(len_apps), entity->apps);
            const std::size_t rows = static_cast<std::size_t>(probe::count_of(len_combs));
            const std::size_t columns = static_cast<std::size_t>(probe::count_of(len_vals));
            if (combis == nullptr)
                return code(model::Status::Ok);
            for (std::size_t i = 0; i < rows && i < entity->values.size(); ++i)
                for (std::size_t j = 0; j < columns && j < entity->values[i].size(); ++j)
                    combis[i + rows * j] = entity->values[i][j];
            return code(model::Status::Ok);
        });
}

} // extern "C"
#endif
