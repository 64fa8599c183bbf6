// elements.cpp - element counts, identifiers and attribute values, one element at a time.
#include "binding.hpp"
#include "routines.hpp"

#include <cstring>

namespace pyqul::bindings {

using namespace frame;

namespace {

// Length of a long identifier and of a text attribute value.
constexpr int long_id_len = 48;

// The count is GetNbObjects' return value, which is stored into nbelt.
void adapt_nbobjects(int *typelt, int *nbelt) { *nbelt = GetNbObjects(typelt); }

// The engine writes the index to num itself; this adapter returns nothing of its own.
void adapt_geteltindex(int *typelt, Text sid, int *num) { GetElementIndex(typelt, sid.data, num, sid.len); }

// The value is NodeValbyID's return. Both text lengths go last, sid's first.
void adapt_nodeattr(Text sid, Text sattr, float *val) {
    *val = NodeValbyID(sid.data, sattr.data, sid.len, sattr.len);
}

// Reads by element number in two steps: the attribute index first, then the value, only for an
// index the engine knows (1 or more); otherwise the value stays 0.
template <class Reader> void read_by_number(int *num, Text sattr, float *val, Reader reader) {
    // The index is kept as a short because its address is what the reader receives, so the
    // variable's type must match.
    short index = GetIndexAttr(sattr.data, sattr.len);
    // For example, an unknown attribute giving an index of 0 or -1 returns here without calling
    // the reader at all.
    if (index < 1) return;
    // The reader receives the element number and the index by pointer and writes the value through
    // val. Any return value it has is dropped.
    reader(num, &index, val);
}

// GetNodeAttr fills rval for node number num, once the attribute index checks out.
void adapt_nnodeattr(int *num, Text sattr, float *rval) { read_by_number(num, sattr, rval, GetNodeAttr); }

// This follows the nodeattr pattern for links by identifier, with the value as LinkValbyID's
// return.
void adapt_branchattr(Text sid, Text sattr, float *val) {
    *val = LinkValbyID(sid.data, sattr.data, sid.len, sattr.len);
}

// This is the link counterpart of nnodeattr, with GetLinkAttr as the reader.
void adapt_nlinkattr(int *num, Text sattr, float *val) { read_by_number(num, sattr, val, GetLinkAttr); }

// This is the same shape as nodeattr, with MeanValbyID's return as the value.
void adapt_nodemeanattr(Text sid, Text sattr, float *val) {
    *val = MeanValbyID(sid.data, sattr.data, sid.len, sattr.len);
}

// Tanks are read by identifier here, with TankValbyID's return as the value.
void adapt_rsvattr(Text sid, Text sattr, float *val) {
    *val = TankValbyID(sid.data, sattr.data, sid.len, sattr.len);
}

// GetTankAttr also returns the value; the one it writes is the result.
void adapt_ntankattr(int *num, Text sattr, float *val) { read_by_number(num, sattr, val, GetTankAttr); }

// A length of 0 means no such element: the identifier is blanked, whatever the engine wrote.
void adapt_getid(int *typelt, int *num, Text sid, int *id_len) {
    *id_len = GetIdElem(typelt, num, sid.data, sid.len);
    // For example, a 48-character sid becomes 48 blanks when id_len is 0, so no stale characters
    // from the engine reach the caller.
    if (*id_len == 0) std::memset(sid.data, ' ', static_cast<std::size_t>(sid.len));
}

// The string result is declared long_id_len (48) wide, and length is the engine's return. Text
// lengths follow in argument order: sid, sattr, str.
void adapt_strattr(int *typelt, Text sid, Text sattr, Text str, int *length) {
    *length = StrAttrbyID(typelt, sid.data, sattr.data, str.data, sid.len, sattr.len, str.len);
}

// This is the by-number form of strattr: num replaces the identifier, so only two text lengths
// follow.
void adapt_nstrattr(int *typelt, int *num, Text sattr, Text str, int *length) {
    *length = StrAttrbyNum(typelt, num, sattr.data, str.data, sattr.len, str.len);
}

// For link iarc, the engine writes its two node results into ni and nf.
void adapt_extrnodes(int *iarc, int *ni, int *nf) { cGetLinkNodes(iarc, ni, nf); }

} // namespace

constinit const Routine nbobjects =
    declare<adapt_nbobjects>("nbobjects", arg::integer("typelt"), out::integer("nbelt"));
constinit const Routine geteltindex =
    declare<adapt_geteltindex>("geteltindex", arg::integer("typelt"), arg::text("sid"), out::integer("num"));
constinit const Routine nodeattr =
    declare<adapt_nodeattr>("nodeattr", arg::text("sid"), arg::text("sattr"), out::real("val"));
constinit const Routine nnodeattr =
    declare<adapt_nnodeattr>("nnodeattr", arg::integer("num"), arg::text("sattr"), out::real("rval"));
constinit const Routine branchattr =
    declare<adapt_branchattr>("branchattr", arg::text("sid"), arg::text("sattr"), out::real("val"));
constinit const Routine nlinkattr =
    declare<adapt_nlinkattr>("nlinkattr", arg::integer("num"), arg::text("sattr"), out::real("val"));
constinit const Routine nodemeanattr =
    declare<adapt_nodemeanattr>("nodemeanattr", arg::text("sid"), arg::text("sattr"), out::real("val"));
constinit const Routine rsvattr =
    declare<adapt_rsvattr>("rsvattr", arg::text("sid"), arg::text("sattr"), out::real("val"));
constinit const Routine ntankattr =
    declare<adapt_ntankattr>("ntankattr", arg::integer("num"), arg::text("sattr"), out::real("val"));
// sid is a 48-character result buffer, so the blanking in adapt_getid covers all 48 characters.
constinit const Routine getid = declare<adapt_getid>("getid", arg::integer("typelt"), arg::integer("num"),
                                                     out::text("sid", long_id_len), out::integer("id_len"));
constinit const Routine strattr =
    declare<adapt_strattr>("strattr", arg::integer("typelt"), arg::text("sid"), arg::text("sattr"),
                           out::text("str", long_id_len), out::integer("length"));
constinit const Routine nstrattr =
    declare<adapt_nstrattr>("nstrattr", arg::integer("typelt"), arg::integer("num"), arg::text("sattr"),
                            out::text("str", long_id_len), out::integer("length"));
constinit const Routine extrnodes =
    declare<adapt_extrnodes>("extrnodes", arg::integer("iarc"), out::integer("ni"), out::integer("nf"));

} // namespace pyqul::bindings
