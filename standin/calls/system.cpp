// system.cpp - engine calls that read system variables, units and the reference date, and save the model.
#include "engine.h"

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/system_values.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;

namespace {

constexpr int unknown_variable = code(pyqul::model::Status::UnknownKeyword);
constexpr int unknown_attribute = code(pyqul::model::Status::UnknownAttribute);

} // namespace

extern "C" {

// Writes the value of a system variable and its whole length (above len_sval when the value
// was cut); blanks, length 0 and status 203 for an unknown name.
PYQUL_ENGINE_FN(int, sGetSysVar)(char *varname, char *sval, int *len_val, int len_varname, int len_sval) {
    return probe::route<int>(
        "sGetSysVar",
        [&] {
            return probe::Params{probe::text("varname", varname, len_varname), probe::text("sval", sval, len_sval),
                                 probe::value("len_val", len_val)};
        },
        [&] {
            if (len_val == nullptr)
                return code(Status::NullArgument);
            *len_val = 0;
            blank_result_text(sval, len_sval);
            const auto value = system_variable(engine(), text_arg(varname, len_varname));
            if (!value)
                return unknown_variable;
            *len_val = put_result_text(sval, len_sval, *value);
            return code(Status::Ok);
        });
}

// Writes the unit name of an attribute and its length; an attribute without unit has the
// empty name. Blanks, length 0 and status 402 for an unknown attribute.
PYQUL_ENGINE_FN(int, GetUnitName)(char *attr, char *att_name, int *len_name, int len_attr, int len_att_name) {
    return probe::route<int>(
        "GetUnitName",
        [&] {
            return probe::Params{probe::text("attr", attr, len_attr), probe::text("att_name", att_name, len_att_name),
                                 probe::value("len_name", len_name)};
        },
        [&] {
            if (len_name == nullptr)
                return code(Status::NullArgument);
            const auto unit = attribute_unit(engine().project(), text_arg(attr, len_attr));
            *len_name = put_result_text(att_name, len_att_name, unit ? unit->name : std::string_view());
            return unit ? code(Status::Ok) : unknown_attribute;
        });
}

// The factor that turns a value of the attribute into SI units; 0 for an unknown attribute.
PYQUL_ENGINE_FN(float, GetUnitCoef)(char *attr, int len_attr) {
    return probe::route<float>(
        "GetUnitCoef", [&] { return probe::Params{probe::text("attr", attr, len_attr)}; },
        [&] {
            const auto unit = attribute_unit(engine().project(), text_arg(attr, len_attr));
            return unit ? static_cast<float>(unit->to_si) : 0.0f;
        });
}

// Writes the reference date into the buffer of *len_sdate bytes and returns its length (19),
// or blanks and 0 when the model has no reference date.
PYQUL_ENGINE_FN(int, cGetDateref)(int *len_sdate, char *sdate) {
    return probe::route<int>(
        "cGetDateref",
        [&] {
            const int len = len_sdate != nullptr ? *len_sdate : 0;
            return probe::Params{probe::value("len_sdate", len_sdate), probe::text("sdate", sdate, len)};
        },
        [&] {
            if (len_sdate == nullptr)
                return 0;
            return put_result_text(sdate, *len_sdate, reference_date_text(engine().project()));
        });
}

PYQUL_ENGINE_FN(int, fSaveFile)(char *sfile, char *sversion, int len_sfile, int len_sversion) {
    return probe::route<int>(
        "fSaveFile",
        [&] {
            return probe::Params{probe::text("sfile", sfile, len_sfile),
                                 probe::text("sversion", sversion, len_sversion)};
        },
        [&] {
            return static_cast<int>(
                save_model(engine(), text_arg(sfile, len_sfile), text_arg(sversion, len_sversion)));
        });
}

} // extern "C"
