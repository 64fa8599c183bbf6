// exports.cpp - the C functions through which tests steer the probe and read the engine.
#include "probe/exports.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/engine.hpp"
#include "core/simulation.hpp"
#include "core/status.hpp"
#include "probe/control.hpp"
#include "probe/serial.hpp"

namespace probe = pyqul::standin::probe;
using pyqul::standin::engine;

namespace {

// Hands `make()`'s data to the caller by the size protocol of exports.hpp.
template <class Make> long long fetch(char *buffer, long long capacity, Make &&make) noexcept {
    // The data is built before the buffer is looked at, so a call with a null buffer or a short
    // capacity still learns the full size. Any exception while building it, out of memory
    // included, becomes -1 and never crosses the C boundary.
    try {
        const std::string data = make();
        const auto size = static_cast<long long>(data.size());
        // The data is copied only when all of it fits, so a partial copy never happens. For
        // example, 40 bytes of data with a capacity of 32 returns 40 and leaves the buffer
        // untouched, and the caller retries with at least 40.
        if (buffer != nullptr && capacity >= size)
            data.copy(buffer, data.size());
        return size;
    } catch (...) {
        return -1;
    }
}

// One output value of an answer: a number, bytes, or a tuple of all ints or all reals.
probe::Datum read_datum(probe::Reader &in) {
    // The tag of the next value picks the datum type: 'i', 'd' and 'b' give a scalar directly, and
    // 't' falls through to read a tuple.
    switch (in.peek()) {
    case 'i': return in.integer();
    case 'd': return in.real();
    case 'b': return in.bytes();
    case 't': break;
    default: throw std::invalid_argument("answer output of an unknown type");
    }
    const std::uint32_t count = in.tuple();
    // The first element's tag decides the element type for the whole tuple. An empty tuple has no
    // element to tell, so it becomes an empty integer sequence.
    if (count == 0 || in.peek() == 'i') {
        std::vector<std::int64_t> values;
        for (std::uint32_t k = 0; k < count; ++k)
            values.push_back(in.integer());
        return values;
    }
    std::vector<double> values;
    for (std::uint32_t k = 0; k < count; ++k)
        values.push_back(in.real());
    return values;
}

// Reads the tuple of exports.hpp in a fixed order: the call name as bytes, then the result, then
// the dict of outputs.
probe::Answer read_answer(probe::Reader &in) {
    if (in.tuple() != 3)
        throw std::invalid_argument("an answer is a tuple of 3");
    probe::Answer answer;
    answer.call = in.bytes();
    // Unless the result is none, an integer tag gives an integer result and any other tag is read
    // as a real. Left empty, `ret` makes the answered call return 0.
    if (!in.none()) {
        if (in.peek() == 'i')
            answer.ret = in.integer();
        else
            answer.ret = in.real();
    }
    // Outputs keep dict order in a vector. A repeated key is kept twice and applied twice.
    const std::uint32_t outputs = in.dict();
    for (std::uint32_t k = 0; k < outputs; ++k) {
        std::string name = in.key();
        answer.outputs.emplace_back(std::move(name), read_datum(in));
    }
    // Trailing data is rejected so that a malformed buffer is not half accepted. The
    // invalid_argument becomes status 1 in pyqul_probe_answer.
    if (!in.at_end())
        throw std::invalid_argument("data after the answer");
    return answer;
}

// The count given to dict(6) must match the six keys written below, or a reader misparses the
// rest.
std::string engine_state() {
    const auto &core = engine();
    std::string out;
    probe::Writer w(out);
    w.dict(6);
    w.key("open");
    w.integer(core.is_open() ? 1 : 0);
    w.key("batch");
    w.integer(core.batch());
    w.key("folder");
    // The folder path goes out as its UTF-8 bytes, so the text does not depend on the platform's
    // native path encoding.
    const std::u8string folder = core.folder().u8string();
    w.bytes({reinterpret_cast<const char *>(folder.data()), folder.size()});

    w.key("density");
    const auto &points = core.density().points();
    w.tuple(points.size());
    for (const auto &point : points) {
        w.tuple(2);
        w.real(point.temperature);
        w.real(point.density);
    }

    w.key("entries");
    // Each entry is a 4-tuple: id, its two values in index order, then comment.
    const auto &entries = core.head_losses().entries();
    w.tuple(entries.size());
    for (const auto &entry : entries) {
        w.tuple(4);
        w.bytes(entry.id);
        w.real(entry.values[0]);
        w.real(entry.values[1]);
        w.bytes(entry.comment);
    }

    w.key("attachments");
    const auto attachments = core.head_losses().attachments();
    w.tuple(attachments.size());
    for (const auto &attachment : attachments) {
        w.tuple(3);
        w.bytes(attachment.element);
        w.bytes(attachment.entry);
        w.integer(attachment.fittings);
    }
    return out;
}

// A result store of `steps` steps holding the given step-major blocks.
pyqul::solver::ResultStore make_store(std::size_t nodes, std::size_t links, std::size_t steps, const long long *times,
                                      const float *node_values, const float *link_values) {
    using namespace pyqul::solver;
    // The blocks are laid out quantity-major, then step, then element. The values of quantity q at
    // step k start at (q * steps + k) * width.
    ResultStore store(nodes, links);
    for (std::size_t k = 0; k < steps; ++k) {
        // append_step gives the index at which this step's rows are then filled.
        const std::size_t step = store.append_step(times[k]);
        for (std::size_t q = 0; q < node_quantity_count; ++q) {
            // For example, with nodes 3 and steps 2, quantity 1 at step 0 starts at (1 * 2 + 0) *
            // 3 = 6.
            const float *from = node_values + (q * steps + k) * nodes;
            std::copy(from, from + nodes, store.nodes_at(static_cast<NodeQuantity>(q), step).begin());
        }
        for (std::size_t q = 0; q < link_quantity_count; ++q) {
            const float *from = link_values + (q * steps + k) * links;
            std::copy(from, from + links, store.links_at(static_cast<LinkQuantity>(q), step).begin());
        }
    }
    return store;
}

// Runs a control function; 0 on success, 2 when memory ran out.
template <class Fn> int control(Fn &&fn) noexcept {
    // Every exception is reported as 2, the code the header reserves for running out of memory.
    try {
        fn();
        return 0;
    } catch (...) {
        return 2;
    }
}

} // namespace

