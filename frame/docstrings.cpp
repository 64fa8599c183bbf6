// docstrings.cpp - routine and module docstrings, derived from the declarations.
#include "docstrings.hpp"

namespace pyqul::frame {

namespace {

// Builds the docstrings that the frame derives from each Routine declaration. routine_doc writes a
// routine's full docstring: a signature line led by its result names, then Parameters, Other
// Parameters and Returns sections. short_signature gives a one-line form with defaults, and
// module_doc lists one such line per routine. Each function walks parameters by index range
// (required, then optional, then results), relying on the order that declare enforces.
const char *const version = "2.2.2";

// A Fixed bound prints its extent; Param and Own bounds print the name of the parameter at index
// value, since declare resolved both kinds to that index.
std::string bound_text(const Routine &r, const Bound &b) {
    return b.from == Bound::From::Fixed ? std::to_string(b.value) : std::string(r.params[b.value].name);
}

// "int", "float", "string(len=-1)" or "rank-1 array('f') with bounds (nbval)".
std::string kind_word(const Routine &r, const Param &p) {
    switch (p.kind) {
    case Kind::Int:
    case Kind::Logical:
    case Kind::Byte: return "int";
    case Kind::Float:
    case Kind::Double: return "float";
    case Kind::Text: return "string(len=" + std::to_string(p.text_len) + ")";
    case Kind::Array: {
        std::string bounds = bound_text(r, p.bounds[0]);
        if (p.rank == 2) bounds += "," + bound_text(r, p.bounds[1]);
        // For example, rank 2 with bounds 3 and "n" and elem 'd' gives "rank-2 array('d') with
        // bounds (3,n)".
        return "rank-" + std::to_string(p.rank) + " array('" + p.elem + "') with bounds (" + bounds + ")";
    }
    }
    return "";
}

// Joins result names with commas and appends " = ", so one result "istat" gives "istat = "; with
// no results it stays empty and the line begins with the routine name.
std::string result_names(const Routine &r) {
    std::string names;
    for (int i = r.nrequired + r.noptional; i < r.nparams; ++i) names += (names.empty() ? "" : ",") + std::string(r.params[i].name);
    return names.empty() ? names : names + " = ";
}

std::string section(const char *title, const Routine &r, int from, int to, bool input) {
    std::string text = std::string("\n") + title + "\n" + std::string(std::string(title).size(), '-') + "\n";
    for (int i = from; i < to; ++i) {
        const Param &p = r.params[i];
        text += std::string(p.name) + " : " + (input ? "input " : "") + kind_word(r, p);
        // Only dimension arguments have default_index set, giving e.g. "Default: len(bufres)".
        if (p.default_index >= 0) text += ", optional\n    Default: " + default_expression(r, p);
        text += "\n";
    }
    return text;
}

} // namespace

// p must be a dimension argument, because default_index indexes the array whose length is the
// default.
std::string default_expression(const Routine &r, const Param &p) {
    const char *of = r.params[p.default_index].name;
    return p.style == DimStyle::Shape ? std::string("shape(") + of + ", 0)" : std::string("len(") + of + ")";
}

std::string routine_doc(const Routine &r) {
    const int optional_end = r.nrequired + r.noptional;
    std::string args;
    for (int i = 0; i < r.nrequired; ++i) args += (i ? "," : "") + std::string(r.params[i].name);
    if (r.noptional) {
        // Required a,b with optional c gives "a,b,[c]"; optional arguments alone give "[c]".
        args += r.nrequired ? ",[" : "[";
        for (int i = r.nrequired; i < optional_end; ++i) args += (i > r.nrequired ? "," : "") + std::string(r.params[i].name);
        args += "]";
    }
    std::string doc = result_names(r) + r.name + "(" + args + ")\n\nWrapper for ``" + r.name + "``.\n";
    if (r.nrequired) doc += section("Parameters", r, 0, r.nrequired, true);
    if (r.noptional) doc += section("Other Parameters", r, r.nrequired, optional_end, true);
    if (r.nparams > optional_end) doc += section("Returns", r, optional_end, r.nparams, false);
    // Lines are joined by newlines: the last section's line ends without one; a docstring
    // without sections keeps the newline after its "Wrapper for" line.
    if (r.nparams > 0) doc.pop_back();
    return doc;
}

std::string short_signature(const Routine &r) {
    std::string args;
    for (int i = 0; i < r.nrequired + r.noptional; ++i) {
        const Param &p = r.params[i];
        args += (i ? "," : "") + std::string(p.name);
        if (p.role != Role::Optional) continue;
        args += "=";
        // An absent optional text reaches the routine as empty text, hence ''; a dimension
        // argument shows its default expression, and other optional scalars show a bare "=".
        if (p.kind == Kind::Text) args += "''";
        else if (p.default_index >= 0) args += default_expression(r, p);
    }
    return result_names(r) + r.name + "(" + args + ")";
}

std::string module_doc(const std::string &module, const Routine *const *routines, int count, const char *data_line) {
    std::string doc = "This module '" + module + "' is built from its function declarations (version:" + version +
                      ").\nFunctions:\n";
    for (int i = 0; i < count; ++i) doc += "    " + short_signature(*routines[i]) + "\n";
    // Without a data line the listing ends with a lone ".".
    if (data_line) return doc + "Module data:\n" + data_line;
    return doc + ".";
}

} // namespace pyqul::frame
