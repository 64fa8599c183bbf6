// system.cpp - system variables, units, the reference date and saving the model.
#include "binding.hpp"
#include "routines.hpp"

#include <cstring>

namespace pyqul::bindings {

using namespace frame;
using engine::Gate;
using engine::gate_open;

namespace {

// Length of a system variable's value text; the oldest level offers a shorter one.
#if PYQUL_FEATURE_LEVEL >= 2021
constexpr int value_len = 256;
#else
constexpr int value_len = 48;
#endif
constexpr int unit_name_len = 48;
constexpr int date_len = 26;

void adapt_getvar(Text varname, Text sval, int *len_val) {
    sGetSysVar(varname.data, sval.data, len_val, varname.len, sval.len);
}

void adapt_getunit(Text attr, Text att_name, int *len_name) {
    GetUnitName(attr.data, att_name.data, len_name, attr.len, att_name.len);
}

void adapt_getunitval(Text attr, float *coef) { *coef = GetUnitCoef(attr.data, attr.len); }

// Asks the engine only when it offers the call; a date of length 0 is no date, whatever the
// engine wrote into the buffer.
void adapt_refdate(Text sdate, int *s_len) {
    std::memset(sdate.data, ' ', static_cast<std::size_t>(sdate.len));
    if (!gate_open(Gate::RefDate)) return;
    int buffer_len = sdate.len; // cGetDateref takes the length by address, before the buffer
    *s_len = cGetDateref(&buffer_len, sdate.data);
    if (*s_len == 0) std::memset(sdate.data, ' ', static_cast<std::size_t>(sdate.len));
}

// Status 1 stands for an engine that cannot save.
void adapt_savefile(Text sfile, Text sversion, int *istat) {
    *istat = 1;
    if (gate_open(Gate::SaveFile)) *istat = fSaveFile(sfile.data, sversion.data, sfile.len, sversion.len);
}

} // namespace

constinit const Routine getvar = declare<adapt_getvar>("getvar", arg::text("varname"), out::text("sval", value_len),
                                                       out::integer("len_val"));
constinit const Routine getunit = declare<adapt_getunit>(
    "getunit", arg::text("attr"), out::text("att_name", unit_name_len), out::integer("len_name"));
constinit const Routine getunitval = declare<adapt_getunitval>("getunitval", arg::text("attr"), out::real("coef"));
constinit const Routine refdate =
    declare<adapt_refdate>("refdate", out::text("sdate", date_len), out::integer("s_len"));
constinit const Routine savefile =
    declare<adapt_savefile>("savefile", arg::text("sfile"), arg::text("sversion"), out::integer("istat"));

} // namespace pyqul::bindings
