/* exports.hpp - the C functions through which tests steer the probe and read the engine.
 *
 * Exported by the engine library next to the engine calls. Data goes out and in in the tagged
 * format of serial.hpp. A function that fills a buffer returns the size of the whole data and
 * copies it only when `capacity` is at least that size (call once with a null buffer to learn
 * the size); it returns -1 when the data cannot be made.
 */
#ifndef PYQUL_PROBE_EXPORTS_H
#define PYQUL_PROBE_EXPORTS_H

#if defined(_WIN32)
#define PYQUL_PROBE_API __declspec(dllexport)
#else
#define PYQUL_PROBE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Clears log, answers, problems and the open code, then starts recording. Returns 0. */
PYQUL_PROBE_API int pyqul_probe_reset(void);

/* Stops recording; queued answers and the open code still apply. Returns 0. */
PYQUL_PROBE_API int pyqul_probe_stop(void);

/* Makes VBOpenVortelo and VBOpenVorteloFld return `code` (the engine still runs); reset
 * undoes it. Return 0. */
PYQUL_PROBE_API int pyqul_probe_set_open_code(int code);
PYQUL_PROBE_API int pyqul_probe_reset_open_code(void);

/* Queues an answer: a tuple (call name bytes, result none|int|real, dict of outputs) whose
 * outputs are ints, reals, bytes or tuples of all ints or all reals. Returns 0, 1 when the
 * data is malformed, 2 when memory runs out. */
PYQUL_PROBE_API int pyqul_probe_answer(const char *data, long long size);

/* The recorded calls: a tuple of tuples (call name bytes, dict parameter name -> value). */
PYQUL_PROBE_API long long pyqul_probe_log(char *buffer, long long capacity);

/* The problems met while applying answers: a tuple of texts. */
PYQUL_PROBE_API long long pyqul_probe_problems(char *buffer, long long capacity);

/* The engine's state: a dict with open, batch, folder, density ((t, d), ...), entries
 * ((id, k, diameter, comment), ...) and attachments ((element, entry, fittings), ...). */
PYQUL_PROBE_API long long pyqul_probe_engine_state(char *buffer, long long capacity);

/* Replaces the simulation results of the loaded model, as a solver would leave them: `steps`
 * stored steps at `times` (seconds), for `nodes` nodes and `links` links. `node_values` holds
 * one block per node quantity (in the order of solver::NodeQuantity) of steps x nodes values,
 * step-major; `link_values` likewise per link quantity. A negative `steps` leaves the model
 * without results. Returns 0, 1 for a negative count or a null array, 2 when memory runs out. */
PYQUL_PROBE_API int pyqul_probe_set_results(int nodes, int links, int steps, const long long *times,
                                            const float *node_values, const float *link_values);

/* The message of engine status `code`, or null for a code the engine does not use. */
PYQUL_PROBE_API const char *pyqul_probe_status_message(int code);

/* Runs the hydraulic simulation of the loaded model, as the engine's simulation call does;
 * returns 0 or the engine status of the failure. */
PYQUL_PROBE_API int pyqul_probe_simulate(void);

/* The stored results: the number of stored steps, or -1 when no results are available. */
PYQUL_PROBE_API long long pyqul_probe_result_steps(void);

/* The solver's trials summed over the stored steps, or -1 when no results are available. */
PYQUL_PROBE_API long long pyqul_probe_result_trials(void);

/* The most water parcels the last simulation's water-quality analysis held at once; -1 without results. */
PYQUL_PROBE_API long long pyqul_probe_result_parcels(void);

/* Copies the times (seconds) of the stored steps; returns their number. */
PYQUL_PROBE_API long long pyqul_probe_result_times(long long *times, long long capacity);

/* Copies one quantity (family 0 nodes, 1 links; quantity: its position in the result store's
 * list) for every step and element, step-major; returns the number of values, -1 for a bad
 * family or quantity. */
PYQUL_PROBE_API long long pyqul_probe_result_values(int family, int quantity, float *values, long long capacity);

/* The identifiers of the model's nodes (family 0) or links (family 1), in model order, each
 * followed by a newline; by the size protocol above. */
PYQUL_PROBE_API long long pyqul_probe_element_ids(int family, char *buffer, long long capacity);

/* Calls with one parameter of every kind that the engine calls use, routed like them, so that
 * tests reach every kind of the probe. Unanswered, they write nothing and return 0. */
PYQUL_PROBE_API int pyqul_probe_kinds(int *i32, short *i16, signed char *i8, float *f32, double *f64, int *count,
                                      float *fvec, double *dvec, int *ivec, float *pair, char *text, int *len_buf,
                                      char *buf, char *ztext, int len_text);
PYQUL_PROBE_API short pyqul_probe_kinds_short(short *i16);
PYQUL_PROBE_API float pyqul_probe_kinds_float(float *f32);
PYQUL_PROBE_API void pyqul_probe_kinds_void(int *i32);

#ifdef __cplusplus
}
#endif

#endif /* PYQUL_PROBE_EXPORTS_H */
