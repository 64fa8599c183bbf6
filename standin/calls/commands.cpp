// commands.cpp - engine calls that run commands and command files and translate codes and keywords.
#include "engine.h"

#include "core/element_values.hpp"
#include "core/engine.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "model/attributes.hpp"
#include "model/keywords.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;

namespace {

// Writes a keyword found from a code into a result buffer, its length to *ln: the keyword and
// 0 (success), or blanks, length 0 and `unknown` when the code names none.
int answer_keyword(std::string_view word, int *ln, char *sout, int len_sout, int unknown) {
    if (ln == nullptr)
        return code(Status::NullArgument);
    *ln = put_result_text(sout, len_sout, word);
    return word.empty() ? unknown : code(Status::Ok);
}

constexpr int unknown_keyword_code = code(pyqul::model::Status::UnknownKeywordCode);
constexpr int unknown_attribute = code(pyqul::model::Status::UnknownAttribute);

// Keyword or long name of attribute index `isym`, "" when no attribute has it.
std::string_view attribute_word(const int *isym, bool long_name) {
    const pyqul::model::AttributeInfo *attr = pyqul::model::attribute_by_index(*isym);
    if (attr == nullptr)
        return {};
    return long_name ? attr->name : attr->keyword;
}

} // namespace

extern "C" {

// Queues the command for CmdCommit; the status is that of queueing (0), not of the command.
PYQUL_ENGINE_FN(int, CmdAddForExec)(char *scmd, int len_scmd) {
    return probe::route<int>(
        "CmdAddForExec", [&] { return probe::Params{probe::text("scmd", scmd, len_scmd)}; },
        [&] { return engine().interpreter().enqueue(text_arg(scmd, len_scmd)); });
}

// Builds a command from its codes and runs it (*extmode not 0) or queues it (*extmode 0).
PYQUL_ENGINE_FN(int, CmdGen)(int *mprinc, int *mmodul, int *word, char *scmd, int *extmode, int len_scmd) {
    return probe::route<int>(
        "CmdGen",
        [&] {
            return probe::Params{probe::value("mprinc", mprinc), probe::value("mmodul", mmodul),
                                 probe::value("word", word), probe::text("scmd", scmd, len_scmd),
                                 probe::value("extmode", extmode)};
        },
        [&] {
            if (mprinc == nullptr || mmodul == nullptr || word == nullptr || extmode == nullptr)
                return code(Status::NullArgument);
            return engine().interpreter().generate(*mprinc, *mmodul, *word, text_arg(scmd, len_scmd), *extmode != 0);
        });
}

PYQUL_ENGINE_FN(int, cVtoKeyword)(int *dict, int *ln, char *sout, int len_sout) {
    return probe::route<int>(
        "cVtoKeyword",
        [&] {
            return probe::Params{probe::value("dict", dict), probe::value("ln", ln),
                                 probe::text("sout", sout, len_sout)};
        },
        [&] {
            if (dict == nullptr)
                return code(Status::NullArgument);
            return answer_keyword(pyqul::model::command_keyword(*dict), ln, sout, len_sout, unknown_keyword_code);
        });
}

PYQUL_ENGINE_FN(int, cVtoModuleKW)(int *mprinc, int *mmodul, int *ln, char *sout, int len_sout) {
    return probe::route<int>(
        "cVtoModuleKW",
        [&] {
            return probe::Params{probe::value("mprinc", mprinc), probe::value("mmodul", mmodul),
                                 probe::value("ln", ln), probe::text("sout", sout, len_sout)};
        },
        [&] {
            if (mprinc == nullptr || mmodul == nullptr)
                return code(Status::NullArgument);
            return answer_keyword(pyqul::model::module_keyword(*mprinc, *mmodul), ln, sout, len_sout,
                                  unknown_keyword_code);
        });
}

// Writes the keyword (1 or 2 characters) of attribute index *isym.
PYQUL_ENGINE_FN(int, GetAttr)(int *isym, char *sout, int len_sout) {
    return probe::route<int>(
        "GetAttr",
        [&] { return probe::Params{probe::value("isym", isym), probe::text("sout", sout, len_sout)}; },
        [&] {
            if (isym == nullptr)
                return code(Status::NullArgument);
            const std::string_view word = attribute_word(isym, false);
            put_result_text(sout, len_sout, word);
            return word.empty() ? unknown_attribute : code(Status::Ok);
        });
}

#if PYQUL_FEATURE_LEVEL >= 2023
PYQUL_ENGINE_FN(int, GetAttrLongName)(int *isym, int *ln, char *sout, int len_sout) {
    return probe::route<int>(
        "GetAttrLongName",
        [&] {
            return probe::Params{probe::value("isym", isym), probe::value("ln", ln),
                                 probe::text("sout", sout, len_sout)};
        },
        [&] {
            if (isym == nullptr)
                return code(Status::NullArgument);
            return answer_keyword(attribute_word(isym, true), ln, sout, len_sout, unknown_attribute);
        });
}
#endif

// The index of an attribute keyword or long name (any case); 0 when there is none.
PYQUL_ENGINE_FN(short, GetIndexAttr)(char *attr, int len_attr) {
    return probe::route<short>(
        "GetIndexAttr", [&] { return probe::Params{probe::text("attr", attr, len_attr)}; },
        [&] { return attribute_index(text_arg(attr, len_attr)); });
}

// Runs the queued commands: *flg 0 as one transaction, any other value each on its own.
PYQUL_ENGINE_FN(int, CmdCommit)(int *flg) {
    return probe::route<int>(
        "CmdCommit", [&] { return probe::Params{probe::value("flg", flg)}; },
        [&] {
            if (flg == nullptr)
                return code(Status::NullArgument);
            return engine().interpreter().commit(*flg != 0);
        });
}

PYQUL_ENGINE_FN(int, CmdExec)(char *scmd, int len_scmd) {
    return probe::route<int>(
        "CmdExec", [&] { return probe::Params{probe::text("scmd", scmd, len_scmd)}; },
        [&] { return engine().interpreter().execute(text_arg(scmd, len_scmd)); });
}

PYQUL_ENGINE_FN(int, ReadExecCmdFile)(char *filename, char *args, int len_filename, int len_args) {
    return probe::route<int>(
        "ReadExecCmdFile",
        [&] {
            return probe::Params{probe::text("filename", filename, len_filename), probe::text("args", args, len_args)};
        },
        [&] { return engine().interpreter().run_file(text_arg(filename, len_filename), text_arg(args, len_args)); });
}

} // extern "C"
