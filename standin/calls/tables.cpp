// tables.cpp - engine calls that walk the model's tables and the devices a simulation found unstable.
#include "engine.h"

#include <optional>

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "core/walk.hpp"
#include "model/element_types.hpp"
#include "model/status.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;


extern "C" {

// Opens the walk over an attribute table: the distinct values of attribute `table` (keyword
// or long name) over the elements of type *ityp, each with its number of elements. An unknown
// type gives 401, an unknown attribute 310; *nbc is 0 and the walk empty then.
PYQUL_ENGINE_FN(int, GetNbTableEntry)(char *table, int *ityp, int *nbc, int len_table) {
    return probe::route<int>(
        "GetNbTableEntry",
        [&] {
            return probe::Params{probe::text("table", table, len_table), probe::value("ityp", ityp),
                                 probe::value("nbc", nbc)};
        },
        [&] {
            auto &walk = engine().table_walks().entries;
            walk.clear();
            put(nbc, 0);
            if (ityp == nullptr)
                return code(Status::NullArgument);
            const auto type = model::element_type_from_code(*ityp);
            if (!type)
                return code(model::Status::UnknownElementType);
            const auto outcome = model::guarded(
                [&] { walk.start(model::table_entries(engine().project(), text_arg(table, len_table), *type)); });
            put(nbc, walk.size());
            return static_cast<int>(outcome.status);
        });
}

// Writes the next entry of the attribute table walk: its value as text (cut to the buffer),
// its number of elements and its whole length; past the end a blank item and zeros.
PYQUL_ENGINE_FN(int, GetNextTableEntry)(char *item, int *ncount, int *lnitem, int len_item) {
    return probe::route<int>(
        "GetNextTableEntry",
        [&] {
            return probe::Params{probe::text("item", item, len_item), probe::value("ncount", ncount),
                                 probe::value("lnitem", lnitem)};
        },
        [&] {
            const auto *entry = engine().table_walks().entries.next();
            put_result_text(item, len_item, entry ? entry->item : std::string_view{});
            put(ncount, entry ? entry->count : 0);
            put(lnitem, entry ? walk::length_of(entry->item) : 0);
            return code(Status::Ok);
        });
}

#if PYQUL_FEATURE_LEVEL >= 2022
// Opens the walk over a value table (PATTERNS or CURVES): *nbc entries, *nbval the largest
// number of values of an entry. Another name gives 310 with both 0.
PYQUL_ENGINE_FN(int, GetNbTableValues)(char *table, int *nbc, int *nbval, int len_table) {
    return probe::route<int>(
        "GetNbTableValues",
        [&] {
            return probe::Params{probe::text("table", table, len_table), probe::value("nbc", nbc),
                                 probe::value("nbval", nbval)};
        },
        [&] {
            auto &walk = engine().table_walks().values;
            walk.clear();
            const auto outcome = model::guarded(
                [&] { walk.start(model::value_table(engine().project(), text_arg(table, len_table))); });
            put(nbc, walk.size());
            put(nbval, largest_count(walk.entries()));
            return static_cast<int>(outcome.status);
        });
}

// Writes the next entry of the value table walk: item, number of values, the item's length
// and its first min(*len_values, count) values; the other elements of `values` stay as they
// are. Past the end a blank item, zeros and no values.
PYQUL_ENGINE_FN(int, GetNextTableValues)(int *len_values, char *item, int *ncount, int *lnitem, float *values,
                                         int len_item) {
    return probe::route<int>(
        "GetNextTableValues",
        [&] {
            return probe::Params{probe::value("len_values", len_values), probe::text("item", item, len_item),
                                 probe::value("ncount", ncount), probe::value("lnitem", lnitem),
                                 probe::array("values", values, probe::count_of(len_values))};
        },
        [&] {
            const auto *entry = engine().table_walks().values.next();
            put_result_text(item, len_item, entry ? entry->item : std::string_view{});
            put(ncount, entry ? entry->count : 0);
            put(lnitem, entry ? walk::length_of(entry->item) : 0);
            if (entry != nullptr)
                walk::put_array(values, probe::count_of(len_values), entry->values);
            return code(Status::Ok);
        });
}
#endif

// Opens the walk over the devices the last simulation found unstable and writes their number.
PYQUL_ENGINE_FN(int, GetNbSimErrDevice)(int *nbelt) {
    return probe::route<int>(
        "GetNbSimErrDevice", [&] { return probe::Params{probe::value("nbelt", nbelt)}; },
        [&] {
            auto &tables = engine().table_walks();
            tables.unstable_walk.start(tables.unstable);
            put(nbelt, tables.unstable_walk.size());
            return code(Status::Ok);
        });
}

// Writes the next unstable device: identifier, element type code and the identifier's whole
// length; past the end a blank identifier and zeros.
PYQUL_ENGINE_FN(int, GetNextSimErrDevice)(char *item, int *typelt, int *lnitem, int len_item) {
    return probe::route<int>(
        "GetNextSimErrDevice",
        [&] {
            return probe::Params{probe::text("item", item, len_item), probe::value("typelt", typelt),
                                 probe::value("lnitem", lnitem)};
        },
        [&] {
            const auto *device = engine().table_walks().unstable_walk.next();
            put_result_text(item, len_item, device ? device->id : std::string_view{});
            put(typelt, device ? device->type : 0);
            put(lnitem, device ? walk::length_of(device->id) : 0);
            return code(Status::Ok);
        });
}

} // extern "C"
