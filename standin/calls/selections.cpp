// selections.cpp - engine calls that read a named selection: its size and type, then its entries.
#include "engine.h"

#include "core/engine.hpp"
#include "core/selection_cursor.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;

extern "C" {

// Makes selection `sname` current for the next Selection call and writes its element count
// and type code; an unknown name writes 0 and 0 and returns 307.
PYQUL_ENGINE_FN(int, SelectLen)(char *sname, int *nbelt, int *typelt, int len_sname) {
    return probe::route<int>(
        "SelectLen",
        [&] {
            return probe::Params{probe::text("sname", sname, len_sname), probe::value("nbelt", nbelt),
                                 probe::value("typelt", typelt)};
        },
        [&] {
            if (nbelt == nullptr || typelt == nullptr)
                return code(Status::NullArgument);
            return static_cast<int>(
                engine().selection().select(engine().project(), text_arg(sname, len_sname), *nbelt, *typelt));
        });
}

// Writes the element numbers of the current selection, at most *nbelt, and returns how many.
PYQUL_ENGINE_FN(int, Selection)(int *nbelt, int *selbuf) {
    return probe::route<int>(
        "Selection",
        [&] {
            return probe::Params{probe::value("nbelt", nbelt), probe::array("selbuf", selbuf, probe::count_of(nbelt))};
        },
        [&] { return engine().selection().fill(engine().project(), probe::count_of(nbelt), selbuf); });
}

} // extern "C"
