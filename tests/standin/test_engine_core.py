"""The stand-in engine through its C calls: lifecycle, working folder, density and head-loss tables."""
import ctypes
import datetime
import math
import os
import re
from pathlib import Path

import pytest

FOLDER_NOT_FOUND, NULL_ARGUMENT = 601, 903


def single(x):
    """`x` rounded to single precision, as the engine stores it."""
    return ctypes.c_float(x).value


def fs(path):
    """The bytes of `path` as the engine reports a folder: canonical, in the file-system encoding."""
    return os.fsencode(os.path.realpath(path))


# ---------------------------------------------------------------------------------------------
# Lifecycle


def test_open_close_and_version(engine):
    lib = engine.lib
    version = lib.VersionVortelo()
    code = lib.VBOpenVortelo()
    # A real yyyymmdd date that clears both open thresholds (and so every version gate).
    datetime.datetime.strptime(str(code), "%Y%m%d")
    assert code >= 20161124
    assert lib.VBOpenVorteloFld(b"", 0) == code
    assert engine.state()["open"] == 1
    assert lib.VBCloseVortelo() == 0
    assert engine.state()["open"] == 0
    assert version > 0 and lib.VersionVortelo() == version


def test_batch_flag_returns_the_previous_flag_and_survives_close(engine):
    lib = engine.lib
    flag = lambda value: lib.SetBatchMode(ctypes.byref(ctypes.c_int(value)))
    saved = flag(0)
    try:
        assert [flag(1), flag(-7), flag(0)] == [0, 1, -7]
        flag(5)
        assert lib.SetBatchMode(None) == 5  # a null address reports the flag and keeps it
        lib.VBCloseVortelo()
        assert flag(0) == 5
    finally:
        flag(saved)


# ---------------------------------------------------------------------------------------------
# Working folder


@pytest.fixture
def tree(tmp_path, monkeypatch):
    """base/sub/deep and base/file.txt under tmp_path; the process runs in tmp_path/elsewhere, so
    that a relative name found there could only have been resolved against the working folder."""
    (tmp_path / "base" / "sub" / "deep").mkdir(parents=True)
    (tmp_path / "base" / "file.txt").write_text("not a folder")
    (tmp_path / "elsewhere").mkdir()
    monkeypatch.chdir(tmp_path / "elsewhere")
    return tmp_path


@pytest.mark.parametrize(
    "folder, length, found, now_in",
    [
        (b"sub", None, True, "base/sub"),
        (b"sub     ", None, True, "base/sub"),  # blank-padded
        (b"subway", 3, True, "base/sub"),  # only `length` bytes count
        (b"sub\0junk", None, True, "base/sub"),  # a zero byte ends the text
        (b"sub/../sub/deep", None, True, "base/sub/deep"),
        (b"..", None, True, ""),
        (b"", None, True, "base"),  # the empty text names the current folder
        (b"    ", None, True, "base"),
        (b"sub", 0, True, "base"),
        (b"sub", -4, True, "base"),  # a negative length counts as 0
        (b"missing", None, False, "base"),
        (b"file.txt", None, False, "base"),  # a file is no folder
        (b"x" * 100_000, None, False, "base"),  # longer than any path the system takes
        (b"sub/" * 2_000 + b"deep", None, False, "base"),
    ],
)
def test_change_folder(engine, tree, folder, length, found, now_in):
    assert engine.cwfold(os.fsencode(tree / "base")) == (0, 1)
    assert engine.cwfold(folder, length) == ((0, 1) if found else (FOLDER_NOT_FOUND, 0))
    assert engine.state()["folder"] == fs(tree / now_in)
    assert os.getcwd() == str(tree / "elsewhere")  # the process never moves


def test_absolute_folder_and_reset_on_close(engine, tree, monkeypatch):
    assert engine.cwfold(os.fsencode(tree / "base" / "sub")) == (0, 1)
    assert engine.cwfold(b"deep") == (0, 1)
    assert engine.state()["folder"] == fs(tree / "base" / "sub" / "deep")
    # Closing goes back to the process's current directory of that moment.
    monkeypatch.chdir(tree / "base")
    engine.lib.VBCloseVortelo()
    assert engine.state()["folder"] == fs(tree / "base")
    assert engine.cwfold(b"sub") == (0, 1)


def test_null_folder_flag_changes_nothing(engine, tree):
    before = engine.state()["folder"]
    folder = os.fsencode(tree / "base")
    assert engine.lib.cChangeWorkFolder(folder, None, len(folder)) == NULL_ARGUMENT
    assert engine.state()["folder"] == before


