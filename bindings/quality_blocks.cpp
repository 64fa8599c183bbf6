// quality_blocks.cpp - water-quality samples, list-valued link and tank attributes, result blocks by position.
#include "adjust.hpp"
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// Lengths of the texts of a water-quality block: node, code, attribute.
constexpr int wq_node_len = 18;
// The same length constants size the out::text buffers of wqdata and are passed to GetWQData as
// its text lengths, so a change to one must be made in both places.
constexpr int wq_code_len = 18;
constexpr int wq_attr_len = 2;

void adapt_wqcompmaxcount(int *nval) { *nval = GetNBMaxWQcomp(); }

// A failed initialisation counts no samples, whatever the engine wrote.
void adapt_wqdatainit(Text snode, int *nvec) {
    // Only a negative status counts as failure; a status of 0 or above keeps whatever count the
    // engine wrote into nvec.
    if (GetWQDataInit(snode.data, nvec, snode.len) < 0) *nvec = 0;
}

// nvecx is the declared length of tvec and cvec; the texts are passed with the fixed constants
// rather than their Text lengths, matching the sizes wqdata declares for those buffers.
void adapt_wqdata(int *nvecx, int *iret, int *nvec, float *tvec, float *cvec, Text snode, Text scode, Text attr,
                  int *lnod, int *lcod) {
    *iret = GetWQData(nvecx, nvec, tvec, cvec, snode.data, scode.data, attr.data, lnod, lcod, wq_node_len,
                      wq_code_len, wq_attr_len);
}

#if PYQUL_FEATURE_LEVEL >= 2022
// The link and tank lists share their shape: count by identifier and attribute, then fill.
using ListCount = int(PYQUL_ENGINE_CALL *)(char *, char *, int *, int, int);
using ListFill = int(PYQUL_ENGINE_CALL *)(int *, int *, float *, float *);

// The engine's return is discarded, so Python sees only the count written into nbval.
template <ListCount Count> void adapt_list_count(Text sid, Text sattr, int *nbval) {
    Count(sid.data, sattr.data, nbval, sid.len, sattr.len);
}

// The fill call takes the count before the two arrays, so the adapter reorders the arguments;
// vec_size is the allocated length of both vx and vy.
template <ListFill Fill> void adapt_list_fill(int *vec_size, float *vx, float *vy, int *nbval) {
    Fill(vec_size, nbval, vx, vy);
}

template <ListCount Count> constexpr Routine list_count(const char *name) {
    return declare<adapt_list_count<Count>>(name, arg::text("sid"), arg::text("sattr"), out::integer("nbval"));
}

// Both output arrays are allocated with vec_size elements, which is also the value handed to the
// engine.
template <ListFill Fill> constexpr Routine list_fill(const char *name) {
    return declare<adapt_list_fill<Fill>>(name, arg::integer("vec_size"), out::array("vx", 'f', "vec_size"),
                                          out::array("vy", 'f', "vec_size"), out::integer("nbval"));
}
#endif

#if PYQUL_FEATURE_LEVEL >= 2025
// Python counts positions from 0, the engine from 1.
void adapt_hresults_block(int *kbin, int *bincidents, int *ierr) {
    // A local copy carries the converted position, so kbin 0 reaches the engine as position 1 and
    // the caller's kbin is never overwritten.
    int position = engine_position(*kbin);
    Get_HResults_AtPos(&position, bincidents, ierr);
}

void adapt_hresults_block_xtra(int *user_time_step, float *time_stamp) {
    Get_HResults_AtPos_Extra(user_time_step, time_stamp);
}
#endif

} // namespace

constinit const Routine wqcompmaxcount = declare<adapt_wqcompmaxcount>("wqcompmaxcount", out::integer("nval"));
constinit const Routine wqdatainit =
    declare<adapt_wqdatainit>("wqdatainit", arg::text("snode"), out::integer("nvec"));
constinit const Routine wqdata = declare<adapt_wqdata>(
    "wqdata", arg::integer("nvecx"), out::integer("iret"), out::integer("nvec"), out::array("tvec", 'f', "nvecx"),
    out::array("cvec", 'f', "nvecx"), out::text("snode", wq_node_len), out::text("scode", wq_code_len),
    out::text("attr", wq_attr_len), out::integer("lnod"), out::integer("lcod"));
#if PYQUL_FEATURE_LEVEL >= 2022
// Each instantiation binds one engine call as a template argument, so links and tanks get separate
// adapters with identical signatures.
constinit const Routine linkattr_arrcount = list_count<LinkVectLenByID>("linkattr_arrcount");
constinit const Routine linkattr_arr = list_fill<LinkVectByID>("linkattr_arr");
constinit const Routine tankattr_arrcount = list_count<TankVectLenByID>("tankattr_arrcount");
constinit const Routine tankattr_arr = list_fill<TankVectByID>("tankattr_arr");
#endif
#if PYQUL_FEATURE_LEVEL >= 2025
// bincidents is declared logical but reaches the engine as a pointer to int.
constinit const Routine hresults_block = declare<adapt_hresults_block>(
    "hresults_block", arg::integer("kbin"), arg::logical("bincidents"), out::integer("ierr"));
constinit const Routine hresults_block_xtra = declare<adapt_hresults_block_xtra>(
    "hresults_block_xtra", out::integer("user_time_step"), out::real("time_stamp"));
#endif

} // namespace pyqul::bindings
