// tables.cpp - the walks over the engine's tables, with and without value vectors, and over unstable devices.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// The engine's status is discarded here and in every adapter of this file; only values written
// through the pointers reach Python.
void adapt_tablecount(Text table, int *ityp, int *nbc) { GetNbTableEntry(table.data, ityp, nbc, table.len); }

// item is written in place, and its Text length is passed as the engine's text length.
void adapt_nexttableentry(Text item, int *ncount, int *lnitem) {
    GetNextTableEntry(item.data, ncount, lnitem, item.len);
}

#if PYQUL_FEATURE_LEVEL >= 2022
void adapt_tablevalcount(Text table, int *nbc, int *nbval) { GetNbTableValues(table.data, nbc, nbval, table.len); }

// len_values is the declared length of values and reaches the engine first, ahead of the buffer it
// bounds.
void adapt_nexttablevalentry(int *len_values, Text item, int *ncount, int *lnitem, float *values) {
    GetNextTableValues(len_values, item.data, ncount, lnitem, values, item.len);
}
#endif

// The count arrives through nbelt; GetNbSimErrDevice's return is dropped.
void adapt_unstablecount(int *nbelt) { GetNbSimErrDevice(nbelt); }

void adapt_nextunstableentry(Text item, int *typelt, int *lnitem) {
    GetNextSimErrDevice(item.data, typelt, lnitem, item.len);
}

} // namespace

constinit const Routine tablecount =
    declare<adapt_tablecount>("tablecount", arg::text("table"), arg::integer("ityp"), out::integer("nbc"));
// The item length of 18 equals sz_sid in the pyqulsim module data.
constinit const Routine nexttableentry = declare<adapt_nexttableentry>(
    "nexttableentry", out::text("item", 18), out::integer("ncount"), out::integer("lnitem"));
#if PYQUL_FEATURE_LEVEL >= 2022
constinit const Routine tablevalcount =
    declare<adapt_tablevalcount>("tablevalcount", arg::text("table"), out::integer("nbc"), out::integer("nbval"));
constinit const Routine nexttablevalentry = declare<adapt_nexttablevalentry>(
    "nexttablevalentry", arg::integer("len_values"), out::text("item", 18), out::integer("ncount"),
    out::integer("lnitem"), out::array("values", 'f', "len_values"));
#endif
constinit const Routine unstablecount = declare<adapt_unstablecount>("unstablecount", out::integer("nbelt"));
constinit const Routine nextunstableentry = declare<adapt_nextunstableentry>(
    "nextunstableentry", out::text("item", 18), out::integer("typelt"), out::integer("lnitem"));

} // namespace pyqul::bindings
