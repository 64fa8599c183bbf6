// elements.cpp - engine calls that count elements, look them up and read their attributes one at a time.
#include "engine.h"

#include "core/element_values.hpp"
#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "probe/probe.hpp"

#include <string>

using namespace pyqul::standin;
using pyqul::model::ElementType;

namespace {

// The by-number readers: writes the value of attribute index *index of element *num within
// `type` to *val, 0 on failure, and returns the status.
int read_by_number(ElementType type, const int *num, const short *index, float *val) {
    if (num == nullptr || index == nullptr || val == nullptr)
        return code(Status::NullArgument);
    return static_cast<int>(value_by_number(engine().project(), type, *num, *index, *val));
}

// Writes a text attribute into its result buffer and returns its whole length, or blanks and
// minus the status on failure.
int answer_text(pyqul::model::Status status, const std::string &text, char *str, int len_str) {
    const int length = put_result_text(str, len_str, text);
    return status == pyqul::model::Status::Ok ? length : -static_cast<int>(status);
}

probe::Params by_id_params(char *sid, char *sattr, int len_sid, int len_sattr) {
    return {probe::text("sid", sid, len_sid), probe::text("sattr", sattr, len_sattr)};
}

probe::Params by_number_params(int *num, short *index, float *val) {
    return {probe::value("num", num), probe::value("index", index), probe::value("val", val)};
}

} // namespace

extern "C" {

// The number of elements of a type; 0 for a code that names no type.
PYQUL_ENGINE_FN(int, GetNbObjects)(int *typelt) {
    return probe::route<int>(
        "GetNbObjects", [&] { return probe::Params{probe::value("typelt", typelt)}; },
        [&] { return typelt != nullptr ? element_count(engine().project(), *typelt) : 0; });
}

// Writes the element number of an identifier within a type to *num, 0 when there is none.
PYQUL_ENGINE_FN(int, GetElementIndex)(int *typelt, char *sid, int *num, int len_sid) {
    return probe::route<int>(
        "GetElementIndex",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("sid", sid, len_sid),
                                 probe::value("num", num)};
        },
        [&] {
            if (typelt == nullptr || num == nullptr)
                return code(Status::NullArgument);
            return static_cast<int>(element_number(engine().project(), *typelt, text_arg(sid, len_sid), *num));
        });
}

PYQUL_ENGINE_FN(float, NodeValbyID)(char *sid, char *sattr, int len_sid, int len_sattr) {
    return probe::route<float>(
        "NodeValbyID", [&] { return by_id_params(sid, sattr, len_sid, len_sattr); },
        [&] {
            return value_by_id(engine().project(), ElementType::Node, text_arg(sid, len_sid),
                               text_arg(sattr, len_sattr), false);
        });
}

PYQUL_ENGINE_FN(float, LinkValbyID)(char *sid, char *sattr, int len_sid, int len_sattr) {
    return probe::route<float>(
        "LinkValbyID", [&] { return by_id_params(sid, sattr, len_sid, len_sattr); },
        [&] {
            return value_by_id(engine().project(), ElementType::Link, text_arg(sid, len_sid),
                               text_arg(sattr, len_sattr), false);
        });
}

// The mean of a node attribute over the simulation.
PYQUL_ENGINE_FN(float, MeanValbyID)(char *sid, char *sattr, int len_sid, int len_sattr) {
    return probe::route<float>(
        "MeanValbyID", [&] { return by_id_params(sid, sattr, len_sid, len_sattr); },
        [&] {
            return value_by_id(engine().project(), ElementType::Node, text_arg(sid, len_sid),
                               text_arg(sattr, len_sattr), true);
        });
}

