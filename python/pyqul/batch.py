"""Scenario batches: one network, many edited copies, each simulated and read in a worker process.

The engine is one per process, so every worker process opens its own engine in a working
folder of its own (a fresh temporary folder holding the network and its companion files) and
runs the scenarios it is given one at a time. Each scenario starts from the network as loaded
from its file, applies its edits, runs `simulh` when asked and reads what the batch asks for.

    from pyqul import batch

    scenarios = [batch.Scenario(f"close {p}", [f"SET PIPE STATUS {p} 0"]) for p in pipes]
    reads = {"pressure": batch.every(2, "PRESSURE")}
    result = batch.run("net.inp", scenarios, reads)
    result["pressure"]        # (scenarios, nodes) float32 array
    result.to_frame()         # pandas DataFrame, one row per scenario

Backends: a local process pool (default), the calling process itself (`processes=0`), or a
Dask distributed cluster when `client=` is a `distributed.Client`.
"""

from __future__ import annotations

import atexit
import concurrent.futures
import importlib
import multiprocessing
import multiprocessing.util
import os
import shutil
import tempfile
import threading
import uuid
from collections.abc import Callable, Iterable, Iterator, Mapping, Sequence
from dataclasses import dataclass, field
from types import ModuleType
from typing import Any, Union

import numpy as np
from numpy.typing import NDArray

__all__ = [
    "BatchResult", "Call", "LinkEdit", "NodeEdit", "Scenario", "ScenarioError",
    "every", "link", "node", "run", "series", "variable",
]

DEFAULT_MODULE = "_pyqulsim2025"


class ScenarioError(RuntimeError):
    """A scenario failed: an edit the engine refused, or a read that raised."""

    def __init__(self, index: int, name: str, reason: str) -> None:
        super().__init__(index, name, reason)
        self.index, self.name, self.reason = index, name, reason

    def __str__(self) -> str:
        return f"scenario {self.index} ({self.name!r}): {self.reason}"


@dataclass(frozen=True)
class NodeEdit:
    """Sets numeric attribute `attr` of node `sid` (`setnodeattrbyid`)."""

    sid: str
    attr: str
    value: float


@dataclass(frozen=True)
class LinkEdit:
    """Sets numeric attribute `attr` of link `sid` (`setbranchattrbyid`)."""

    sid: str
    attr: str
    value: float


# An edit: a command line of the engine's command language, or an attribute edit.
Edit = Union[str, NodeEdit, LinkEdit]


@dataclass(frozen=True)
class Scenario:
    """A named list of edits applied, in order, to the freshly loaded network."""

    name: str
    edits: Sequence[Edit] = ()


@dataclass(frozen=True)
class Call:
    """A read: calls binding function `function` with `args`; `pick` selects one result of a tuple."""

    function: str
    args: tuple[Any, ...] = ()
    pick: int | None = None

    def __call__(self, sim: ModuleType) -> Any:
        result = getattr(sim, self.function)(*self.args)
        return result if self.pick is None else result[self.pick]


def node(sid: str, attr: str) -> Call:
    """Reads numeric attribute `attr` of node `sid` (0.0 when unknown)."""
    return Call("nodeattr", (sid, attr))


def link(sid: str, attr: str) -> Call:
    """Reads numeric attribute `attr` of link `sid` (0.0 when unknown)."""
    return Call("branchattr", (sid, attr))


def variable(name: str) -> Call:
    """Reads system variable `name` as bytes."""
    return Call("getvar", (name,), pick=0)


@dataclass(frozen=True)
class _Every:
    """Reads attribute `attr` of every element of type `typelt`, in element-number order."""

    typelt: int
    attr: str

    def __call__(self, sim: ModuleType) -> NDArray[np.float32]:
        count = sim.nbobjects(self.typelt)
        values: NDArray[np.float32] = sim.getall(self.typelt, self.attr, count)
        return values


def every(typelt: int, attr: str) -> Callable[[ModuleType], NDArray[np.float32]]:
    """Reads attribute `attr` of every element of type `typelt` (2 nodes, 1 links, ...)."""
    return _Every(typelt, attr)


