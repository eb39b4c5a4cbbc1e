#include "python/json_convert.h"

#include <Python.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace henflow::python {

namespace py = pybind11;

namespace {

//! The place of a value in the document being converted: a chain of keys and indices from the
//! root, spelled out only when an error names it (building the text for every value would cost
//! more than the conversion itself).
struct Place {
    const Place* parent = nullptr;
    const char* key = nullptr;  //!< a dict key (UTF-8, not terminated), or null for an index
    Py_ssize_t keySize = 0;
    Py_ssize_t index = 0;
};

void spell(const Place* place, std::string& out) {
    if (place == nullptr) {
        return;
    }
    spell(place->parent, out);
    if (place->key == nullptr) {
        out += "[" + std::to_string(place->index) + "]";
    } else {
        if (!out.empty()) {
            out += '.';
        }
        out.append(place->key, static_cast<std::size_t>(place->keySize));
    }
}

ConversionError failure(const Place* place, const std::string& what) {
    std::string path;
    spell(place, path);
    return ConversionError(path.empty() ? what : path + ": " + what);
}

//! The UTF-8 of a str (kept by the object itself: valid while it lives).
const char* utf8(PyObject* o, Py_ssize_t& size, const Place* place) {
    const char* text = PyUnicode_AsUTF8AndSize(o, &size);
    if (text == nullptr) {
        PyErr_Clear();
        throw failure(place, "text that is not valid Unicode");
    }
    return text;
}

nlohmann::json convert(PyObject* o, const Place* place, int depth);

nlohmann::json convertDict(PyObject* o, const Place* place, int depth) {
    nlohmann::json object = nlohmann::json::object();
    auto& members = object.get_ref<nlohmann::json::object_t&>();
    const Py_ssize_t size = PyDict_GET_SIZE(o);
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(o, &position, &key, &value)) {
        if (!PyUnicode_Check(key)) {
            throw failure(place,
                          "a key that is not text (" + std::string(Py_TYPE(key)->tp_name) + ")");
        }
        // Held while the value converts: a NumPy value's tolist() runs Python code, which may
        // drop them from the dict.
        const py::object keepKey = py::reinterpret_borrow<py::object>(key);
        const py::object keepValue = py::reinterpret_borrow<py::object>(value);
        Place inner{place, nullptr, 0, 0};
        inner.key = utf8(key, inner.keySize, place);
        nlohmann::json converted = convert(value, &inner, depth + 1);
        if (PyDict_GET_SIZE(o) != size) {
            throw failure(place, "a dict that changed while it was read");
        }
        members.emplace(std::string(inner.key, static_cast<std::size_t>(inner.keySize)),
                        std::move(converted));
    }
    return object;
}

nlohmann::json convertSequence(PyObject* o, const Place* place, int depth) {
    nlohmann::json array = nlohmann::json::array();
    auto& elements = array.get_ref<nlohmann::json::array_t&>();
    elements.reserve(static_cast<std::size_t>(PySequence_Fast_GET_SIZE(o)));
    // The size is read again for every element: Python code run by a NumPy element may
    // shorten a list.
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(o); ++i) {
        const py::object element =
            py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(o, i));
        const Place inner{place, nullptr, 0, i};
        elements.push_back(convert(element.ptr(), &inner, depth + 1));
    }
    return array;
}

