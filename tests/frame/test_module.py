"""The module frame: dictionary, error object, routine objects, docstrings and the data object,
and what sets the binding modules apart: name, function set and the two functions that the
lowest levels shape differently."""
import subprocess
import sys
import textwrap

import numpy as np
import pytest


# Every function of a level-2025 module, in the order of its routine table.
ROUTINE_ORDER = """
    inivto inivtofld dll_version closevto batchmode cwfold addcmd gencmd keyword modulekeyword attrkeyword
    attrname attrindex commit cmd cmdfile nbobjects geteltindex nodeattr nnodeattr nodexyz branchattr nlinkattr
    nodemeanattr rsvattr ntankattr getid strattr nstrattr getselectlen getselect branchxylen branchxyzv bbox
    branchxyzdv simulh tslen tsinterv wqtsinfo ts mslen ms demand_tslen demandcz_tslen demand_ts demandcz_ts
    device_tslen device_ts defcalind getcalind getvar getunit getunitval getall getallminmax extrnodes
    getdemandnodebycode getcodedemandinit nextcodedemand refdate savefile setdensity addshlentry addsingleshl
    updatesingleshl removeshl setbranchattrbyid setnodeattrbyid getcodescount nextcodecsmnodecount hstepcount
    tablecount nexttableentry tablevalcount nexttablevalentry unstablecount nextunstableentry inv_summary
    inv_var_type_count inv_variable symmetric_node distlink wqcompmaxcount stat_quantiles stat_squantiles
    stat_duration stat_sduration shearstr wqdatainit wqdata linkattr_arrcount linkattr_arr tankattr_arrcount
    tankattr_arr control_init control_idx control_data control_entity_init control_entity_idx
    control_entity_desc control_entity_data hresults_block hresults_block_xtra demand_pressure code_pressure
    """.split()
# The functions that not every level offers, by the first level that does; the others are at all levels.
FIRST_LEVEL = {
    2021: "demandcz_tslen demandcz_ts",
    2022: """dll_version tablevalcount nexttablevalentry inv_var_type_count inv_variable linkattr_arrcount
             linkattr_arr tankattr_arrcount tankattr_arr control_init control_idx control_data control_entity_init
             control_entity_idx control_entity_desc control_entity_data""",
    2023: "attrname attrindex",
    2025: "hresults_block hresults_block_xtra demand_pressure code_pressure",
}
FIRST_LEVEL = {name: first for first, names in FIRST_LEVEL.items() for name in names.split()}
FUNCTION_COUNTS = {2025: 105, 2023: 101, 2022: 99, 2021: 83, 2020: 81}


def offered(level):
    """The functions of a module of `level`, in routine-table order."""
    return [name for name in ROUTINE_ORDER if FIRST_LEVEL.get(name, 2020) <= level]


def own_keys(sim):
    return ["__version__", "__f2py_numpy_version__", f"_{sim.__name__}_error"]


def test_function_counts_follow_the_levels():
    assert {level: len(offered(level)) for level in FUNCTION_COUNTS} == FUNCTION_COUNTS


def test_dictionary_holds_versions_error_routines_and_data_in_order(sim, level):
    ours = own_keys(sim) + ROUTINE_ORDER + ["pyqulsim"]
    assert [key for key in vars(sim) if key in ours] == own_keys(sim) + offered(level) + ["pyqulsim"]
    assert not [key for key in vars(sim) if not key.startswith("__") and key not in ours]
    assert sim.__version__ == "2.2.2" and sim.__f2py_numpy_version__ == "2.2.2"


def test_functions_of_higher_levels_are_missing(sim, level):
    missing = [name for name in ROUTINE_ORDER if name not in offered(level)]
    assert len(missing) == 105 - FUNCTION_COUNTS[level]
    for name in missing:
        with pytest.raises(AttributeError, match=f"has no attribute '{name}'"):
            getattr(sim, name)


def test_error_object_is_stored_only_under_its_key(sim):
    error = vars(sim)[f"_{sim.__name__}_error"]
    assert issubclass(error, Exception) and error.__bases__ == (Exception,)
    assert (error.__name__, error.__module__) == ("error", sim.__name__)
    assert not hasattr(sim, "error")


def test_module_docstring_lists_every_routine_and_the_data_object(sim, level):
    routines = offered(level)
    lines = sim.__doc__.split("\n")
    assert f"'{sim.__name__}'" in lines[0] and lines[0].endswith("(version:2.2.2).")
    assert lines[1] == "Functions:"
    listed = lines[2:2 + len(routines)]
    assert [line.split("(")[0].split(" ")[-1] for line in listed] == routines
    assert all(line.startswith("    ") for line in listed)
    getcalind = "    val,ival = getcalind(typelt,sid" + (",rank_bn=)" if level >= 2022 else ")")
    for line in ["    istat = inivtofld(folder='')", "    closevto()", "    exists = cwfold(folder)",
                 "    istat = setdensity(tval,dval,nbval=shape(tval, 0))", "    removeshl(sid,shlid)", getcalind]:
        assert line in listed
    assert lines[2 + len(routines)] and lines[3 + len(routines):] == ["  pyqulsim --- vers_quldll,sz_sid,sz_lid."]


