"""Stochastic lattice models: open a system file, change its settings, run sweeps, read the
lattice as a NumPy array, measure it, draw it and save it, with the same results as
quorlith-batch, bit for bit."""

import os
from typing import ClassVar, Optional, Tuple, Union

import numpy
import numpy.typing

_Path = Union[str, os.PathLike]

__version__: str

class FileFormatError(ValueError):
    """A system file that was read and refused."""

    line: int
    """The first line at fault, 0 for the file as a whole."""
    filename: str

class RuleKind:
    """The four kinds of rule."""

    IrreversibleFlip: ClassVar[RuleKind]
    ReversibleFlip: ClassVar[RuleKind]
    Swap: ClassVar[RuleKind]
    Interaction: ClassVar[RuleKind]
    def __init__(self, value: int) -> None: ...
    def __int__(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def value(self) -> int: ...

class PixelType:
    """A pixel type's properties as read at one moment (change a field with System.set)."""

    @property
    def index(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def color(self) -> Tuple[float, float, float]: ...
    @property
    def persistence(self) -> float: ...
    @property
    def opacity(self) -> float: ...
    @property
    def immobile(self) -> bool: ...
    @property
    def masquerade_as(self) -> Optional[int]: ...
    @property
    def field(self) -> float: ...

class Rule:
    """A rule's properties as read at one moment (change a parameter with System.set)."""

    @property
    def index(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def kind(self) -> RuleKind: ...
    @property
    def a(self) -> Optional[int]: ...
    @property
    def b(self) -> Optional[int]: ...
    @property
    def parameter(self) -> float: ...
    @property
    def fac_num(self) -> int: ...
    @property
    def fac_pixel(self) -> int: ...
    @property
    def disabled(self) -> bool: ...
    @property
    def ignore_energy(self) -> bool: ...

class System:
    """One system: its lattice, pixel types and rules, and the random source it draws from."""

    def set(self, name: str, value: float) -> None:
        """Sets the parameter of the rule, or the field of the pixel type, called `name`, as
        quorlith-batch --set does; ValueError, changing nothing, for a bad name or value."""
    def remake(self) -> None:
        """Refills the lattice at random from the system's random source, keeping the system."""
    def sweep(self, n: int = 1) -> None:
        """Runs n sweeps with the GIL released; Ctrl-C stops it between two sweeps."""
    @property
    def sweeps(self) -> int:
        """Sweeps made since the system was opened, or since its run began."""
    @property
    def shape(self) -> Tuple[int, int]:
        """(imax, jmax): the lattice's sides."""
    @property
    def lattice(self) -> numpy.typing.NDArray[numpy.int32]:
        """The lattice as a read-only (imax, jmax) int32 view of the model's storage, no copy;
        while another thread sweeps it may show a lattice in the middle of a sweep."""
    def set_lattice(self, sites: numpy.typing.ArrayLike) -> None:
        """Writes the whole lattice from an integer (imax, jmax) array of pixel types in use."""
    def paint(self, i: int, j: int, type: int) -> None:
        """Paints site (i, j) with pixel type `type` as the window's brush does."""
    @property
    def types(self) -> list[PixelType]: ...
    @property
    def rules(self) -> list[Rule]: ...
    @property
    def trails(self) -> bool:
        """Whether sweeps keep the trails that pictures show."""
    def picture(
        self, scale: int = 1, trails: bool = True
    ) -> numpy.typing.NDArray[numpy.uint8]:
        """The (height, width, 4) RGBA picture, as quorlith-batch --png --scale draws it."""
    def save(self, path: _Path) -> None:
        """Writes the system file in one step; OSError, and nothing written, on failure."""
    def counts(self) -> numpy.typing.NDArray[numpy.int64]:
        """The number of sites of each pixel type, in type order."""
    def fractions(self) -> numpy.typing.NDArray[numpy.float64]:
        """The fraction of sites of each pixel type: the type columns of the batch CSV."""
    def energy(self) -> float:
        """The mean energy per site, in the units of the interaction constants (kT)."""
    def unlike(self) -> float:
        """The fraction of neighbour pairs whose sites hold different types."""
    def checkpoint(self, path: _Path) -> None:
        """Writes the system file `path` and `path`.state, for an exact continuation."""

def open(path: _Path, seed: Optional[int] = None, trails: bool = True) -> System:
    """Opens a system file as quorlith-batch opens it, its random source seeded with `seed`.
    OSError for a file that cannot be read, FileFormatError for a refused one."""

def resume(path: _Path, trails: bool = True) -> System:
    """Continues the run of a checkpoint exactly. OSError for a missing file,
    FileFormatError for a refused one or a state that does not belong to it."""