@pytest.mark.parametrize(
    "folder, now_in",
    [(b"", "base"), (b"sub  ", "base/sub"), (b"missing", "base")],
)
def test_open_with_folder(engine, tree, folder, now_in):
    engine.cwfold(os.fsencode(tree / "base"))
    assert engine.lib.VBOpenVorteloFld(folder, len(folder)) == engine.lib.VBOpenVortelo()
    assert engine.state()["folder"] == fs(tree / now_in)


# ---------------------------------------------------------------------------------------------
# Density table

NAN, INF = math.nan, math.inf
GOOD = ((4.0, 999.97), (20.0, 998.2))


@pytest.mark.parametrize(
    "tval, dval, nbval, status",
    [
        ([5.0], [1000.0], None, 0),
        ([-10.0, 0.0, 30.5], [998.1, 999.8, 995.6], None, 0),
        ([], [], 0, 701),
        ([1.0], [1000.0], -1, 701),
        ([1.0, NAN], [1000.0, 999.0], None, 702),
        ([1.0, 2.0], [1000.0, NAN], None, 702),
        ([1.0, INF], [1000.0, 999.0], None, 702),
        ([1.0, 2.0], [-INF, 999.0], None, 702),
        ([2.0, NAN, 1.0], [1000.0, 999.0, -1.0], None, 702),  # finiteness is checked first
        ([2.0, 1.0], [1000.0, 999.0], None, 703),
        ([1.0, 1.0], [1000.0, 999.0], None, 703),
        ([2.0, 1.0], [0.0, 999.0], None, 703),  # order before positivity
        ([1.0, 2.0], [1000.0, 0.0], None, 704),
        ([1.0], [-998.0], None, 704),
    ],
)
def test_density_table_checks(engine, tval, dval, nbval, status):
    assert engine.set_density(*zip(*GOOD)) == 0
    assert engine.set_density(tval, dval, nbval) == status
    expected = tuple(zip(tval, dval)) if status == 0 else GOOD
    assert engine.state()["density"] == tuple((single(t), single(d)) for t, d in expected)


def test_density_table_reads_nbval_pairs_as_single_precision(engine):
    assert engine.set_density([0.1, 1.0, 2.0], [1000.1, 999.0, -5.0], nbval=2) == 0
    assert engine.state()["density"] == ((single(0.1), single(1000.1)), (1.0, 999.0))


def test_density_table_with_null_count(engine):
    assert engine.lib.cSetDensity(None, None, None) == NULL_ARGUMENT


# ---------------------------------------------------------------------------------------------
# Singular head-loss table


@pytest.mark.parametrize(
    "shlid, shl, stored_as, status",
    [
        (b"BEND90", (0.75, 100.0), b"BEND90", 0),
        (b"BEND90    ", (0.75, 100.0), b"BEND90", 0),
        (b"  LEAD", (0.75, 100.0), b"  LEAD", 0),  # leading blanks are part of the identifier
        (b"BE\0ND", (0.75, 100.0), b"BE", 0),
        (b"E" * 18, (0.0, -1.0), b"E" * 18, 0),
        (b"E" * 18 + b"   ", (0.0, 1.0), b"E" * 18, 0),
        (b"", (0.75, 100.0), None, 711),
        (b"     ", (0.75, 100.0), None, 711),
        (b"E" * 19, (0.75, 100.0), None, 712),
        (b"BEND90", (NAN, 100.0), None, 713),
        (b"BEND90", (0.75, INF), None, 713),
        (b"", (NAN, 100.0), None, 711),  # the identifier is checked first
    ],
)
def test_head_loss_entry_checks(engine, shlid, shl, stored_as, status):
    assert engine.set_entry(shlid, shl, b"a comment  ") == status
    expected = () if stored_as is None else ((stored_as, *shl, b"a comment"),)
    assert engine.state()["entries"] == expected


def test_head_loss_entry_is_replaced_in_place_and_keeps_its_attachments(engine):
    assert engine.set_entry(b"BEND", (0.5, 80.0), b"first") == 0
    assert engine.set_entry(b"TEE", (1.5, 80.0)) == 0
    assert engine.attachment("cAddSHL", b"P1", b"BEND", 2) == 0
    assert engine.set_entry(b"BEND  ", (0.25, 150.0), b"") == 0
    assert engine.state()["entries"] == ((b"BEND", 0.25, 150.0, b""), (b"TEE", 1.5, 80.0, b""))
    assert engine.state()["attachments"] == ((b"P1", b"BEND", 2),)


BASE = {(b"P1", b"BEND"): 2}


