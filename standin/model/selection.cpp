// selection.cpp - criteria parsing and element filtering for selections.
#include "model/selection.hpp"

#include "model/access.hpp"
#include "model/status.hpp"
#include "model/text.hpp"

namespace pyqul::model {

namespace {

struct OperatorName {
    std::string_view text;
    Comparison op;
};

// Tokens are matched to this table whole and exactly, so "<" never matches "<="; both "<>" and
// "!=" give NotEqual.
constexpr OperatorName operators[] = {
    {"<", Comparison::Less},     {"<=", Comparison::LessEqual}, {">", Comparison::Greater},
    {">=", Comparison::GreaterEqual}, {"=", Comparison::Equal}, {"<>", Comparison::NotEqual},
    {"!=", Comparison::NotEqual},
};

// Applies a comparison.
template <class T> bool compare(const T &left, Comparison op, const T &right) {
    switch (op) {
    case Comparison::Less: return left < right;
    case Comparison::LessEqual: return left <= right;
    case Comparison::Greater: return left > right;
    case Comparison::GreaterEqual: return left >= right;
    case Comparison::Equal: return left == right;
    case Comparison::NotEqual: return left != right;
    }
    // Reached only for a Comparison value outside the listed ones, which then fails the test.
    return false;
}

// True when the element meets the criterion.
bool meets(const Project &project, ElementRef ref, const Criterion &criterion) {
    // An element without the attribute fails every comparison, NotEqual included, so "<>" does not
    // pick up elements the attribute does not apply to.
    if (!attribute_applies(project.network, ref, *criterion.attr))
        return false;
    // The numeric value was parsed once by parse_criteria; text attributes compare read_text's
    // value with the token as given.
    if (criterion.attr->value == ValueKind::Number)
        return compare(read_number(project, ref, *criterion.attr), criterion.op, criterion.number);
    return compare(read_text(project, ref, *criterion.attr), criterion.op, criterion.text);
}

} // namespace

// Criteria come in triples joined by AND. For tokens "X Y Pressure < 20 and Demand > 0" with first
// 2, one triple fills positions 2 to 4, "and" sits at 5, the next triple fills 6 to 8, and pos
// reaches 9, the size, so two criteria return. An empty tail or a trailing AND leaves fewer than
// three tokens and throws MissingField.
std::vector<Criterion> parse_criteria(const std::vector<std::string> &tokens, std::size_t first) {
    std::vector<Criterion> criteria;
    std::size_t pos = first;
    while (true) {
        if (pos + 3 > tokens.size())
            throw ModelError(Status::MissingField, "criterion needs attribute, comparison and value");
        Criterion criterion;
        criterion.attr = find_attribute(tokens[pos]);
        if (!criterion.attr)
            throw ModelError(Status::UnknownAttribute, "'" + tokens[pos] + "'");
        bool known = false;
        // The loop goes on after a hit, but exact matching lets at most one entry match.
        for (const auto &entry : operators)
            if (entry.text == tokens[pos + 1]) {
                criterion.op = entry.op;
                known = true;
            }
        if (!known)
            throw ModelError(Status::UnknownKeyword, "comparison '" + tokens[pos + 1] + "'");
        criterion.text = tokens[pos + 2];
        // A value that is not a number is refused here rather than at selection time.
        if (criterion.attr->value == ValueKind::Number)
            criterion.number = require_number(criterion.text, criterion.attr->name);
        else if (criterion.op != Comparison::Equal && criterion.op != Comparison::NotEqual)
            throw ModelError(Status::BadValue, std::string(criterion.attr->name) + " is text: use = or <>");
        criteria.push_back(std::move(criterion));
        pos += 3;
        if (pos == tokens.size())
            return criteria;
        // AND is accepted in any case; any other word between triples is a syntax error.
        if (!iequals(tokens[pos], "AND"))
            throw ModelError(Status::Syntax, "AND expected before '" + tokens[pos] + "'");
        ++pos;
    }
}

std::vector<std::string> select_elements(const Project &project, ElementType type,
                                         const std::vector<Criterion> &criteria) {
    std::vector<std::string> ids;
    const int count = static_cast<int>(project.network.count(type));
    // Element numbers are 1-based and stay within the count, so element_at is dereferenced without
    // a check.
    for (int number = 1; number <= count; ++number) {
        const ElementRef ref = *element_at(project.network, type, number);
        bool all = true;
        // Once a criterion fails, && skips meets for the rest; with no criteria every element is
        // selected.
        for (const auto &criterion : criteria)
            all = all && meets(project, ref, criterion);
        if (all)
            ids.push_back(element_id(project.network, ref));
    }
    return ids;
}

std::vector<int> selection_numbers(const Network &network, const Selection &selection) {
    std::vector<int> numbers;
    numbers.reserve(selection.members.size());
    for (const auto &id : selection.members)
        if (const int number = network.number(selection.type, id); number > 0)
            numbers.push_back(number);
    return numbers;
}

} // namespace pyqul::model
