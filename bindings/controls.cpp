// controls.cpp - the walks over the controls of a category and over the control entities.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

#if PYQUL_FEATURE_LEVEL >= 2022

using namespace frame;

namespace {

// The count comes first in Python but after the category in the engine call.
void adapt_control_init(Text categorie, int *nb_ctrl) { GetControl_Init(categorie.data, nb_ctrl, categorie.len); }

// The engine writes both identifiers, declared 48 characters each, and their used lengths in lnm
// and lns. Both text lengths go after every other argument, the master's first.
void adapt_control_idx(int *idx, Text smaster, int *mastype, Text sslave, int *lnm, int *lns, int *inistat,
                       float *delai, int *prio, int *nbstat) {
    GetControl(idx, smaster.data, mastype, sslave.data, lnm, lns, inistat, delai, prio, nbstat, smaster.len,
               sslave.len);
}

// len_stat is the caller's input and sets the size of vstart and vstop, each declared with
// len_stat floats. The engine receives it through the same pointer.
void adapt_control_data(int *len_stat, Text tranche, int *lnt, int *bactive, int *nbstat, float *vstart,
                        float *vstop) {
    GetControl_Data(len_stat, tranche.data, lnt, bactive, nbstat, vstart, vstop, tranche.len);
}

// The count of control entities is written by the engine into nb; the later entity calls take an
// index alongside it.
void adapt_control_entity_init(int *nb) { GetControlEntity_Init(nb); }

// ename is declared 18 characters wide, and its used length comes back in lnm.
void adapt_control_entity_idx(int *idx, Text ename, int *lnm, int *nbapps, int *nbpoms, int *nbcomb) {
    GetControlEntity(idx, ename.data, lnm, nbapps, nbpoms, nbcomb, ename.len);
}

// The description is declared 80 characters wide, and lnd carries its used length.
void adapt_control_entity_desc(int *numcomb, Text dname, int *lnd) {
    GetControlEntity_Desc(numcomb, dname.data, lnd, dname.len);
}

// The three sizes are inputs. kid_apps holds len_apps ints and combis is a len_combs by len_vals
// float array; the engine writes both in place.
void adapt_control_entity_data(int *len_apps, int *len_combs, int *len_vals, int *kid_apps, float *combis) {
    GetControlEntity_Data(len_apps, len_combs, len_vals, kid_apps, combis);
}

} // namespace

// Every routine in this file exists only from feature level 2022. Below that level the file
// declares nothing.
constinit const Routine control_init =
    declare<adapt_control_init>("control_init", arg::text("categorie"), out::integer("nb_ctrl"));
// Only idx is an input; the nine other parameters are results written by the engine.
constinit const Routine control_idx = declare<adapt_control_idx>(
    "control_idx", arg::integer("idx"), out::text("smaster", 48), out::integer("mastype"), out::text("sslave", 48),
    out::integer("lnm"), out::integer("lns"), out::integer("inistat"), out::real("delai"), out::integer("prio"),
    out::integer("nbstat"));
constinit const Routine control_data = declare<adapt_control_data>(
    "control_data", arg::integer("len_stat"), out::text("tranche", 18), out::integer("lnt"), out::integer("bactive"),
    out::integer("nbstat"), out::array("vstart", 'f', "len_stat"), out::array("vstop", 'f', "len_stat"));
constinit const Routine control_entity_init =
    declare<adapt_control_entity_init>("control_entity_init", out::integer("nb"));
constinit const Routine control_entity_idx = declare<adapt_control_entity_idx>(
    "control_entity_idx", arg::integer("idx"), out::text("ename", 18), out::integer("lnm"), out::integer("nbapps"),
    out::integer("nbpoms"), out::integer("nbcomb"));
constinit const Routine control_entity_desc = declare<adapt_control_entity_desc>(
    "control_entity_desc", arg::integer("numcomb"), out::text("dname", 80), out::integer("lnd"));
// combis takes two dimension names, so its shape comes from two of the declared inputs rather than
// one.
constinit const Routine control_entity_data = declare<adapt_control_entity_data>(
    "control_entity_data", arg::integer("len_apps"), arg::integer("len_combs"), arg::integer("len_vals"),
    out::array("kid_apps", 'i', "len_apps"), out::array("combis", 'f', "len_combs", "len_vals"));

#endif

} // namespace pyqul::bindings