@pytest.mark.parametrize(
    "call, sid, shlid, shl, status, change",
    [
        ("cAddSHL", b"P2", b"BEND", 1, 0, {(b"P2", b"BEND"): 1}),
        ("cAddSHL", b"P1", b"TEE", 3, 0, {(b"P1", b"TEE"): 3}),  # several entries on one element
        ("cAddSHL", b"P2   ", b"TEE   ", 1, 0, {(b"P2", b"TEE"): 1}),
        ("cAddSHL", b"L" * 48, b"BEND", 1, 0, {(b"L" * 48, b"BEND"): 1}),
        ("cAddSHL", b"P1", b"BEND", 1, 718, None),
        ("cAddSHL", b"P2", b"ELBOW", 1, 714, None),
        ("cAddSHL", b"P2", b"ELBOW", 0, 714, None),  # unknown entry before the count
        ("cAddSHL", b"P2", b"BEND", 0, 717, None),
        ("cAddSHL", b"P1", b"BEND", -1, 717, None),  # the count before the duplicate
        ("cAddSHL", b"", b"BEND", 1, 715, None),
        ("cAddSHL", b"", b"", 1, 715, None),  # the element is checked first
        ("cAddSHL", b"L" * 49, b"BEND", 1, 716, None),
        ("cAddSHL", b"P2", b"  ", 1, 711, None),
        ("cAddSHL", b"P2", b"E" * 19, 1, 712, None),
        ("cModSHL", b"P1", b"BEND", 7, 0, {(b"P1", b"BEND"): 7}),
        ("cModSHL", b"P1 ", b"BEND ", 1, 0, {(b"P1", b"BEND"): 1}),
        ("cModSHL", b"P2", b"BEND", 7, 719, None),
        ("cModSHL", b"P1", b"TEE", 7, 719, None),
        ("cModSHL", b"P2", b"BEND", 0, 717, None),  # the count before the missing attachment
        ("cModSHL", b"P1", b"ELBOW", 7, 714, None),
        ("cModSHL", b"", b"BEND", 7, 715, None),
        ("cClearSHL", b"P1", b"BEND", None, 0, {(b"P1", b"BEND"): None}),
        ("cClearSHL", b"P1  ", b"BEND", None, 0, {(b"P1", b"BEND"): None}),
        ("cClearSHL", b"P2", b"BEND", None, 719, None),
        ("cClearSHL", b"P1", b"ELBOW", None, 714, None),
        ("cClearSHL", b"P1", b"", None, 711, None),
        ("cClearSHL", b"L" * 49, b"BEND", None, 716, None),
    ],
)
def test_attachment_calls(engine, call, sid, shlid, shl, status, change):
    for entry in (b"BEND", b"TEE"):
        assert engine.set_entry(entry, (0.5, 100.0)) == 0
    assert engine.attachment("cAddSHL", b"P1", b"BEND", 2) == 0

    assert engine.attachment(call, sid, shlid, shl) == status
    expected = {**BASE, **(change or {})}
    expected = sorted((element, entry, n) for (element, entry), n in expected.items() if n is not None)
    assert engine.state()["attachments"] == tuple(expected)


def test_attachment_calls_with_null_count(engine):
    assert engine.set_entry(b"BEND", (0.5, 100.0)) == 0
    for call in ("cAddSHL", "cModSHL"):
        assert getattr(engine.lib, call)(b"P1", b"BEND", None, 2, 4) == NULL_ARGUMENT
    assert engine.state()["attachments"] == ()


def test_close_forgets_the_tables(engine):
    assert engine.set_density([1.0], [1000.0]) == 0
    assert engine.set_entry(b"BEND", (0.5, 100.0)) == 0
    assert engine.attachment("cAddSHL", b"P1", b"BEND", 1) == 0
    engine.lib.VBCloseVortelo()
    state = engine.state()
    assert (state["density"], state["entries"], state["attachments"]) == ((), (), ())
    assert engine.attachment("cAddSHL", b"P1", b"BEND", 1) == 714


# ---------------------------------------------------------------------------------------------
# Status codes


def test_status_messages_match_the_documented_table(probe):
    docs = Path(__file__).resolve().parents[2] / "docs" / "engine.md"
    if not docs.is_file():
        pytest.skip(f"{docs} is not here")
    text = docs.read_text(encoding="utf-8")
    table = text[text.index("## Status codes"):]
    rows = re.findall(r"^\| (\d+) \| `\w+` \| (.+?) \|$", table, re.M)
    documented = {int(code): message for code, message in rows}
    known = {code: probe.status_message(code) for code in range(-1000, 10000) if probe.status_message(code)}
    assert known == documented
