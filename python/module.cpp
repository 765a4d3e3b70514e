// The quorlith Python module: systems opened, set up, run and drawn as quorlith-batch does it,
// their lattices as NumPy arrays. Sweeps run with the GIL released.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <chrono>
#include <cstring>

#include "model/Log.h"
#include "model/Version.h"
#include "python/System.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace quorlith::python {
namespace {

// The values are the model's own constants, so a RuleInfo's int kind can be cast straight to this
// enum without a table. A new kind in the model needs an entry here and in the binding below.
enum class RuleKind {
    IrreversibleFlip = RuleIrreversibleFlip,
    ReversibleFlip = RuleReversibleFlip,
    Swap = RuleSwap,
    Interaction = RuleInteraction,
};

/// -1 (any type, no type) as None.
py::object typeOrNone(int type) {
    // Only negative numbers become None; 0 is a real pixel type and stays 0. The cast to
    // py::object gives both arms of the conditional a common type.
    return type < 0 ? py::none() : py::object(py::int_(type));
}

/// How often a long sweep(n) looks for a pending signal (Ctrl-C) between two sweeps.
constexpr auto kSignalCheckInterval = std::chrono::milliseconds(20);

void sweep(System& system, long long count) {
    // Refused while the GIL is still held and before any sweep; a count of 0 passes and does
    // nothing.
    if (count < 0) {
        throw SettingError("sweep needs a count of 0 or more, not " + std::to_string(count));
    }
    auto lastCheck = std::chrono::steady_clock::now();
    // Released for the whole loop, which touches no Python object outside the signal check. Other
    // calls wait for the model's lock with the GIL held, so a sweep that needed the GIL to finish
    // would deadlock with them.
    const py::gil_scoped_release released;
    for (long long k = 0; k < count; ++k) {
        system.sweepOnce();
        // Looked at after sweepOnce has returned and let go of the model's lock, so taking the GIL
        // here cannot block a thread that holds the GIL and waits for that lock. With sweeps of 5
        // ms the check comes about every fourth sweep; with sweeps of 50 ms, after each one. A
        // call shorter than the interval never takes the GIL back.
        if (const auto now = std::chrono::steady_clock::now();
            now - lastCheck >= kSignalCheckInterval) {
            lastCheck = now;
            const py::gil_scoped_acquire held;
            // A nonzero result means a signal handler has raised, and error_already_set carries
            // that Python exception out. Python runs handlers in its main thread only, so a sweep
            // in another thread is not stopped by Ctrl-C.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        }
    }
}

/// A read-only view of the model's lattice in place: int32 blocks of MaxLatticeSide entries,
/// shape (iMax, jMax), kept alive by the system that owns it.
py::array latticeView(const py::object& owner) {
    static_assert(sizeof(int) == sizeof(int32_t), "the lattice's ints are viewed as int32");
    // A reference to the System inside the Python object, not a copy: the view must point at
    // storage that lives as long as owner does.
    const System& system = owner.cast<const System&>();
    // Strides are in bytes and follow the storage, not the shape: site [2, 3] lies (2 *
    // MaxLatticeSide + 3) * 4 bytes from the start, however small jMax is. Naming owner as the
    // base does two things: pybind11 then wraps the pointer instead of copying the data, and the
    // array holds a reference that keeps the System alive.
    py::array_t<int32_t> view({system.iMax(), system.jMax()},
                              {static_cast<py::ssize_t>(MaxLatticeSide * sizeof(int32_t)),
                               static_cast<py::ssize_t>(sizeof(int32_t))},
                              system.model().sites(), owner);
    // pybind11 marks an array over foreign memory writeable, so the flag is cleared by hand. A
    // write through the view would skip the check of pixel types, the restart of the history and
    // the model's lock; set_lattice and paint go through all three.
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
}

void setLattice(System& system, const py::array& array) {
    // The number of dimensions is tested first, because asking a 0- or 1-dimensional array for
    // shape(1) would throw an error of its own instead of the message below.
    if (array.ndim() != 2 || array.shape(0) != system.iMax() || array.shape(1) != system.jMax()) {
        // Spells the shape as given: a 3-dimensional array shows as "2, 3, 4", a plain list of
        // five as "5", a single number as nothing between the brackets.
        std::string shape;
        for (py::ssize_t d = 0; d < array.ndim(); ++d) {
            shape += (d == 0 ? "" : ", ") + std::to_string(array.shape(d));
        }
        throw SettingError("set_lattice needs an array of shape (" + std::to_string(system.iMax()) +
                           ", " + std::to_string(system.jMax()) + "), not (" + shape + ")");
    }
    // The kinds are NumPy's letters for signed and unsigned integers; floats and booleans are
    // refused. Without this the forced cast below would quietly turn 1.7 into 1.
    if (array.dtype().kind() != 'i' && array.dtype().kind() != 'u') {
        throw SettingError("set_lattice needs an array of integers, not of " +
                           std::string(py::str(array.dtype())));
    }
    // As int64, so that no value is cut to fit before it is checked.
    const auto values = py::array_t<int64_t, py::array::c_style | py::array::forcecast>(array);
    // c_style lays the values out row by row, j fastest, even when the caller passes a transposed
    // or sliced array, which is the order sites[i * jMax + j] that System::setLattice reads. A
    // uint64 of 2^63 or more turns negative in the cast and is then refused there as outside the
    // types.
    system.setLattice(std::vector<int64_t>(values.data(), values.data() + values.size()));
}

py::array pictureArray(const System& system, int scale, bool trails) {
    Picture picture = system.picture(scale, trails);
    // Height comes first, as NumPy images have it, while Picture names width first. The new array
    // is contiguous with 4 bytes a pixel, so the rows can be copied in one block; it owns its data
    // and does not change with later sweeps.
    py::array_t<uint8_t> out({picture.height, picture.width, 4});
    std::memcpy(out.mutable_data(), picture.rgba.data(), picture.rgba.size());
    return out;
}

std::unique_ptr<System> openSystem(const std::filesystem::path& path, std::optional<long long> seed,
                                   bool trails) {
    std::string warning;
    std::unique_ptr<System> system = System::open(path, seed, trails, warning);
    // A warnings filter may turn the warning into an exception: raise it then.
    if (!warning.empty() && PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) < 0) {
        // The Python error is already set by the warning call and is only passed on. The opened
        // system is destroyed on the way out, so the caller gets either a system or an exception.
        throw py::error_already_set();
    }
    return system;
}

// repr on the name adds quotes and escapes, so odd characters in a file's names stay readable: a
// type 1 called Tree with field 0.5 gives PixelType(1, 'Tree', field=0.5).
std::string pixelTypeRepr(const PixelTypeInfo& t) {
    return "PixelType(" + std::to_string(t.index) + ", " + std::string(py::repr(py::str(t.name))) +
           ", field=" + std::string(py::repr(py::float_(t.field))) + ")";
}

// The kind is cast to the bound enum to print by name, as in kind=RuleKind.Swap; this relies on
// RuleKind being registered when the module is set up.
std::string ruleRepr(const RuleInfo& r) {
    return "Rule(" + std::to_string(r.index) + ", " + std::string(py::repr(py::str(r.name))) +
           ", kind=" + std::string(py::str(py::cast(static_cast<RuleKind>(r.kind)))) +
           ", parameter=" + std::string(py::repr(py::float_(r.parameter))) + ")";
}

}  // namespace
}  // namespace quorlith::python