@dataclass(frozen=True)
class _Series:
    """Reads the result series of an element attribute as values at the stored steps."""

    typelt: int
    sid: str
    attr: str
    fixed_interval: float

    def __call__(self, sim: ModuleType) -> NDArray[np.float32]:
        capacity = sim.tslen()
        if self.fixed_interval > 0:
            tmin, tmax, _ = sim.tsinterv()
            capacity = int((tmax - tmin) // self.fixed_interval) + 1 if capacity else 0
        _, values, count = sim.ts(self.typelt, self.sid, self.attr, capacity, self.fixed_interval)
        result: NDArray[np.float32] = values[: max(count, 0)]
        return result


def series(typelt: int, sid: str, attr: str, fixed_interval: float = 0.0) -> Callable[[ModuleType], NDArray[np.float32]]:
    """Reads the simulated series of attribute `attr` of element `sid` (`ts`), every stored step
    or every `fixed_interval` seconds."""
    return _Series(typelt, sid, attr, fixed_interval)


Read = Callable[[ModuleType], Any]


@dataclass(frozen=True)
class _Job:
    """What every worker needs: the files of its working folder, the network, reads, module."""

    network: str
    files: Mapping[str, bytes]
    reads: Mapping[str, Read]
    simulate: bool
    module: str
    key: str = field(default_factory=lambda: uuid.uuid4().hex)


@dataclass
class _Outcome:
    """What one scenario gave: simulation status, values read, or the error it met."""

    index: int
    status: int
    values: dict[str, Any]
    error: str | None = None


class _Worker:
    """The engine of this process, opened in a working folder of its own for one job at a time."""

    def __init__(self) -> None:
        self.lock = threading.Lock()  # Dask may run several tasks of a process in threads
        self.key: str | None = None
        self.folder: str | None = None
        self.sim: ModuleType | None = None

    def open(self, job: _Job) -> ModuleType:
        """The binding module with the engine open in this job's working folder."""
        if self.key == job.key and self.sim is not None:
            return self.sim
        self.close()
        sim = importlib.import_module(job.module)
        folder = tempfile.mkdtemp(prefix="pyqul-batch-")
        for name, content in job.files.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        self.folder = folder
        if sim.inivtofld(folder) <= 0:
            raise RuntimeError(f"the engine did not open in {folder}")
        self.sim, self.key = sim, job.key
        return sim

    def close(self) -> None:
        """Closes the engine and removes the working folder."""
        if self.sim is not None:
            self.sim.closevto()
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
        self.sim = self.key = self.folder = None

    def run(self, job: _Job, index: int, scenario: Scenario, keep_errors: bool) -> _Outcome:
        """Runs one scenario; a failure raises ScenarioError naming it, or is kept in the outcome."""
        with self.lock:
            try:
                return self._run(job, index, scenario)
            except Exception as exc:
                error = exc if isinstance(exc, ScenarioError) else ScenarioError(
                    index, scenario.name, f"{type(exc).__name__}: {exc}")
                if keep_errors:
                    return _Outcome(index, -1, {}, str(error))
                raise error from None

    def _run(self, job: _Job, index: int, scenario: Scenario) -> _Outcome:
        sim = self.open(job)
        status = sim.cmd(f'LOAD "{job.network}"')
        if status != 0:
            raise ScenarioError(index, scenario.name, f"loading {job.network} gave {status}: {_last_error(sim)}")
        for edit in scenario.edits:
            status = _apply(sim, edit)
            if status != 0:
                raise ScenarioError(index, scenario.name, f"edit {edit!r} gave {status}: {_last_error(sim)}")
        status = sim.simulh() if job.simulate else 0
        return _Outcome(index, status, {label: read(sim) for label, read in job.reads.items()})


def _apply(sim: ModuleType, edit: Edit) -> int:
    """Applies one edit; its status."""
    if isinstance(edit, NodeEdit):
        return int(sim.setnodeattrbyid(edit.sid, edit.attr, edit.value))
    if isinstance(edit, LinkEdit):
        return int(sim.setbranchattrbyid(edit.sid, edit.attr, edit.value))
    return int(sim.cmd(edit))


def _last_error(sim: ModuleType) -> str:
    """The engine's message for the last command."""
    return bytes(sim.getvar("LAST_ERROR")[0]).decode("ascii", "replace")


_worker = _Worker()
_installed: _Job | None = None
atexit.register(_worker.close)
multiprocessing.util.Finalize(_worker, _worker.close, exitpriority=10)


def _install(job: _Job) -> None:
    """Pool initializer: the job that this worker process serves."""
    global _installed
    _installed = job


# A task: some scenarios with their positions in the batch.
_Chunk = list[tuple[int, Scenario]]


def _run_installed(chunk: _Chunk, keep_errors: bool) -> list[_Outcome]:
    """Pool task: scenarios of the installed job."""
    assert _installed is not None
    return [_worker.run(_installed, index, scenario, keep_errors) for index, scenario in chunk]


def _run_job(job: _Job, chunk: _Chunk, keep_errors: bool) -> list[_Outcome]:
    """Dask task: scenarios of `job` (the job reaches each worker once, scattered)."""
    return [_worker.run(job, index, scenario, keep_errors) for index, scenario in chunk]


def _chunks(scenarios: Sequence[Scenario], workers: int) -> list[_Chunk]:
    """The scenarios cut into tasks: about eight per worker, so that the cost of sending a task
    is shared by several scenarios while the workers stay evenly loaded and the bar moves."""
    size = max(1, len(scenarios) // (8 * max(workers, 1)))
    numbered = list(enumerate(scenarios))
    return [numbered[start:start + size] for start in range(0, len(numbered), size)]


class BatchResult:
    """Results of a batch in scenario order: statuses, errors and one stacked array per read."""

    def __init__(self, names: list[str], outcomes: list[_Outcome], labels: Iterable[str]) -> None:
        self.names = names
        self.status: NDArray[np.int32] = np.array([o.status for o in outcomes], dtype=np.int32)
        self.errors: list[str | None] = [o.error for o in outcomes]
        self.values: dict[str, NDArray[Any]] = {
            label: _stack([o.values.get(label) for o in outcomes]) for label in labels
        }

    def __getitem__(self, label: str) -> NDArray[Any]:
        return self.values[label]

    def __len__(self) -> int:
        return len(self.names)

    def to_frame(self) -> Any:
        """A pandas DataFrame indexed by scenario name: `status`, `error`, one column per scalar
        read, and `label[k]` columns for the k-th element of an array read."""
        try:
            import pandas as pd  # type: ignore[import-untyped, unused-ignore]
        except ImportError as exc:
            raise ImportError("BatchResult.to_frame needs pandas (pip install pandas)") from exc

        columns: dict[str, Any] = {"status": self.status, "error": self.errors}
        for label, values in self.values.items():
            if values.ndim == 2:
                columns.update({f"{label}[{k}]": values[:, k] for k in range(values.shape[1])})
            else:
                columns[label] = values
        return pd.DataFrame(columns, index=pd.Index(self.names, name="scenario"))


def _stack(values: list[Any]) -> NDArray[Any]:
    """One array of the scenarios' values: numbers in a vector and equal-shape arrays in rows
    (a failed scenario's row NaN when they are reals), anything else (texts, ragged arrays) in
    an object vector."""
    present = [v for v in values if v is not None]
    numeric = all(isinstance(v, (int, float, np.number, np.ndarray)) for v in present)
    shapes = {np.shape(v) for v in present}
    if present and numeric and len(shapes) == 1:
        stacked = np.array(present)
        if len(present) == len(values):
            return stacked
        if stacked.dtype.kind == "f":
            filled = np.full((len(values), *stacked.shape[1:]), np.nan, dtype=stacked.dtype)
            filled[[i for i, v in enumerate(values) if v is not None]] = stacked
            return filled
    objects = np.empty(len(values), dtype=object)
    for index, value in enumerate(values):
        objects[index] = value
    return objects


def _progress(total: int, enabled: bool) -> Any:
    """A tqdm bar when tqdm is installed and wanted, else a bar that shows nothing."""
    if enabled:
        try:
            from tqdm.auto import tqdm  # type: ignore[import-untyped, unused-ignore]

            return tqdm(total=total, unit="scenario")
        except ImportError:
            pass
    return _NoBar()


class _NoBar:
    def update(self, count: int = 1) -> None:
        """Shows nothing."""

    def close(self) -> None:
        """Shows nothing."""


def run(
    network: str | os.PathLike[str],
    scenarios: Sequence[Scenario],
    reads: Mapping[str, Read],
    *,
    simulate: bool = True,
    files: Sequence[str | os.PathLike[str]] = (),
    processes: int | None = None,
    client: Any = None,
    errors: str = "raise",
    progress: bool = True,
    module: str = DEFAULT_MODULE,
) -> BatchResult:
    """Runs every scenario and gathers what `reads` reads, in scenario order.

    network    the network file; `files` are copied beside it (command files, ...).
    reads      label -> read: `node`, `link`, `every`, `series`, `variable`, a `Call`, or any
               picklable callable taking the binding module.
    simulate   run `simulh` after the edits; its status is `BatchResult.status`.
    processes  size of the local process pool (default: one per core); 0 runs in this
               process, which then opens and closes its own engine.
    client     a `distributed.Client`: run on its Dask workers instead.
    errors     "raise": the first failing scenario raises ScenarioError naming it;
               "keep": failures are kept in `BatchResult.errors` (status -1, values None).
    """
    if errors not in ("raise", "keep"):
        raise ValueError(f"errors must be 'raise' or 'keep', not {errors!r}")
    paths = [os.fspath(network), *(os.fspath(path) for path in files)]
    contents: dict[str, bytes] = {}
    for path in paths:
        with open(path, "rb") as file:
            contents[os.path.basename(path)] = file.read()
    job = _Job(os.path.basename(paths[0]), contents, dict(reads), simulate, module)
    keep = errors == "keep"
    outcomes: list[_Outcome | None] = [None] * len(scenarios)
    bar = _progress(len(scenarios), progress)
    try:
        if client is not None:
            stream = _on_dask(client, job, scenarios, keep)
        elif processes == 0:
            stream = _in_process(job, scenarios, keep)
        else:
            stream = _on_pool(job, scenarios, keep, processes or os.cpu_count() or 1)
        for outcome in stream:
            outcomes[outcome.index] = outcome
            bar.update(1)
    finally:
        bar.close()
    return BatchResult([s.name for s in scenarios], [o for o in outcomes if o is not None], job.reads)


def _in_process(job: _Job, scenarios: Sequence[Scenario], keep: bool) -> Iterator[_Outcome]:
    """Runs the scenarios here, then closes this process's engine."""
    try:
        for index, scenario in enumerate(scenarios):
            yield _worker.run(job, index, scenario, keep)
    finally:
        _worker.close()


def _on_pool(job: _Job, scenarios: Sequence[Scenario], keep: bool, processes: int) -> Iterator[_Outcome]:
    """Runs the scenarios on a local pool of fresh processes (spawned: none inherits an engine)."""
    context = multiprocessing.get_context("spawn")
    workers = max(1, min(processes, len(scenarios)))
    with concurrent.futures.ProcessPoolExecutor(
        max_workers=workers, mp_context=context, initializer=_install, initargs=(job,)
    ) as pool:
        futures = [pool.submit(_run_installed, chunk, keep) for chunk in _chunks(scenarios, workers)]
        try:
            for future in concurrent.futures.as_completed(futures):
                yield from future.result()
        finally:
            for future in futures:
                future.cancel()


def _on_dask(client: Any, job: _Job, scenarios: Sequence[Scenario], keep: bool) -> Iterator[_Outcome]:
    """Runs the scenarios on the Dask workers of `client`, the job sent once to each."""
    from distributed import as_completed

    shared = client.scatter(job, broadcast=True)
    chunks = _chunks(scenarios, len(client.scheduler_info().get("workers", ())))
    futures = [client.submit(_run_job, shared, chunk, keep, pure=False) for chunk in chunks]
    try:
        for future in as_completed(futures):  # type: ignore[no-untyped-call, unused-ignore]
            yield from future.result()
    finally:
        client.cancel(futures)
