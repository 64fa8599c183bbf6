// lifecycle.cpp - opening and closing the engine, its version, batch mode and working folder.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// Records the build date code of an open call; the status is the code when it reaches the
// open call's threshold, else minus its magnitude.
int open_status(int code, int threshold) {
    engine::vers_quldll = code;
    if (code >= threshold || code < 0) return code;
    return -code;
}

void adapt_inivto(int *istat) { *istat = open_status(VBOpenVortelo(), 20161124); }

void adapt_inivtofld(Text folder, int *istat) {
    *istat = open_status(VBOpenVorteloFld(folder.data, folder.len), 20160706);
}

#if PYQUL_FEATURE_LEVEL >= 2022
void adapt_dll_version(int *vers) { *vers = VersionVortelo(); }
#endif

void adapt_closevto() { VBCloseVortelo(); }

void adapt_batchmode(int *batch, int *istat) { *istat = SetBatchMode(batch); }

void adapt_cwfold(Text folder, signed char *exists) { cChangeWorkFolder(folder.data, exists, folder.len); }

} // namespace

constinit const Routine inivto = declare<adapt_inivto>("inivto", out::integer("istat"));
constinit const Routine inivtofld =
    declare<adapt_inivtofld>("inivtofld", opt::text("folder"), out::integer("istat"));
#if PYQUL_FEATURE_LEVEL >= 2022
constinit const Routine dll_version = declare<adapt_dll_version>("dll_version", out::integer("vers"));
#endif
constinit const Routine closevto = declare<adapt_closevto>("closevto");
constinit const Routine batchmode =
    declare<adapt_batchmode>("batchmode", arg::integer("batch"), out::integer("istat"));
constinit const Routine cwfold = declare<adapt_cwfold>("cwfold", arg::text("folder"), out::byte("exists"));

} // namespace pyqul::bindings
