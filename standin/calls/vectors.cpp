// vectors.cpp - engine calls that read one attribute over every element of a type and edit attributes.
#include "engine.h"

#include "core/element_values.hpp"
#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "model/access.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
using pyqul::model::ElementType;

namespace {

// Sets attribute index *index of element *num within `type` to *val.
int set_by_number(ElementType type, const int *num, const short *index, const float *val) {
    if (num == nullptr || index == nullptr || val == nullptr)
        return code(Status::NullArgument);
    return code(pyqul::model::set_number(engine().project(), type, *num, *index, *val));
}

probe::Params setter_params(int *num, short *index, float *val) {
    return {probe::value("num", num), probe::value("index", index), probe::value("val", val)};
}

} // namespace

extern "C" {

// Writes the attribute of element k + 1 to vect[k], for at most *nbval elements; elements to
// which the attribute does not apply get 0, positions past the last element are not written.
PYQUL_ENGINE_FN(int, cGetAll)(int *typelt, char *attr, int *nbval, float *vect, int len_attr) {
    return probe::route<int>(
        "cGetAll",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("attr", attr, len_attr),
                                 probe::value("nbval", nbval), probe::array("vect", vect, probe::count_of(nbval))};
        },
        [&] {
            const int count = probe::count_of(nbval);
            if (typelt == nullptr || nbval == nullptr || (count > 0 && vect == nullptr))
                return code(Status::NullArgument);
            return static_cast<int>(values_of_type(engine().project(), *typelt, text_arg(attr, len_attr), count, vect));
        });
}

// As cGetAll, with the minimum, maximum and mean over the simulation and the times of the
// minimum and the maximum.
PYQUL_ENGINE_FN(int, cGetAllMinMax)(int *typelt, char *attr, int *nbval, float *tmin, float *vmin, float *tmax,
                                    float *vmax, float *vmoy, int len_attr) {
    return probe::route<int>(
        "cGetAllMinMax",
        [&] {
            const int count = probe::count_of(nbval);
            return probe::Params{probe::value("typelt", typelt), probe::text("attr", attr, len_attr),
                                 probe::value("nbval", nbval),
                                 probe::array("tmin", tmin, count),
                                 probe::array("vmin", vmin, count),
                                 probe::array("tmax", tmax, count),
                                 probe::array("vmax", vmax, count),
                                 probe::array("vmoy", vmoy, count)};
        },
        [&] {
            const int count = probe::count_of(nbval);
            const bool arrays =
                tmin != nullptr && vmin != nullptr && tmax != nullptr && vmax != nullptr && vmoy != nullptr;
            if (typelt == nullptr || nbval == nullptr || (count > 0 && !arrays))
                return code(Status::NullArgument);
            return static_cast<int>(summarize_type(engine().project(), *typelt, text_arg(attr, len_attr), count,
                                                   [&](std::size_t k, const ValueSummary &s) {
                                                       tmin[k] = s.tmin;
                                                       vmin[k] = s.vmin;
                                                       tmax[k] = s.tmax;
                                                       vmax[k] = s.vmax;
                                                       vmoy[k] = s.mean;
                                                   }));
        });
}

// *num is a link number (type 1).
PYQUL_ENGINE_FN(int, SetBranchAttr)(int *num, short *index, float *val) {
    return probe::route<int>(
        "SetBranchAttr", [&] { return setter_params(num, index, val); },
        [&] { return set_by_number(ElementType::Link, num, index, val); });
}

// *num is a node number (type 2).
PYQUL_ENGINE_FN(int, SetNodeAttr)(int *num, short *index, float *val) {
    return probe::route<int>(
        "SetNodeAttr", [&] { return setter_params(num, index, val); },
        [&] { return set_by_number(ElementType::Node, num, index, val); });
}

} // extern "C"