// A tank attribute; the identifier must name a tank (type 3).
PYQUL_ENGINE_FN(float, TankValbyID)(char *sid, char *sattr, int len_sid, int len_sattr) {
    return probe::route<float>(
        "TankValbyID", [&] { return by_id_params(sid, sattr, len_sid, len_sattr); },
        [&] {
            return value_by_id(engine().project(), ElementType::Tank, text_arg(sid, len_sid),
                               text_arg(sattr, len_sattr), false);
        });
}

// *num is a node number (type 2).
PYQUL_ENGINE_FN(int, GetNodeAttr)(int *num, short *index, float *val) {
    return probe::route<int>(
        "GetNodeAttr", [&] { return by_number_params(num, index, val); },
        [&] { return read_by_number(ElementType::Node, num, index, val); });
}

// *num is a link number (type 1).
PYQUL_ENGINE_FN(int, GetLinkAttr)(int *num, short *index, float *val) {
    return probe::route<int>(
        "GetLinkAttr", [&] { return by_number_params(num, index, val); },
        [&] { return read_by_number(ElementType::Link, num, index, val); });
}

// *num is a tank number (type 3); returns the value it writes, 0 on failure.
PYQUL_ENGINE_FN(float, GetTankAttr)(int *num, short *index, float *val) {
    return probe::route<float>(
        "GetTankAttr", [&] { return by_number_params(num, index, val); },
        [&] {
            const bool ok = read_by_number(ElementType::Tank, num, index, val) == code(Status::Ok);
            return ok ? *val : 0.0f;
        });
}

// Writes the identifier of an element and returns its length; blanks and 0 when there is none.
PYQUL_ENGINE_FN(int, GetIdElem)(int *typelt, int *num, char *sid, int len_sid) {
    return probe::route<int>(
        "GetIdElem",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::value("num", num),
                                 probe::text("sid", sid, len_sid)};
        },
        [&] {
            const std::string id =
                typelt != nullptr && num != nullptr ? element_identifier(engine().project(), *typelt, *num) : "";
            return put_result_text(sid, len_sid, id);
        });
}

PYQUL_ENGINE_FN(int, StrAttrbyID)(int *typelt, char *sid, char *sattr, char *str, int len_sid, int len_sattr,
                                  int len_str) {
    return probe::route<int>(
        "StrAttrbyID",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("sid", sid, len_sid),
                                 probe::text("sattr", sattr, len_sattr), probe::text("str", str, len_str)};
        },
        [&] {
            if (typelt == nullptr) {
                blank_result_text(str, len_str);
                return -code(Status::NullArgument);
            }
            std::string text;
            const auto status =
                text_by_id(engine().project(), *typelt, text_arg(sid, len_sid), text_arg(sattr, len_sattr), text);
            return answer_text(status, text, str, len_str);
        });
}

PYQUL_ENGINE_FN(int, StrAttrbyNum)(int *typelt, int *num, char *sattr, char *str, int len_sattr, int len_str) {
    return probe::route<int>(
        "StrAttrbyNum",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::value("num", num),
                                 probe::text("sattr", sattr, len_sattr), probe::text("str", str, len_str)};
        },
        [&] {
            if (typelt == nullptr || num == nullptr) {
                blank_result_text(str, len_str);
                return -code(Status::NullArgument);
            }
            std::string text;
            const auto status = text_by_number(engine().project(), *typelt, *num, text_arg(sattr, len_sattr), text);
            return answer_text(status, text, str, len_str);
        });
}

// Writes the node numbers (type 2) of the end nodes of link *iarc (type 1).
PYQUL_ENGINE_FN(int, cGetLinkNodes)(int *iarc, int *ni, int *nf) {
    return probe::route<int>(
        "cGetLinkNodes",
        [&] { return probe::Params{probe::value("iarc", iarc), probe::value("ni", ni), probe::value("nf", nf)}; },
        [&] {
            if (iarc == nullptr || ni == nullptr || nf == nullptr)
                return code(Status::NullArgument);
            return static_cast<int>(link_end_nodes(engine().project(), *iarc, *ni, *nf));
        });
}

} // extern "C"
