// quality.hpp - the water-quality data of a model: sources, tank mixing, reactions and the QUALITY option.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

class Network;
struct Link;
struct Node;
struct Settings;

// How a source changes the water leaving its node (the [SOURCES] type keywords).
enum class SourceType { Concen, Mass, Setpoint, FlowPaced };

// A node's water-quality source: strength in mass/L (mass/min for MASS) times its pattern.
struct Source {
    SourceType type = SourceType::Concen;
    double strength = 0.0;
    std::string pattern; // empty: constant

    bool operator==(const Source &) const = default;
};

// How a tank mixes the water that enters it (the [MIXING] keywords).
enum class MixingModel { Mixed, TwoCompartment, Fifo, Lifo };

// The [REACTIONS] values that hold for the whole network. Coefficients are per day.
struct Reactions {
    double bulk_order = 1.0;
    double wall_order = 1.0; // 0 or 1
    double tank_order = 1.0;
    double global_bulk = 0.0;
    double global_wall = 0.0;
    double limiting_potential = 0.0;
    double roughness_correlation = 0.0; // F: an unset wall coefficient follows the pipe's roughness

    bool operator==(const Reactions &) const = default;
};

// What the QUALITY option asks to analyse.
enum class QualityType { None, Chemical, Age, Trace };

// The QUALITY option, parsed: a chemical's name and mass units, or the trace node.
struct QualityOption {
    QualityType type = QualityType::None;
    std::string chemical; // Chemical: its name ("Chemical" when the file gives CHEMICAL)
    std::string units;    // Chemical: its concentration units ("mg/L" unless given)
    std::string trace_node;

    bool operator==(const QualityOption &) const = default;
};

// Keywords of source types and mixing models, as the file writes them.
std::string_view source_type_keyword(SourceType type);
std::string_view mixing_keyword(MixingModel model);

// Parses the words after QUALITY as EPANET does: NONE, CHEM..., AGE..., TRACE... node, or a chemical's
// name with optional units (any other word). Throws for TRACE without a node.
QualityOption parse_quality_option(const std::vector<std::string> &words);

// The QUALITY option's value in the form parse_quality_option reads back.
std::string format_quality_option(const QualityOption &option);

// The QUALITY option of a model (NONE when not given).
QualityOption quality_option(const Settings &settings);

// Refuses a TRACE option whose node the network does not hold (UnknownNode).
void require_trace_node(const Network &network, const QualityOption &option);

// Reads one line of [SOURCES], [MIXING] or [REACTIONS] into the model, as EPANET reads it.
void read_source_line(const std::vector<std::string> &tokens, Network &network);
void read_mixing_line(const std::vector<std::string> &tokens, Network &network);
void read_reaction_line(const std::vector<std::string> &tokens, Network &network, Reactions &reactions);

// The lines of [SOURCES], [MIXING] and [REACTIONS] that give the model's values back.
std::vector<std::string> source_lines(const Network &network);
std::vector<std::string> mixing_lines(const Network &network);
std::vector<std::string> reaction_lines(const Network &network, const Reactions &reactions);

// Coefficients in effect: a pipe's own value, else the global one; an unset wall coefficient follows
// the roughness correlation F when F is not 0 (F/C for H-W, F/|ln(roughness/diameter)| for D-W,
// F*n for C-M, in the file's units). Links other than pipes react with 0; a tank without its own
// bulk coefficient takes the global one.
double pipe_bulk(const Link &link, const Reactions &reactions);
double pipe_wall(const Link &link, const Reactions &reactions, std::string_view headloss);
double tank_bulk(const Node &node, const Reactions &reactions);

} // namespace pyqul::model
