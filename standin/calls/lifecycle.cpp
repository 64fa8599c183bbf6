// lifecycle.cpp - engine calls that open and close the engine and set its mode and folder.
#include "engine.h"

#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;

extern "C" {

PYQUL_ENGINE_FN(int, VBOpenVortelo)(void) {
    return probe::route<int>(
        "VBOpenVortelo", [] { return probe::Params{}; }, [] { return engine().open(); }, probe::Role::Open);
}

PYQUL_ENGINE_FN(int, VBOpenVorteloFld)(char *folder, int len_folder) {
    return probe::route<int>(
        "VBOpenVorteloFld", [&] { return probe::Params{probe::text("folder", folder, len_folder)}; },
        [&] { return engine().open(text_arg(folder, len_folder)); }, probe::Role::Open);
}

#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, VersionVortelo)(void) {
    return probe::route<int>("VersionVortelo", [] { return probe::Params{}; }, [] { return engine_version; });
}
#endif

PYQUL_ENGINE_FN(int, VBCloseVortelo)(void) {
    return probe::route<int>("VBCloseVortelo", [] { return probe::Params{}; }, [] {
        engine().close();
        return code(Status::Ok);
    });
}

// Returns the previous batch flag; a null address leaves the flag and returns it.
PYQUL_ENGINE_FN(int, SetBatchMode)(int *batch) {
    return probe::route<int>(
        "SetBatchMode", [&] { return probe::Params{probe::value("batch", batch)}; },
        [&] { return batch != nullptr ? engine().set_batch(*batch) : engine().batch(); });
}

// Writes 1 to *exists and moves to the folder when it exists, else writes 0 and stays.
PYQUL_ENGINE_FN(int, cChangeWorkFolder)(char *folder, signed char *exists, int len_folder) {
    return probe::route<int>(
        "cChangeWorkFolder",
        [&] { return probe::Params{probe::text("folder", folder, len_folder), probe::value("exists", exists)}; },
        [&] {
            if (exists == nullptr)
                return code(Status::NullArgument);
            *exists = 0;
            const bool found = engine().change_folder(text_arg(folder, len_folder));
            *exists = found ? 1 : 0;
            return code(found ? Status::Ok : Status::FolderNotFound);
        });
}

} // extern "C"
