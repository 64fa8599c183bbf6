// head_loss.cpp - engine calls that edit the singular head losses and the fluid density.
#include "engine.h"

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;

namespace {

// cAddSHL and cModSHL: the same arguments, attaching or changing an attachment of an element.
template <class Edit>
int attachment_call(const char *name, char *sid, char *shlid, int *shl, int len_sid, int len_shlid, Edit edit) {
    // Each call hands probe::route its name, a lambda that builds the parameter list and a lambda
    // that does the edit.
    return probe::route<int>(
        name,
        [&] {
            // shl is described as a single value, since the edit reads only *shl.
            return probe::Params{probe::text("sid", sid, len_sid), probe::text("shlid", shlid, len_shlid),
                                 probe::value("shl", shl)};
        },
        [&] {
            // Only shl is checked here; sid and shlid go to text_arg as given, with their lengths.
            if (shl == nullptr)
                return code(Status::NullArgument);
            // edit is a pointer to a HeadLossTable member function, applied to the table from
            // engine().head_losses(); code turns its status into the int result.
            return code((engine().head_losses().*edit)(text_arg(sid, len_sid), text_arg(shlid, len_shlid), *shl));
        });
}

} // namespace

extern "C" {

PYQUL_ENGINE_FN(int, cSetDensity)(int *nbval, float *tval, float *dval) {
    return probe::route<int>(
        "cSetDensity",
        [&] {
            // tval and dval are described as arrays of *nbval elements, as count_of reads it.
            const int count = probe::count_of(nbval);
            return probe::Params{probe::value("nbval", nbval), probe::array("tval", tval, count),
                                 probe::array("dval", dval, count)};
        },
        [&] {
            // Only nbval is checked here; tval and dval go to density().set together with the
            // count.
            if (nbval == nullptr)
                return code(Status::NullArgument);
            return code(engine().density().set(*nbval, tval, dval));
        });
}

// Writes the status to *istat as well as returning it, also when the engine fails inside.
PYQUL_ENGINE_FN(int, cSHLTableEntry)(char *shlid, float *shl, char *comment, int *istat, int len_shlid,
                                     int len_comment) {
    return probe::route<int>(
        "cSHLTableEntry",
        [&] {
            // shl is described as an array of two values.
            return probe::Params{probe::text("shlid", shlid, len_shlid), probe::array("shl", shl, 2),
                                 probe::text("comment", comment, len_comment), probe::value("istat", istat)};
        },
        [&] {
            if (istat == nullptr)
                return code(Status::NullArgument);
            // Unlike the other edits here, a thrown error is caught and turned into
            // exception_status(), so *istat is written whenever istat is non-null.
            try {
                *istat = code(engine().head_losses().set_entry(text_arg(shlid, len_shlid), shl,
                                                              text_arg(comment, len_comment)));
            } catch (...) {
                *istat = code(exception_status());
            }
            // Returning *istat keeps the result and *istat equal.
            return *istat;
        });
}

PYQUL_ENGINE_FN(int, cAddSHL)(char *sid, char *shlid, int *shl, int len_sid, int len_shlid) {
    // cAddSHL and cModSHL differ only in the member passed: attach here, modify below.
    return attachment_call("cAddSHL", sid, shlid, shl, len_sid, len_shlid, &HeadLossTable::attach);
}

PYQUL_ENGINE_FN(int, cModSHL)(char *sid, char *shlid, int *shl, int len_sid, int len_shlid) {
    return attachment_call("cModSHL", sid, shlid, shl, len_sid, len_shlid, &HeadLossTable::modify);
}

PYQUL_ENGINE_FN(int, cClearSHL)(char *sid, char *shlid, int len_sid, int len_shlid) {
    // detach takes no pointer to a value, so nothing is checked for null before it.
    return probe::route<int>(
        "cClearSHL",
        [&] { return probe::Params{probe::text("sid", sid, len_sid), probe::text("shlid", shlid, len_shlid)}; },
        [&] { return code(engine().head_losses().detach(text_arg(sid, len_sid), text_arg(shlid, len_shlid))); });
}

} // extern "C"
