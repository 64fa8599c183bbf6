// demands.cpp - the demand code walks and the pressure-dependent demand settings of the model.
#include "core/demands.hpp"

#include <algorithm>

#include "model/text.hpp"

namespace pyqul::standin {

namespace {

// The value of a numeric option, or `fallback` when the model does not give it.
double number_option(const model::Settings &settings, std::string_view key, double fallback) {
    const auto text = settings.option(key);
    if (!text)
        return fallback;
    return model::parse_number(*text).value_or(fallback);
}

} // namespace

std::vector<CodeDemand> node_code_pairs(const model::Node &node) {
    std::vector<CodeDemand> pairs;
    for (const auto &demand : node.demands) {
        const auto same = [&](const CodeDemand &pair) { return pair.code == demand.code; };
        if (const auto it = std::find_if(pairs.begin(), pairs.end(), same); it != pairs.end())
            it->demand += demand.base;
        else
            pairs.push_back({demand.code, demand.base});
    }
    return pairs;
}

PressureDemand pressure_demand(const model::Settings &settings) {
    PressureDemand pda;
    const auto model = settings.option("DEMAND MODEL");
    pda.enabled = model && model::iequals(*model, "PDA") ? 1 : 0;
    pda.exponent = number_option(settings, "PRESSURE EXPONENT", pda.exponent);
    pda.p0 = number_option(settings, "MINIMUM PRESSURE", pda.p0);
    pda.p1 = number_option(settings, "REQUIRED PRESSURE", pda.p1);
    return pda;
}

int code_pressure_status(const model::Settings &settings) { return pressure_demand(settings).enabled; }

} // namespace pyqul::standin
