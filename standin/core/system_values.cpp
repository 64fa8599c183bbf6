// system_values.cpp - system variables, units, the reference date and saving, as the engine calls answer them.
#include "core/system_values.hpp"

#include "model/inp_writer.hpp"
#include "model/quality.hpp"
#include "model/text.hpp"

namespace pyqul::standin {

namespace {

// The unit of quality values: what the QUALITY option analyses (a chemical in mg/l, or in ug/l
// when the option says so, water age in hours, a trace in percent).
model::Unit quality_unit(const model::Settings &settings) noexcept {
    try {
        const model::QualityOption option = model::quality_option(settings);
        switch (option.type) {
        case model::QualityType::Age: return {"h", 3600.0};
        case model::QualityType::Trace: return {"%", 0.01};
        case model::QualityType::Chemical:
            if (model::iequals(option.units, "ug/L"))
                return {"ug/l", 1e-6};
            break;
        case model::QualityType::None: break;
        }
    } catch (...) {
        // No memory to parse the option: the unit of concentrations.
    }
    return model::unit_of(model::Quantity::Concentration, settings.flow_units());
}

} // namespace

std::optional<std::string> system_variable(Engine &engine, std::string_view name) {
    // The working folder belongs to the engine, not to the model, so it is read where it is kept.
    if (model::iequals(model::trim(name), "WORKDIR"))
        return engine.folder().string();
    return engine.variables().get(name, engine.project());
}

std::optional<model::Unit> attribute_unit(const model::Project &project, std::string_view attr) noexcept {
    const model::AttributeInfo *info = model::find_attribute(attr);
    if (!info)
        return std::nullopt;
    if (info->quantity == model::Quantity::Concentration)
        return quality_unit(project.settings);
    return model::unit_of(info->quantity, project.settings.flow_units());
}

std::string reference_date_text(const model::Project &project) {
    const auto &date = project.settings.reference_date;
    return date ? model::format_date(*date) : std::string();
}

model::Status save_model(Engine &engine, std::string_view file, std::string_view version) noexcept {
    const model::Outcome outcome = model::guarded([&] {
        const std::string_view format = model::trim(version);
        model::WriteOptions options;
        if (model::iequals(format, epanet_format))
            options.extensions = false;
        else if (!format.empty() && !model::iequals(format, native_format))
            throw model::ModelError(model::Status::UnknownKeyword,
                                    "save format '" + std::string(format.substr(0, 60)) + "'");
        if (file.empty())
            throw model::ModelError(model::Status::FileUnwritable, "no file name");
        const auto path = engine.resolve(file);
        model::save_inp_file(path, engine.project(), options);
        engine.variables().set_system("NETWORK_FILE", path.string());
    });
    // The status and its message reach LAST_STATUS and LAST_ERROR, as after a SAVE command.
    try {
        engine.variables().set_system("LAST_STATUS", std::to_string(static_cast<int>(outcome.status)));
        engine.variables().set_system("LAST_ERROR", outcome.message);
    } catch (...) {
        // Out of memory while recording: the status still reaches the caller.
    }
    return outcome.status;
}

} // namespace pyqul::standin