nlohmann::json convert(PyObject* o, const Place* place, int depth) {
    if (o == Py_None) {
        return nullptr;
    }
    if (PyBool_Check(o)) {
        return o == Py_True;
    }
    if (PyLong_Check(o)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow == 0) {
            if (n == -1 && PyErr_Occurred()) {
                throw py::error_already_set();
            }
            return static_cast<std::int64_t>(n);
        }
        // Beyond 64 bits: a JSON reader keeps such a number as a double.
        const double d = PyLong_AsDouble(o);
        if (d == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw failure(place, "integer too large");
        }
        return d;
    }
    if (PyFloat_Check(o)) {
        const double d = PyFloat_AS_DOUBLE(o);
        if (!std::isfinite(d)) {
            throw failure(place, "not a finite number");
        }
        return d;
    }
    if (PyUnicode_Check(o)) {
        Py_ssize_t size = 0;
        const char* text = utf8(o, size, place);
        return std::string(text, static_cast<std::size_t>(size));
    }
    if (depth >= kMaxNesting) {
        throw failure(place, "nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    if (PyDict_Check(o)) {
        return convertDict(o, place, depth);
    }
    if (PyList_Check(o) || PyTuple_Check(o)) {
        return convertSequence(o, place, depth);
    }
    // NumPy scalars and arrays: their plain Python form.
    if (PyObject_HasAttrString(o, "dtype") && PyObject_HasAttrString(o, "tolist")) {
        const py::object plain = py::reinterpret_borrow<py::object>(o).attr("tolist")();
        if (Py_TYPE(plain.ptr()) != Py_TYPE(o)) {
            return convert(plain.ptr(), place, depth + 1);
        }
    }
    throw failure(place,
                  "a value of type " + std::string(Py_TYPE(o)->tp_name) + " has no JSON form");
}

// ---- Results to Python objects ----

//! A new reference, or the pending Python error thrown.
PyObject* checked(PyObject* o) {
    if (o == nullptr) {
        throw py::error_already_set();
    }
    return o;
}

PyObject* newText(const std::string& text) {
    return checked(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

//! A known finite value as a float, else None (a JSON document holds no NaN or infinity).
PyObject* newNumber(const std::optional<double>& value) {
    if (value && std::isfinite(*value)) {
        return checked(PyFloat_FromDouble(*value));
    }
    Py_INCREF(Py_None);
    return Py_None;
}

PyObject* newNumber(double value) { return newNumber(std::optional<double>(value)); }

//! The keys of one kind of record as a dict from each key to None, in the order of the JSON form
//! (its objects are sorted maps: the keys in byte order). A record is a copy of it with the
//! values replaced: a copy clones the key table in one piece, where inserting twenty keys into
//! a new dict would grow its table three times, and replacing a value keeps its key's place.
//! The keys are interned str, so that each lookup compares pointers.
class RecordShape {
public:
    RecordShape(std::initializer_list<const char*> keys) {
        shape_ = checked(PyDict_New());
        for (const char* key : keys) {
            PyObject* name = checked(PyUnicode_InternFromString(key));
            keys_.push_back(name);
            if (PyDict_SetItem(shape_, name, Py_None) != 0) {
                throw py::error_already_set();
            }
        }
    }

    //! A new record with None for every value.
    py::object make() const {
        return py::reinterpret_steal<py::object>(checked(PyDict_Copy(shape_)));
    }

    //! Sets the value of key i of the record, taking the new reference `value`.
    void set(const py::object& record, std::size_t i, PyObject* value) const {
        const int failed = PyDict_SetItem(record.ptr(), keys_[i], value);
        Py_DECREF(value);
        if (failed != 0) {
            throw py::error_already_set();
        }
    }

private:
    PyObject* shape_ = nullptr;
    std::vector<PyObject*> keys_;
};

//! The shapes of the result's records and its two fixed texts, made once with the lock and kept
//! for the life of the process (they are never freed: the interpreter may be finalised first).
struct ResultShapes {
    RecordShape result{"exchangers", "streams", "totals", "warnings"};
    enum { kExchangers, kStreams, kTotals, kWarnings };
    RecordShape exchanger{"annualized_cost",
                          "area",
                          "capital_cost",
                          "cold_in",
                          "cold_out",
                          "cross_pinch_loads",
                          "duty",
                          "ft",
                          "hot_in",
                          "hot_out",
                          "kind",
                          "lmtd",
                          "min_approach",
                          "name",
                          "shells_in_parallel",
                          "shells_in_series",
                          "status",
                          "status_text",
                          "total_shells",
                          "u"};
    enum {
        kAnnualizedCost,
        kArea,
        kCapitalCost,
        kColdIn,
        kColdOut,
        kCrossPinchLoads,
        kDuty,
        kFt,
        kHotIn,
        kHotOut,
        kKind,
        kLmtd,
        kMinApproach,
        kName,
        kShellsInParallel,
        kShellsInSeries,
        kStatus,
        kStatusText,
        kTotalShells,
        kU
    };
    RecordShape stream{"duty_sum", "heat_load", "imbalance", "name", "segments"};
    enum { kDutySum, kHeatLoad, kImbalance, kStreamName, kSegments };
    // Totals without and with the utility prices' two figures, which sort in after the others.
    RecordShape totals{"annualized_cost", "area",        "capital_cost",
                       "cold_utility",    "hot_utility", "shells"};
    RecordShape pricedTotals{"annualized_cost", "area",   "capital_cost",      "cold_utility",
                             "hot_utility",     "shells", "total_annual_cost", "utility_cost"};
    enum {
        kTotalAnnualizedCost,
        kTotalArea,
        kTotalCapitalCost,
        kColdUtility,
        kHotUtility,
        kShells,
        kTotalAnnualCost,
        kUtilityCost
    };
    RecordShape warning{"message", "unit"};
    enum { kMessage, kUnit };
    PyObject* counterCurrent = checked(PyUnicode_InternFromString("counter-current"));
    PyObject* shellAndTube = checked(PyUnicode_InternFromString("shell-and-tube"));
};

const ResultShapes& shapes() {
    static const ResultShapes* made = new ResultShapes();
    return *made;
}

PyObject* newNumberList(const std::vector<double>& values) {
    PyObject* list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    py::object owned = py::reinterpret_steal<py::object>(list);
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), newNumber(values[i]));
    }
    return owned.release().ptr();
}