// Runs when the module is imported. The exceptions come first, then the enum and the value
// classes, then System, whose methods return them, and last the two functions that make a System;
// pybind11 writes Python type names into a signature only for types registered before it.
PYBIND11_MODULE(quorlith, m) {
    using namespace quorlith;
    using namespace quorlith::python;
    // Every fault reaches the caller as an exception; nothing goes to standard error.
    setLogSink([](const std::string&) {});

    m.doc() = R"doc(Stochastic lattice models: open a system file, change its settings, run sweeps,
read the lattice as a NumPy array, measure it, draw it and save it, with the same results as
quorlith-batch, bit for bit.

    import quorlith
    s = quorlith.open("examples/forest-fire.quorlith", seed=10)
    s.set("Regrow", 0.02)
    s.sweep(1000)
    s.lattice            # read-only (imax, jmax) int32 view, no copy
    s.picture(scale=2)   # (height, width, 4) uint8, as --png draws it
    s.save("out.quorlith")

Each System draws from a random source of its own, so systems sweep side by side in threads
(sweep releases the GIL) and each run depends only on its file, seed and settings.)doc";

    m.attr("__version__") = std::string(kVersion);

    // Static because the translator below captures nothing and still needs the type whenever a
    // fault is raised. As a subclass of ValueError it is also caught by callers that handle
    // ValueError alone.
    static py::exception<FormatError> formatError(m, "FileFormatError", PyExc_ValueError);
    formatError.doc() =
        "A system file that was read and refused; .line is the first line at "
        "fault (0 for the file as a whole), .filename the file.";
    // All three fault types derive from std::runtime_error, so without this translator each would
    // arrive as a plain RuntimeError. An exception that no clause matches leaves the lambda again,
    // and pybind11 hands it to the next translator.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) {
                std::rethrow_exception(raised);
            }
        } catch (const SettingError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const FormatError& e) {
            // An instance is built first, since setting the error from a text alone leaves no
            // object on which to put line and filename.
            py::object error = py::handle(formatError.ptr())(e.what());
            error.attr("line") = e.line;
            error.attr("filename") = e.path.string();
            PyErr_SetObject(formatError.ptr(), error.ptr());
        } catch (const FileError& e) {
            // Given an errno, a message and a file name, OSError picks its own subclass: ENOENT
            // makes a FileNotFoundError, EISDIR an IsADirectoryError. With error 0, as failed
            // saves and checkpoints have, only the message is passed and errno stays None.
            py::object error = e.error != 0
                                   ? py::reinterpret_borrow<py::object>(PyExc_OSError)(
                                         e.error, e.what(), e.path.string())
                                   : py::reinterpret_borrow<py::object>(PyExc_OSError)(e.what());
            // Raised with the type of the object itself, so the subclass chosen by OSError is the
            // one that an except clause sees.
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    });

    // The names given here are what Python code compares with and what repr prints, so they are
    // part of the module's interface.
    py::enum_<RuleKind>(m, "RuleKind", "The four kinds of rule.")
        .value("IrreversibleFlip", RuleKind::IrreversibleFlip)
        .value("ReversibleFlip", RuleKind::ReversibleFlip)
        .value("Swap", RuleKind::Swap)
        .value("Interaction", RuleKind::Interaction, "a pixel-pixel interaction");

    // No constructor is bound, so these objects come only from System.types. Each is a copy: a
    // later set() does not show in a PixelType already held, and the list must be read again.
    py::class_<PixelTypeInfo>(m, "PixelType",
                              "A pixel type's properties as read at one moment (read-only; "
                              "change a field with System.set).")
        .def_readonly("index", &PixelTypeInfo::index, "The type's number, from 0.")
        .def_readonly("name", &PixelTypeInfo::name, "The type's name, as the file holds it.")
        .def_property_readonly(
            "color", [](const PixelTypeInfo& t) { return py::make_tuple(t.red, t.green, t.blue); },
            "Red, green and blue, 0 to 1.")
        .def_readonly("persistence", &PixelTypeInfo::persistence,
                      "How slowly the type's trail fades, 0 to 1.")
        .def_readonly("opacity", &PixelTypeInfo::opacity,
                      "How strongly the type's colour covers the types beneath it in a "
                      "picture, 0 to 1.")
        .def_readonly("immobile", &PixelTypeInfo::immobile,
                      "Whether swaps leave sites of this type where they are.")
        .def_property_readonly(
            "masquerade_as", [](const PixelTypeInfo& t) { return typeOrNone(t.masqueradeAs); },
            "The type it counts as for facilitation, or None.")
        .def_readonly("field", &PixelTypeInfo::field, "The field energy of a site of this type.")
        .def("__repr__", &pixelTypeRepr);

    // Also a copy without a constructor. The kind is exposed through a cast to RuleKind and the
    // two ends through typeOrNone, so Python never meets the bare numbers or the -1.
    py::class_<RuleInfo>(m, "Rule",
                         "A rule's properties as read at one moment (read-only; change a "
                         "parameter with System.set).")
        .def_readonly("index", &RuleInfo::index, "The rule's number, from 0.")
        .def_readonly("name", &RuleInfo::name, "The rule's name, as the file holds it.")
        .def_property_readonly(
            "kind", [](const RuleInfo& r) { return static_cast<RuleKind>(r.kind); },
            "The rule's kind, a RuleKind.")
        .def_property_readonly(
            "a", [](const RuleInfo& r) { return typeOrNone(r.a); },
            "The first end's pixel type, or None for any type.")
        .def_property_readonly(
            "b", [](const RuleInfo& r) { return typeOrNone(r.b); },
            "The second end's pixel type, or None for any type.")
        .def_readonly("parameter", &RuleInfo::parameter,
                      "A flip's or swap's rate factor; an interaction's constant.")
        .def_readonly("fac_num", &RuleInfo::facNum,
                      "Neighbours a flip needs of its facilitating type, 0 to 8.")
        .def_readonly("fac_pixel", &RuleInfo::facPixel, "The facilitating pixel type.")
        .def_readonly("disabled", &RuleInfo::disabled,
                      "Whether the rule is off: sweeps skip it, and an interaction's constant "
                      "does not count.")
        .def_readonly("ignore_energy", &RuleInfo::ignoreEnergy,
                      "Whether a flip or swap is accepted with the parameter alone, whatever "
                      "the energy.")
        .def("__repr__", &ruleRepr);

    // Without a bound constructor a System comes only from open or resume, whose unique_ptr
    // matches the default holder here, so ownership passes to Python. Of the methods, sweep alone
    // releases the GIL; the others keep it while they wait for the model's lock, so during a long
    // sweep they can hold up other Python threads for as long as the sweep under way lasts.
    py::class_<System>(m, "System",
                       "One system: its lattice, pixel types and rules, and the random source "
                       "it draws from. Made by quorlith.open. Safe to use from several threads; "
                       "each call waits for a sweep under way.")
        .def("set", &System::set, "name"_a, "value"_a,
             "Sets the parameter of the rule, or the field of the pixel type, called `name` "
             "(as quorlith-batch --set NAME=VALUE). Raises ValueError, changing nothing, for a "
             "name that no rule or type has or that several have, or a value that is not "
             "finite.")
        .def("remake", &System::remake,
             "Refills the lattice at random from the system's random source, keeping the "
             "system (as the window's Remake).")
        .def("sweep", &sweep, "n"_a = 1,
             "Runs n sweeps (one update attempt per site, plus one, each), with the GIL "
             "released so that other threads run meanwhile. Ctrl-C stops it between two sweeps "
             "(KeyboardInterrupt); the sweeps made stay made and counted.")
        .def_property_readonly("sweeps", &System::sweeps,
                               "Sweeps made since the system was "
                               "opened, or since its run began.")
        .def_property_readonly(
            "shape", [](const System& s) { return py::make_tuple(s.iMax(), s.jMax()); },
            "(imax, jmax): the lattice's sides.")
        .def_property_readonly(
            "lattice", [](const py::object& self) { return latticeView(self); },
            "The lattice as a read-only int32 array of shape (imax, jmax): a view of the "
            "model's own storage, no copy, that keeps the system alive. Site [i, j] holds its "
            "pixel type. Between calls it always shows the lattice as it is now; while another "
            "thread sweeps, it may show a lattice in the middle of a sweep (take "
            "numpy.array(s.lattice) between sweeps for a copy).")
        .def("set_lattice", &setLattice, "sites"_a,
             "Writes the whole lattice from an integer array of shape (imax, jmax); every value "
             "must be a pixel type in use, else ValueError and nothing is written. The next "
             "sweep starts from it, and the trails restart from it.")
        .def("paint", &System::paint, "i"_a, "j"_a, "type"_a,
             "Paints site (i, j) with pixel type `type` as the window's brush does: the site "
             "shows it at full strength at once, with no trail of what it held before.")
        .def_property_readonly("types", &System::types,
                               "The pixel types, a list of PixelType read now.")
        .def_property_readonly("rules", &System::rules, "The rules, a list of Rule read now.")
        .def_property_readonly("trails", &System::trails,
                               "Whether sweeps keep the trails that pictures show.")
        .def("picture", &pictureArray, "scale"_a = 1, "trails"_a = true,
             "The lattice's picture as a (height, width, 4) uint8 RGBA array, top row first, "
             "`scale` (1 to 8) pixels a site: with trails, exactly the picture quorlith-batch "
             "--png --scale writes; without, each site in its type's colour at full strength.")
        .def("save", &System::save, "path"_a,
             "Writes the system file (lattice, pixel types, rules) in one step; an existing "
             "file is replaced only once the whole text is written. OSError on failure, and "
             "nothing is written.")
        .def(
            "counts",
            [](const System& s) {
                // The census is copied out of a temporary, and the array, made without a base
                // object, copies the counts in turn; a view would point into a local that is gone
                // on return. Only the first numTypes entries are taken.
                const SiteCensus census = s.observables().census;
                return py::array_t<int64_t>(census.numTypes, census.count);
            },
            "The number of sites of each pixel type, an int64 array in type order.")
        .def(
            "fractions",
            [](const System& s) {
                // Measured afresh on each call, so counts() and fractions() may describe different
                // sweeps while another thread is sweeping.
                const SiteCensus census = s.observables().census;
                py::array_t<double> fractions(census.numTypes);
                for (int t = 0; t < census.numTypes; ++t) {
                    fractions.mutable_at(t) = census.fraction(t);
                }
                return fractions;
            },
            "The fraction of sites of each pixel type, a float64 array in type order: the "
            "type columns of quorlith-batch's CSV.")
        .def(
            "energy", [](const System& s) { return s.observables().energy; },
            "The mean energy per site: half the interaction energy with each of the eight "
            "neighbours plus the field of the site's type (each bond counted once over the "
            "lattice), in the units of the interaction constants (kT); the CSV's energy.")
        .def(
            "unlike", [](const System& s) { return s.observables().unlike; },
            "The fraction of neighbour pairs (eight neighbours, each pair once) whose sites "
            "hold different types: the interface density, the CSV's unlike.")
        .def("checkpoint", &System::checkpoint, "path"_a,
             "Writes a checkpoint: the system file `path`, which opens as any other, and "
             "`path`.state beside it with what an exact continuation needs (sweeps made, "
             "settings, exact reals, the random source's state). quorlith.resume and "
             "quorlith-batch --resume continue it bit for bit.")
        .def("__repr__", [](const System& s) {
            // Each part is read by a call of its own and not under one lock, so during a sweep in
            // another thread the line is a rough description. types() and rules() build whole
            // lists here only for their sizes.
            return "<quorlith.System " + std::to_string(s.iMax()) + " x " +
                   std::to_string(s.jMax()) + " sites, " + std::to_string(s.types().size()) +
                   " pixel types, " + std::to_string(s.rules().size()) + " rules, " +
                   std::to_string(s.sweeps()) + " sweeps>";
        });

    // None arrives as an empty optional, for which System::open takes the default seed. The
    // wrapper openSystem is bound rather than System::open, because the latter returns its warning
    // through a reference, which Python has no use for.
    m.def("open", &openSystem, "path"_a, "seed"_a = py::none(), "trails"_a = true,
          "Opens a system file as quorlith-batch opens it: its random source seeded with `seed` "
          "(1 to 2147483646; None: 10, the window's) before the file is read. With trails=False "
          "sweeps skip the trails that pictures show (faster, as a batch run without "
          "pictures). Raises OSError for a file that cannot be read, FileFormatError (with "
          ".line) for one that is refused, ValueError for a bad seed; warns about text the "
          "reader ignored.");
    // Bound directly, as resume gives back no warning text. Whether trails are kept is not taken
    // from the checkpoint: a run made with trails=False has to ask for that again here.
    m.def("resume", &System::resume, "path"_a, "trails"_a = true,
          "Opens a checkpoint written by System.checkpoint or quorlith-batch --checkpoint and "
          "continues its run exactly: the same lattices and results as a run made without a "
          "break (the trails restart from the lattice). Raises OSError for a missing file and "
          "FileFormatError for a refused one or a state that does not belong to it.");
}
