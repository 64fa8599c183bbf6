// geometry.cpp - engine calls that read node positions and the polylines of links.
#include "engine.h"

#include "core/engine.hpp"
#include "core/link_geometry.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/text_result.hpp"
#include "probe/probe.hpp"

#include <algorithm>
#include <string>

using namespace pyqul::standin;

namespace {

// The network of the engine's model.
const pyqul::model::Network &network() { return engine().project().network; }

// Writes the profile points that fit into arrays of `room` elements; returns how many.
int write_profile(const LinkProfile &profile, int room, double *xb, double *yb, float *zb, float *vb) {
    const int written = std::min(room, static_cast<int>(profile.points.size()));
    for (int k = 0; k < written; ++k) {
        const auto i = static_cast<std::size_t>(k);
        xb[k] = profile.points[i].x;
        yb[k] = profile.points[i].y;
        zb[k] = static_cast<float>(profile.z[i]);
        vb[k] = static_cast<float>(profile.values[i]);
    }
    return written;
}

// LinkXYZV and LinkXYZDV: the number of points written, or minus the status when none could be.
int link_points(ProfileValues mode, char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                int len_sid, int len_attr) {
    const int room = probe::count_of(nbval);
    if (nbval == nullptr || (room > 0 && (xb == nullptr || yb == nullptr || zb == nullptr || vb == nullptr)))
        return -code(Status::NullArgument);
    LinkProfile profile;
    const auto status =
        link_profile(engine().project(), text_arg(sid, len_sid), text_arg(attr, len_attr), mode, profile);
    if (status != pyqul::model::Status::Ok)
        return -code(status);
    return write_profile(profile, room, xb, yb, zb, vb);
}

// The parameters of LinkXYZV and LinkXYZDV, arrays as long as *nbval says.
probe::Params link_points_params(char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                                 int len_sid, int len_attr) {
    const int count = probe::count_of(nbval);
    return {probe::text("sid", sid, len_sid), probe::text("attr", attr, len_attr), probe::value("nbval", nbval),
            probe::array("xb", xb, count),    probe::array("yb", yb, count),       probe::array("zb", zb, count),
            probe::array("vb", vb, count)};
}

} // namespace

extern "C" {

// Writes the node's x, y, elevation and the water height above it (see NodePlace).
PYQUL_ENGINE_FN(int, NodePosbyID)(char *sid, double *x, double *y, float *z, float *dz, int len_sid) {
    return probe::route<int>(
        "NodePosbyID",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::value("x", x), probe::value("y", y),
                                 probe::value("z", z), probe::value("dz", dz)};
        },
        [&] {
            if (x == nullptr || y == nullptr || z == nullptr || dz == nullptr)
                return code(Status::NullArgument);
            NodePlace place;
            const auto status = node_place(network(), text_arg(sid, len_sid), place);
            if (status == pyqul::model::Status::Ok) {
                *x = place.point.x;
                *y = place.point.y;
                *z = static_cast<float>(place.z);
                *dz = static_cast<float>(place.dz);
            }
            return code(status);
        });
}

// The bend count of link number *num (see bend_count); 0 for a null address.
PYQUL_ENGINE_FN(short, GetNbCoudes)(int *num) {
    return probe::route<short>(
        "GetNbCoudes", [&] { return probe::Params{probe::value("num", num)}; },
        [&] { return num != nullptr ? bend_count(network(), *num) : short{0}; });
}

// The polyline's points with elevations and the attribute's value at each (docs/engine_geometry.md).
PYQUL_ENGINE_FN(int, LinkXYZV)(char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                               int len_sid, int len_attr) {
    return probe::route<int>(
        "LinkXYZV", [&] { return link_points_params(sid, attr, nbval, xb, yb, zb, vb, len_sid, len_attr); },
        [&] { return link_points(ProfileValues::AtPoint, sid, attr, nbval, xb, yb, zb, vb, len_sid, len_attr); });
}

// As LinkXYZV, with what the attribute gathers from the start to each point.
PYQUL_ENGINE_FN(int, LinkXYZDV)(char *sid, char *attr, int *nbval, double *xb, double *yb, float *zb, float *vb,
                                int len_sid, int len_attr) {
    return probe::route<int>(
        "LinkXYZDV", [&] { return link_points_params(sid, attr, nbval, xb, yb, zb, vb, len_sid, len_attr); },
        [&] { return link_points(ProfileValues::FromStart, sid, attr, nbval, xb, yb, zb, vb, len_sid, len_attr); });
}

// Writes the bounding box of the link's polyline; an unknown link writes nothing and gives 302.
PYQUL_ENGINE_FN(int, LinkBBox)(char *sid, double *xmin, double *xmax, double *ymin, double *ymax, int len_sid) {
    return probe::route<int>(
        "LinkBBox",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::value("xmin", xmin),
                                 probe::value("xmax", xmax), probe::value("ymin", ymin), probe::value("ymax", ymax)};
        },
        [&] {
            if (xmin == nullptr || xmax == nullptr || ymin == nullptr || ymax == nullptr)
                return code(Status::NullArgument);
            Box box;
            const auto status = link_box(network(), text_arg(sid, len_sid), box);
            if (status == pyqul::model::Status::Ok) {
                *xmin = box.xmin;
                *xmax = box.xmax;
                *ymin = box.ymin;
                *ymax = box.ymax;
            }
            return code(status);
        });
}

// Blank-fills `sids` and writes the symmetric node's identifier when it fits in len_sids
// characters; one that does not fit stays blank and gives 207.
PYQUL_ENGINE_FN(int, GetSymmetricNodeID)(char *sid, char *sids, int len_sid, int len_sids) {
    return probe::route<int>(
        "GetSymmetricNodeID",
        [&] { return probe::Params{probe::text("sid", sid, len_sid), probe::text("sids", sids, len_sids)}; },
        [&] {
            if (sids == nullptr && len_sids > 0)
                return code(Status::NullArgument);
            std::string partner;
            const auto status = symmetric_node(network(), text_arg(sid, len_sid), partner);
            blank_result_text(sids, len_sids);
            if (status != pyqul::model::Status::Ok)
                return code(status);
            if (partner.size() > static_cast<std::size_t>(std::max(len_sids, 0)))
                return code(pyqul::model::Status::IdTooLong);
            put_result_text(sids, len_sids, partner);
            return code(Status::Ok);
        });
}

// Writes the distance from (xp, yp) to the link's polyline and the lengths along it before
// (s1) and after (s2) the nearest point, and 0 to *flag; an unknown link writes 1 to *flag.
PYQUL_ENGINE_FN(int, GetDistLink)(char *sid, double *xp, double *yp, double *d, double *s1, double *s2, int *flag,
                                  int len_sid) {
    return probe::route<int>(
        "GetDistLink",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::value("xp", xp), probe::value("yp", yp),
                                 probe::value("d", d),   probe::value("s1", s1), probe::value("s2", s2),
                                 probe::value("flag", flag)};
        },
        [&] {
            if (flag == nullptr)
                return code(Status::NullArgument);
            *flag = 1;
            if (xp == nullptr || yp == nullptr || d == nullptr || s1 == nullptr || s2 == nullptr)
                return code(Status::NullArgument);
            pyqul::utility::PolylineDistance distance{};
            const auto status = link_distance(network(), text_arg(sid, len_sid), *xp, *yp, distance);
            if (status != pyqul::model::Status::Ok)
                return code(status);
            *d = distance.ds;
            *s1 = distance.s1;
            *s2 = distance.s2;
            *flag = 0;
            return code(Status::Ok);
        });
}

} // extern "C"