ROUTINE_DOCS = {
    "closevto": "closevto()\n\nWrapper for ``closevto``.\n\n",
    "inivtofld": textwrap.dedent("""\
        istat = inivtofld([folder])

        Wrapper for ``inivtofld``.

        Other Parameters
        ----------------
        folder : input string(len=-1)

        Returns
        -------
        istat : int
        """),
    "setdensity": textwrap.dedent("""\
        istat = setdensity(tval,dval,[nbval])

        Wrapper for ``setdensity``.

        Parameters
        ----------
        tval : input rank-1 array('f') with bounds (nbval)
        dval : input rank-1 array('f') with bounds (nbval)

        Other Parameters
        ----------------
        nbval : input int, optional
            Default: shape(tval, 0)

        Returns
        -------
        istat : int
        """),
    "addshlentry": textwrap.dedent("""\
        istat = addshlentry(shlid,shl,comment)

        Wrapper for ``addshlentry``.

        Parameters
        ----------
        shlid : input string(len=-1)
        shl : input rank-1 array('f') with bounds (2)
        comment : input string(len=-1)

        Returns
        -------
        istat : int
        """),
    "cwfold": textwrap.dedent("""\
        exists = cwfold(folder)

        Wrapper for ``cwfold``.

        Parameters
        ----------
        folder : input string(len=-1)

        Returns
        -------
        exists : int
        """),
}


@pytest.mark.parametrize("name", sorted(ROUTINE_DOCS))
def test_routine_docstring(sim, name):
    assert getattr(sim, name).__doc__ == ROUTINE_DOCS[name]


def test_getvar_value_length_follows_the_level(sim, level, probe):
    length = 48 if level == 2020 else 256
    assert f"sval : string(len={length})" in sim.getvar.__doc__.split("\n")
    probe.answer("sGetSysVar", sval=b"v" * 300, len_val=300)
    assert sim.getvar("VERSION") == (b"v" * length, 300)
    [(name, args)] = probe.calls()
    assert name == "sGetSysVar" and args["varname"] == b"VERSION" and len(args["sval"]) == length


def test_getcalind_takes_a_rank_from_level_2022(sim, level, probe):
    ranked = level >= 2022
    signature = "val,ival = getcalind(typelt,sid" + (",[rank_bn])" if ranked else ")")
    assert sim.getcalind.__doc__.startswith(signature + "\n\nWrapper for ``getcalind``.\n")
    probe.answer("GetIndCal", val=1.5, ival=2)
    assert sim.getcalind(1, "P1") == (1.5, 2)
    rank = {"rank_bn": 0} if ranked else {}
    assert probe.calls() == [("GetIndCal", {"typelt": 1, "sid": b"P1", **rank, "val": 0.0, "ival": 0})]
    probe.reset()
    if ranked:
        sim.getcalind(1, "P1", rank_bn=3)
        assert probe.calls()[0][1]["rank_bn"] == 3
        return
    # The interpreter's parser counts the arguments before it looks at the keywords' names, and
    # finds a required one missing before an unknown one: a rank never gets past the count.
    for call in (lambda: sim.getcalind(1, "P1", rank_bn=3), lambda: sim.getcalind(1, "P1", 3)):
        with pytest.raises(TypeError) as info:
            call()
        assert str(info.value) == f"{sim.__name__}.getcalind() takes at most 2 arguments (3 given)"
    assert probe.calls() == []


@pytest.mark.parametrize("which", ["binding", "utility"])
def test_every_routine_docstring_ends_with_one_newline_after_its_last_line(sim, which):
    module = sim if which == "binding" else pytest.importorskip("_pyqulutl")
    for name, routine in vars(module).items():
        if type(routine).__name__ != "routine" or name == "pyqulsim":
            continue
        doc = routine.__doc__
        if "\n-----" in doc:  # sections follow the "Wrapper for" line
            assert doc.endswith("\n") and not doc.endswith("\n\n"), name
        else:
            assert doc == f"{name}()\n\nWrapper for ``{name}``.\n\n"


def test_routine_object_attributes(sim):
    routine = sim.inivto
    assert routine.__name__ == "function inivto"
    routine.__dict__.pop("__doc__", None)  # other tests may have read it already
    assert "__doc__" not in routine.__dict__  # built on first access, then kept
    doc = routine.__doc__
    assert routine.__dict__["__doc__"] is doc and routine.__doc__ is doc
    pointer = routine._cpointer
    assert type(pointer).__name__ == "PyCapsule" and routine._cpointer is pointer
    assert sim.closevto._cpointer is not pointer
    routine.note = 5
    assert routine.__dict__["note"] == 5
    del routine.note
    with pytest.raises(AttributeError):
        routine.missing
    with pytest.raises(AttributeError):
        del routine.missing


