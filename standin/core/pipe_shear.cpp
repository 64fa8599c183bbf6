// pipe_shear.cpp - the wall shear stress of a pipe of the model, by the utility module's computation.
#include "core/pipe_shear.hpp"

#include "model/attributes.hpp"
#include "model/settings.hpp"
#include "shear.hpp"

namespace pyqul::standin {

namespace {

constexpr double mm_per_m = 1000.0;
constexpr double mm_per_millifoot = 0.3048; // US D-W roughness is in thousandths of a foot

} // namespace

// Gives the shear of a pipe only when the project's head-loss formula and the pipe's roughness
// agree on a law; on every early return `shear` keeps what the caller put in it.
int pipe_shear(const model::Project &project, std::string_view id, float v, PipeShear &shear) {
    const model::Link *pipe = project.network.links().get(id);
    if (pipe == nullptr || pipe->kind != model::LinkKind::Pipe)
        return code(model::Status::UnknownLink);
    const model::FlowUnits units = project.settings.flow_units();
    // A project without a HEADLOSS option is treated as H-W, and the name is compared as exact
    // text, so any other value reaches the `false` branch below and gives NoShearLaw.
    const std::string formula = project.settings.option("HEADLOSS").value_or("H-W");
    double roughness = pipe->roughness;
    // Only a D-W roughness carries a length to convert, since an H-W coefficient has no unit; 0.5
    // thousandths of a foot becomes 0.5 × 0.3048 = 0.1524 mm.
    if (formula == "D-W" && model::is_us_customary(units))
        roughness *= mm_per_millifoot;
    const bool fits = formula == "H-W"   ? roughness > utility::hazen_williams_above
                      : formula == "D-W" ? roughness <= utility::hazen_williams_above
                                         : false;
    if (!fits)
        return code(Status::NoShearLaw);
    const double velocity_si = model::unit_of(model::Quantity::Velocity, units).to_si;
    // The diameter goes to metres and then to millimetres, so a to_si of 0.0254 turns a diameter
    // of 12 into 304.8 mm.
    const double diameter_mm = pipe->diameter * model::unit_of(model::Quantity::Diameter, units).to_si * mm_per_m;
    const utility::Shear computed = utility::shearstress(static_cast<float>(diameter_mm), static_cast<float>(roughness),
                                                         static_cast<float>(v * velocity_si));
    // The derivative comes back per SI velocity unit and is multiplied by the same factor that
    // scaled `v`, which turns it into a derivative per model velocity unit.
    shear = {computed.s, static_cast<float>(computed.ds * velocity_si)};
    return code(Status::Ok);
}

} // namespace pyqul::standin