extern "C" {

// Wrapping in control keeps an exception from escaping through the C function.
int pyqul_probe_reset(void) { return control(probe::reset); }

int pyqul_probe_stop(void) { return control(probe::stop); }

int pyqul_probe_set_open_code(int code) {
    return control([code] { probe::set_open_code(code); });
}

int pyqul_probe_reset_open_code(void) { return control(probe::reset_open_code); }

// Null data or a negative size is malformed input and returns 1 before anything is read. An answer
// is queued only once it has been read completely.
int pyqul_probe_answer(const char *data, long long size) {
    try {
        if (data == nullptr || size < 0)
            return 1;
        probe::Reader in(data, static_cast<std::size_t>(size));
        probe::queue(read_answer(in));
        return 0;
    } catch (const std::invalid_argument &) {
        return 1;
    } catch (...) {
        return 2;
    }
}

long long pyqul_probe_log(char *buffer, long long capacity) { return fetch(buffer, capacity, probe::log); }

long long pyqul_probe_problems(char *buffer, long long capacity) {
    return fetch(buffer, capacity, probe::problems);
}

long long pyqul_probe_engine_state(char *buffer, long long capacity) {
    return fetch(buffer, capacity, engine_state);
}

int pyqul_probe_set_results(int nodes, int links, int steps, const long long *times, const float *node_values,
                            const float *link_values) {
    auto &results = engine().project().results;
    // A negative step count clears the results before any other argument is checked, so the counts
    // and arrays are then ignored.
    if (steps < 0) {
        results = {};
        return 0;
    }
    // With zero steps no array is read, so nulls are allowed. Otherwise `times` is required, but a
    // value array only when its count is nonzero; for example nodes 0 with null node_values is
    // accepted.
    const bool arrays = steps == 0 || (times != nullptr && (nodes == 0 || node_values != nullptr) &&
                                       (links == 0 || link_values != nullptr));
    // These checks come before any write, so a rejected call keeps the previous results.
    if (nodes < 0 || links < 0 || !arrays)
        return 1;
    // The store is fully built before it is assigned, so a throw leaves the old store, and
    // `available` is set only after a successful assignment.
    return control([&] {
        results.store = make_store(static_cast<std::size_t>(nodes), static_cast<std::size_t>(links),
                                   static_cast<std::size_t>(steps), times, node_values, link_values);
        results.available = true;
    });
}

const char *pyqul_probe_status_message(int code) { return pyqul::standin::status_message(code); }

// Family 0 lists nodes, and any other family, not only 1, lists links.
long long pyqul_probe_element_ids(int family, char *buffer, long long capacity) {
    return fetch(buffer, capacity, [family] {
        const auto &network = engine().project().network;
        std::string out;
        const auto add = [&out](const auto &items) {
            for (const auto &item : items)
                out += item.id + "\n";
        };
        if (family == 0)
            add(network.nodes());
        else
            add(network.links());
        return out;
    });
}

// The status of run_simulation is returned unchanged.
int pyqul_probe_simulate(void) { return pyqul::standin::run_simulation(engine()); }

long long pyqul_probe_result_steps(void) {
    const auto &results = engine().project().results;
    return results.available ? static_cast<long long>(results.store.steps()) : -1;
}

// The total is the sum of the per-step trial counts.
long long pyqul_probe_result_trials(void) {
    const auto &results = engine().project().results;
    if (!results.available)
        return -1;
    long long sum = 0;
    for (const auto trials : results.store.trials())
        sum += trials;
    return sum;
}

long long pyqul_probe_result_parcels(void) {
    const auto &results = engine().project().results;
    return results.available ? static_cast<long long>(results.quality_parcels) : -1;
}

// This reads the store without checking `available`. It copies up to the smaller of count and
// capacity, yet always returns the full count.
long long pyqul_probe_result_times(long long *times, long long capacity) {
    const auto all = engine().project().results.store.times();
    const auto count = static_cast<long long>(all.size());
    for (long long i = 0; times != nullptr && i < count && i < capacity; ++i)
        times[i] = all[static_cast<std::size_t>(i)];
    return count;
}

long long pyqul_probe_result_values(int family, int quantity, float *values, long long capacity) {
    namespace solver = pyqul::solver;
    const auto &store = engine().project().results.store;
    const bool nodes = family == 0;
    // Family and quantity are checked before the store is used, since the quantity is cast to the
    // store's enum.
    if ((family != 0 && family != 1) || quantity < 0 ||
        quantity >= static_cast<int>(nodes ? solver::node_quantity_count : solver::link_quantity_count))
        return -1;
    const std::size_t width = nodes ? store.nodes() : store.links();
    const auto count = static_cast<long long>(width * store.steps());
    // Unlike the times, nothing is copied unless every value fits; the count is returned so the
    // caller can size its buffer.
    if (values == nullptr || capacity < count)
        return count;
    for (std::size_t step = 0; step < store.steps(); ++step) {
        const auto row = nodes ? store.nodes_at(static_cast<solver::NodeQuantity>(quantity), step)
                               : store.links_at(static_cast<solver::LinkQuantity>(quantity), step);
        // Step-major output: for example, with width 3, step 2 fills values[6..8].
        std::copy(row.begin(), row.end(), values + step * width);
    }
    return count;
}

} // extern "C"