def test_data_object_views_the_build_date_code_live(sim, code):
    data = sim.pyqulsim
    view = data.vers_quldll
    assert view.shape == () and view.dtype == np.int32
    code(20150527)
    assert int(view) == 20150527 and data.vers_quldll is view
    view[()] = 20140101
    assert int(data.vers_quldll) == 20140101
    assert (int(data.sz_sid), int(data.sz_lid)) == (18, 48)


@pytest.mark.parametrize("value, stored", [(20161124, 20161124), ([7], 7), ([[8]], 8), (np.ones((1, 1, 1)), 1), (np.array(2**33 + 5, dtype=np.int64), 5),
                                           ("12", 12), (3.9, 3)])
def test_assigning_the_build_date_code_converts_one_integer(sim, code, value, stored):
    sim.pyqulsim.vers_quldll = value
    assert int(sim.pyqulsim.vers_quldll) == stored


@pytest.mark.parametrize("value, error, message", [
    ("x", ValueError, "invalid literal for int() with base 10: 'x'"),
    (None, TypeError, None),
    ([1, 2, 3], ValueError, "too many axes: 1 (effrank=1), expected rank=0\n"),
    (np.zeros((1, 2, 1)), ValueError, "too many axes: 3 (effrank=1), expected rank=0\n"),
    ([], ValueError, "unexpected array size: size=1, arr_size=0, rank=0, effrank=0, arr.nd=1, dims=[ ], "
                     "arr.dims=[ 0 ]\n"),
    (np.zeros((1, 0)), ValueError, "unexpected array size: size=1, arr_size=0, rank=0, effrank=0, arr.nd=2, "
                                   "dims=[ ], arr.dims=[ 1 0 ]\n"),
])
def test_a_failed_assignment_keeps_the_build_date_code(sim, code, value, error, message):
    code(20150101)
    with pytest.raises(error) as info:
        sim.pyqulsim.vers_quldll = value
    assert type(info.value) is error and (message is None or str(info.value) == message)
    assert int(sim.pyqulsim.vers_quldll) == 20150101


def test_data_object_dictionary_holds_the_variable_views(sim, code):
    data = sim.pyqulsim
    assert {name: data.__dict__[name] for name in ("vers_quldll", "sz_sid", "sz_lid")} == {
        "vers_quldll": data.vers_quldll, "sz_sid": data.sz_sid, "sz_lid": data.sz_lid}
    assert all(data.__dict__[name] is getattr(data, name) for name in ("vers_quldll", "sz_sid", "sz_lid"))
    data.vers_quldll = 20160101
    assert data.__dict__["vers_quldll"] is data.vers_quldll and int(data.__dict__["vers_quldll"]) == 20160101


def test_identifier_lengths_are_constants(sim):
    data = sim.pyqulsim
    for name, value in [("sz_sid", 18), ("sz_lid", 48)]:
        with pytest.raises(AttributeError):
            setattr(data, name, 5)
        view = getattr(data, name)
        with pytest.raises(ValueError):
            view[()] = 5
        with pytest.raises(ValueError):
            view.flags.writeable = True
        assert int(getattr(data, name)) == value
    with pytest.raises(AttributeError):
        del data.vers_quldll


def test_data_object_doc_attributes_and_call(sim):
    data = sim.pyqulsim
    assert data.__doc__ == "vers_quldll : 'i'-scalar\nsz_sid : 'i'-scalar\nsz_lid : 'i'-scalar\n"
    data.label = "x"
    assert data.__dict__["label"] == "x"
    del data.label
    with pytest.raises(AttributeError):
        del data.label
    with pytest.raises(AttributeError):
        data._cpointer
    with pytest.raises(TypeError):
        sim.pyqulsim()


def run_python(code):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)


def test_import_without_numpy_fails_with_the_numpy_message(sim):
    result = run_python(textwrap.dedent(f"""\
        import sys
        class Block:
            def find_spec(self, name, path=None, target=None):
                if name == "numpy" or name.startswith("numpy."):
                    raise ModuleNotFoundError(f"No module named {{name!r}}", name=name)
        sys.meta_path.insert(0, Block())
        try:
            import {sim.__name__}
        except ImportError as exc:
            print(type(exc).__name__, exc)
        """))
    assert result.stdout.strip() == "ImportError numpy._core.multiarray failed to import"
    assert "ModuleNotFoundError" in result.stderr  # the cause is printed first


def test_import_works_from_any_folder(sim, tmp_path):
    result = subprocess.run([sys.executable, "-c", f"import {sim.__name__}; print({sim.__name__}.inivto())"],
                            capture_output=True, text=True, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert int(result.stdout) > 0