PyObject* newExchanger(const ResultShapes& s, const app::ExchangerResult& x) {
    const RecordShape& r = s.exchanger;
    py::object d = r.make();
    r.set(d, ResultShapes::kAnnualizedCost, newNumber(x.annualizedCost));
    r.set(d, ResultShapes::kArea, newNumber(x.area));
    r.set(d, ResultShapes::kCapitalCost, newNumber(x.capitalCost));
    r.set(d, ResultShapes::kColdIn, newNumber(x.coldIn));
    r.set(d, ResultShapes::kColdOut, newNumber(x.coldOut));
    r.set(d, ResultShapes::kCrossPinchLoads, newNumberList(x.crossPinchLoads));
    r.set(d, ResultShapes::kDuty, newNumber(x.duty));
    r.set(d, ResultShapes::kFt, newNumber(x.ft));
    r.set(d, ResultShapes::kHotIn, newNumber(x.hotIn));
    r.set(d, ResultShapes::kHotOut, newNumber(x.hotOut));
    PyObject* kind = x.counterCurrent ? s.counterCurrent : s.shellAndTube;
    Py_INCREF(kind);
    r.set(d, ResultShapes::kKind, kind);
    r.set(d, ResultShapes::kLmtd, newNumber(x.lmtd));
    r.set(d, ResultShapes::kMinApproach, newNumber(x.minApproach));
    r.set(d, ResultShapes::kName, newText(x.name));
    r.set(d, ResultShapes::kShellsInParallel, newNumber(x.shellsInParallel));
    r.set(d, ResultShapes::kShellsInSeries, newNumber(x.shellsInSeries));
    r.set(d, ResultShapes::kStatus, checked(PyLong_FromLong(x.status)));
    r.set(d, ResultShapes::kStatusText, newText(x.statusText));
    r.set(d, ResultShapes::kTotalShells, newNumber(x.totalShells));
    r.set(d, ResultShapes::kU, newNumber(x.u));
    return d.release().ptr();
}

PyObject* newStream(const ResultShapes& s, const app::StreamResult& x) {
    const RecordShape& r = s.stream;
    py::object d = r.make();
    r.set(d, ResultShapes::kDutySum, newNumber(x.dutySum));
    r.set(d, ResultShapes::kHeatLoad, newNumber(x.heatLoad));
    r.set(d, ResultShapes::kImbalance, newNumber(x.imbalance));
    r.set(d, ResultShapes::kStreamName, newText(x.name));
    PyObject* segments = checked(PyList_New(static_cast<Py_ssize_t>(x.segments.size())));
    r.set(d, ResultShapes::kSegments, segments);  // the record holds it now
    for (std::size_t i = 0; i < x.segments.size(); ++i) {
        PyList_SET_ITEM(segments, static_cast<Py_ssize_t>(i), newNumber(x.segments[i]));
    }
    return d.release().ptr();
}

