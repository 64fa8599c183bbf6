// commands.cpp - sending commands and command files, and translating codes and keywords.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// Lengths of the keyword results: a dictionary keyword or attribute long name, and an attribute keyword.
constexpr int keyword_len = 24;
// The attribute keyword buffer is only 2 characters wide, against 24 for the dictionary keywords
// and long names.
constexpr int attr_keyword_len = 2;

// The text goes to CmdAddForExec and no status comes back. By contrast, cmd below returns
// CmdExec's result in istat.
void adapt_addcmd(Text scmd) { CmdAddForExec(scmd.data, scmd.len); }

// The engine takes mprinc as the wrapper holds it and copies of the other codes and of the flag.
void adapt_gencmd(int *mprinc, int *mmodul, int *word, Text scmd, int *extmode) {
    // The engine gets local copies of these three, so anything it writes through them never
    // reaches the wrapper's values. Only mprinc is passed as the wrapper holds it.
    int module = *mmodul, attribute = *word, mode = *extmode;
    CmdGen(mprinc, &module, &attribute, scmd.data, &mode, scmd.len);
}

// The engine fills sout, declared keyword_len (24) characters, and writes the length it used to
// ln.
void adapt_keyword(int *dict, int *ln, Text sout) { cVtoKeyword(dict, ln, sout.data, sout.len); }

void adapt_modulekeyword(int *mprinc, int *mmodul, int *ln, Text sout) {
    cVtoModuleKW(mprinc, mmodul, ln, sout.data, sout.len);
}

// Only attr_keyword_len (2) characters are available; GetAttr receives that width as sout.len and
// reports no length.
void adapt_attrkeyword(int *isym, Text sout) { GetAttr(isym, sout.data, sout.len); }

#if PYQUL_FEATURE_LEVEL >= 2023
// This works like keyword: a 24-character sout, and ln carries the used length.
void adapt_attrname(int *isym, int *ln, Text sout) { GetAttrLongName(isym, ln, sout.data, sout.len); }

// The engine's 16-bit index, sign-extended.
void adapt_attrindex(Text attr, int *num) { *num = GetIndexAttr(attr.data, attr.len); }
#endif

// flg is optional and the engine gets a copy of it, so nothing the engine writes through the flag
// reaches the caller. CmdCommit's return becomes istat.
void adapt_commit(int *flg, int *istat) {
    int flag = *flg;
    *istat = CmdCommit(&flag);
}

// istat is CmdExec's return value. The text length goes last.
void adapt_cmd(Text scmd, int *istat) { *istat = CmdExec(scmd.data, scmd.len); }

// Both text lengths go after both texts, filename's first. args is optional in the declaration.
void adapt_cmdfile(Text filename, Text args, int *istat) {
    *istat = ReadExecCmdFile(filename.data, args.data, filename.len, args.len);
}

} // namespace

constinit const Routine addcmd = declare<adapt_addcmd>("addcmd", arg::text("scmd"));
// word, scmd and extmode are optional; each one that is left out still reaches the engine, as the
// copy made in adapt_gencmd.
constinit const Routine gencmd =
    declare<adapt_gencmd>("gencmd", arg::integer("mprinc"), arg::integer("mmodul"), opt::integer("word"),
                          opt::text("scmd"), opt::logical("extmode"))
        .converting("mprinc", "mmodul", "word", "extmode", "scmd");
// keyword, modulekeyword and attrname share keyword_len for their text result, so a change to that
// constant widens all three.
constinit const Routine keyword = declare<adapt_keyword>("keyword", arg::integer("dict"), out::integer("ln"),
                                                         out::text("sout", keyword_len));
constinit const Routine modulekeyword =
    declare<adapt_modulekeyword>("modulekeyword", arg::integer("mprinc"), arg::integer("mmodul"), out::integer("ln"),
                                 out::text("sout", keyword_len));
constinit const Routine attrkeyword =
    declare<adapt_attrkeyword>("attrkeyword", arg::integer("isym"), out::text("sout", attr_keyword_len));
#if PYQUL_FEATURE_LEVEL >= 2023
constinit const Routine attrname = declare<adapt_attrname>("attrname", arg::integer("isym"), out::integer("ln"),
                                                           out::text("sout", keyword_len));
constinit const Routine attrindex =
    declare<adapt_attrindex>("attrindex", arg::text("attr"), out::integer("num"));
#endif
// The flag is optional and istat is the only result.
constinit const Routine commit = declare<adapt_commit>("commit", opt::logical("flg"), out::integer("istat"));
constinit const Routine cmd = declare<adapt_cmd>("cmd", arg::text("scmd"), out::integer("istat"));
constinit const Routine cmdfile =
    declare<adapt_cmdfile>("cmdfile", arg::text("filename"), opt::text("args"), out::integer("istat"));

} // namespace pyqul::bindings
