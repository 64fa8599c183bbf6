// demands.hpp - the demand code walks and the pressure-dependent demand settings of the model.
#pragma once

#include <string>
#include <vector>

#include "core/walk.hpp"
#include "model/network.hpp"
#include "model/settings.hpp"
#include "model/tables.hpp"

namespace pyqul::standin {

// The demand of one node under one code.
struct CodeDemand {
    std::string code;
    double demand = 0.0;
};

// The two demand code walks: the (code, demand) pairs of one node, and every code of the model.
struct DemandWalks {
    walk::Walk<CodeDemand> node_pairs;
    walk::Walk<model::CodeSummary> codes;
};

// The (code, demand) pairs of a node: one per code it uses, in the order of first use, with
// the demands under that code summed. A node without demands has none.
std::vector<CodeDemand> node_code_pairs(const model::Node &node);

// Pressure-dependent demand as the engine applies it: demand = full demand x
// ((p - p0) / (p1 - p0)) ^ exponent between the pressures p0 and p1, none below p0, the
// full demand above p1.
struct PressureDemand {
    int enabled = 0;                 // 1 when the DEMAND MODEL option is PDA, else 0 (DDA)
    int law = 1;                     // the law's number: 1, the power law, the only one known
    std::string law_name = "POWER";  // the law's name
    double exponent = 0.5;           // PRESSURE EXPONENT
    double p0 = 0.0;                 // MINIMUM PRESSURE: no demand at or below it
    double p1 = 0.1;                 // REQUIRED PRESSURE: full demand from it on
    int above = 0;                   // 1 would let demand exceed the full demand above p1; never
    int depth = 1;                   // 1: p0 and p1 are pressures at the node, in pressure units
};

// The settings of a model: the options it gives, the defaults above for the others.
PressureDemand pressure_demand(const model::Settings &settings);

// Pressure status of a demand code: 1 when its demands depend on pressure, 0 when they do not.
// Every code follows the model's demand model.
int code_pressure_status(const model::Settings &settings);

} // namespace pyqul::standin
