"""The docstrings of the module under test, whole, against its reviewed golden file."""
from write_golden import golden_path, render


def test_docstrings_match_the_golden_file(sim):
    # A difference changes what users read: check it against the signatures before rewriting.
    assert render(sim) == golden_path(sim.__name__).read_text()