PyObject* newTotals(const ResultShapes& s, const app::CaseResult& result) {
    const RecordShape& r = result.costs.priced ? s.pricedTotals : s.totals;
    const app::Totals& t = result.totals;
    py::object d = r.make();
    r.set(d, ResultShapes::kTotalAnnualizedCost, newNumber(t.annualizedCost));
    r.set(d, ResultShapes::kTotalArea, newNumber(t.area));
    r.set(d, ResultShapes::kTotalCapitalCost, newNumber(t.capitalCost));
    r.set(d, ResultShapes::kColdUtility, newNumber(t.coldUtility));
    r.set(d, ResultShapes::kHotUtility, newNumber(t.hotUtility));
    r.set(d, ResultShapes::kShells, newNumber(t.shells));
    if (result.costs.priced) {
        r.set(d, ResultShapes::kTotalAnnualCost, newNumber(result.costs.totalAnnualCost));
        r.set(d, ResultShapes::kUtilityCost, newNumber(result.costs.utilityCost));
    }
    return d.release().ptr();
}

PyObject* newWarning(const ResultShapes& s, const app::Warning& w) {
    const RecordShape& r = s.warning;
    py::object d = r.make();
    r.set(d, ResultShapes::kMessage, newText(w.message));
    if (!w.unit.empty()) {
        r.set(d, ResultShapes::kUnit, newText(w.unit));
    }
    return d.release().ptr();
}

//! Holds off the cyclic garbage collector while it lives, unless it was off already.
class CollectorPause {
public:
    CollectorPause() : wasOn_(PyGC_Disable() != 0) {}
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;
    ~CollectorPause() {
        if (wasOn_) {
            PyGC_Enable();
        }
    }

private:
    bool wasOn_;
};

//! A list of the records of `items`, each made by `make`.
template <class Item, class Make>
PyObject* newList(const std::vector<Item>& items, Make make) {
    PyObject* list = checked(PyList_New(static_cast<Py_ssize_t>(items.size())));
    py::object owned = py::reinterpret_steal<py::object>(list);
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), make(items[i]));
    }
    return owned.release().ptr();
}

}  // namespace

nlohmann::json toJson(py::handle value) { return convert(value.ptr(), nullptr, 0); }

py::object fromJson(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return py::none();
        case nlohmann::json::value_t::boolean:
            return py::bool_(value.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return py::int_(value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return py::int_(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: {
            const double d = value.get<double>();
            // A JSON document holds no NaN or infinity; should one reach here it means unknown.
            return std::isfinite(d) ? py::object(py::float_(d)) : py::object(py::none());
        }
        case nlohmann::json::value_t::string:
            return py::str(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: {
            py::list list(value.size());
            std::size_t i = 0;
            for (const auto& element : value) {
                list[i++] = fromJson(element);
            }
            return std::move(list);
        }
        case nlohmann::json::value_t::object: {
            py::dict dict;
            for (const auto& [key, element] : value.items()) {
                dict[py::str(key)] = fromJson(element);
            }
            return std::move(dict);
        }
        case nlohmann::json::value_t::binary:
            break;
    }
    return py::none();
}
py::object fromResult(const app::CaseResult& result) {
    // The result is a tree of new dicts and lists without cycles: the cyclic collector, which
    // would otherwise run every few hundred of them and walk every object still alive (the
    // results of a batch made so far among them), is held off until the tree is complete.
    const CollectorPause pause;
    const ResultShapes& s = shapes();
    const RecordShape& r = s.result;
    py::object d = r.make();
    r.set(d, ResultShapes::kExchangers,
          newList(result.exchangers, [&](const auto& x) { return newExchanger(s, x); }));
    r.set(d, ResultShapes::kStreams,
          newList(result.streams, [&](const auto& x) { return newStream(s, x); }));
    r.set(d, ResultShapes::kTotals, newTotals(s, result));
    r.set(d, ResultShapes::kWarnings,
          newList(result.warnings, [&](const auto& w) { return newWarning(s, w); }));
    return d;
}

}  // namespace henflow::python
