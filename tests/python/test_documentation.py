"""What help(quorlith) and editors see: a docstring on every public function, class and
property, and type stubs that name everything the module has."""
import ast
import inspect
import os
import subprocess
from pathlib import Path

import quorlith
from conftest import BATCH

STUBS = Path(os.path.dirname(quorlith.__file__)) / "quorlith.pyi"


def public(namespace):
    return {n: v for n, v in vars(namespace).items() if not n.startswith("_")}


def stub_names():
    tree = ast.parse(STUBS.read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            members = set()
            for item in getattr(node, "body", []):
                if isinstance(item, ast.FunctionDef):
                    members.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    members.add(item.target.id)
            names[node.name] = members
    return names


def test_every_public_name_has_a_docstring():
    undocumented = []
    for name, value in public(quorlith).items():
        if not (inspect.getdoc(value) or "").strip():
            undocumented.append(name)
        if name in ("System", "PixelType", "Rule"):
            for member, attribute in public(value).items():
                needs_doc = callable(attribute) or isinstance(attribute, property)
                if needs_doc and not (attribute.__doc__ or "").strip():
                    undocumented.append(f"{name}.{member}")
    assert not undocumented
    assert "bit for bit" in quorlith.__doc__


def test_the_version_is_the_batch_runners():
    version = subprocess.run([BATCH, "--version"], capture_output=True, text=True).stdout
    assert quorlith.__version__ and quorlith.__version__ in version


def test_the_stubs_name_every_function_class_and_member():
    stubs = stub_names()
    missing = []
    for name, value in public(quorlith).items():
        if name not in stubs:
            missing.append(name)
        elif inspect.isclass(value) and name != "FileFormatError":
            members = set(public(value)) - {"name", "value"} - set(
                getattr(value, "__members__", {}))
            missing += [f"{name}.{m}" for m in sorted(members - stubs[name])]
    assert not missing
