#include "python/json_convert.h"

#include <Python.h>

#include <algorithm>
#include <charconv>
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

//! Builds a JSON tree from the walk's events.
class TreeOut {
public:
    void null() { add(nullptr); }
    void boolean(bool b) { add(b); }
    void integer(std::int64_t n) { add(n); }
    void real(double d) { add(d); }
    void text(const char* s, Py_ssize_t n) { add(std::string(s, static_cast<std::size_t>(n))); }
    void beginObject() { open_.push_back(add(nlohmann::json::object())); }
    void key(const char* s, Py_ssize_t n) { key_.assign(s, static_cast<std::size_t>(n)); }
    void endObject() { open_.pop_back(); }
    void beginArray(Py_ssize_t size) {
        nlohmann::json* array = add(nlohmann::json::array());
        array->get_ref<nlohmann::json::array_t&>().reserve(static_cast<std::size_t>(size));
        open_.push_back(array);
    }
    void endArray() { open_.pop_back(); }

    nlohmann::json take() { return std::move(root_); }

private:
    // Adds a value to the innermost open object (under the last key) or array. A container
    // stays where it is while it is open: its parent grows only after it is closed.
    nlohmann::json* add(nlohmann::json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        nlohmann::json& parent = *open_.back();
        if (parent.is_object()) {
            auto& members = parent.get_ref<nlohmann::json::object_t&>();
            return &members.insert_or_assign(std::move(key_), std::move(value)).first->second;
        }
        auto& elements = parent.get_ref<nlohmann::json::array_t&>();
        elements.push_back(std::move(value));
        return &elements.back();
    }

    nlohmann::json root_;
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

//! Writes JSON text from the walk's events, for a reader to parse without the lock: appending
//! to one buffer under the lock costs a fraction of building the tree's nodes there.
class TextOut {
public:
    void null() { separate(), text_ += "null"; }
    void boolean(bool b) { separate(), text_ += b ? "true" : "false"; }
    void integer(std::int64_t n) {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        text_.append(digits, end);
    }
    //! The shortest text that reads back as the same double, always with a point or an
    //! exponent so that it reads back as a float.
    void real(double d) {
        separate();
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, d).ptr;
        text_.append(digits, end);
        if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
            text_ += ".0";
        }
    }
    void text(const char* s, Py_ssize_t n) { separate(), quoted(s, n); }
    void beginObject() { separate(), text_ += '{', first_ = true; }
    void key(const char* s, Py_ssize_t n) {
        separate();
        quoted(s, n);
        text_ += ':';
        first_ = true;  // the value follows without a comma
    }
    void endObject() { text_ += '}', first_ = false; }
    void beginArray(Py_ssize_t) { separate(), text_ += '[', first_ = true; }
    void endArray() { text_ += ']', first_ = false; }

    std::string take() { return std::move(text_); }

private:
    void separate() {
        if (!first_) {
            text_ += ',';
        }
        first_ = false;
    }

    // UTF-8 as it is, with the quote, the backslash and the control characters escaped.
    void quoted(const char* s, Py_ssize_t n) {
        text_ += '"';
        const char* run = s;
        const char* const end = s + n;
        for (const char* p = s; p != end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\') {
                continue;
            }
            text_.append(run, p);
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += static_cast<char>(c);
            } else {
                static const char hex[] = "0123456789abcdef";
                text_ += "\\u00";
                text_ += hex[c >> 4];
                text_ += hex[c & 0xF];
            }
            run = p + 1;
        }
        text_.append(run, end);
        text_ += '"';
    }

    std::string text_;
    bool first_ = true;
};

template <class Out>
void walk(PyObject* o, const Place* place, int depth, Out& out);

template <class Out>
void walkDict(PyObject* o, const Place* place, int depth, Out& out) {
    out.beginObject();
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
        out.key(inner.key, inner.keySize);
        walk(value, &inner, depth + 1, out);
        if (PyDict_GET_SIZE(o) != size) {
            throw failure(place, "a dict that changed while it was read");
        }
    }
    out.endObject();
}

template <class Out>
void walkSequence(PyObject* o, const Place* place, int depth, Out& out) {
    out.beginArray(PySequence_Fast_GET_SIZE(o));
    // The size is read again for every element: Python code run by a NumPy element may
    // shorten a list.
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(o); ++i) {
        const py::object element =
            py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(o, i));
        const Place inner{place, nullptr, 0, i};
        walk(element.ptr(), &inner, depth + 1, out);
    }
    out.endArray();
}

template <class Out>
void walk(PyObject* o, const Place* place, int depth, Out& out) {
    if (o == Py_None) {
        out.null();
        return;
    }
    if (PyBool_Check(o)) {
        out.boolean(o == Py_True);
        return;
    }
    if (PyLong_Check(o)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow == 0) {
            if (n == -1 && PyErr_Occurred()) {
                throw py::error_already_set();
            }
            out.integer(static_cast<std::int64_t>(n));
            return;
        }
        // Beyond 64 bits: a JSON reader keeps such a number as a double.
        const double d = PyLong_AsDouble(o);
        if (d == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw failure(place, "integer too large");
        }
        out.real(d);
        return;
    }
    if (PyFloat_Check(o)) {
        const double d = PyFloat_AS_DOUBLE(o);
        if (!std::isfinite(d)) {
            throw failure(place, "not a finite number");
        }
        out.real(d);
        return;
    }
    if (PyUnicode_Check(o)) {
        Py_ssize_t size = 0;
        const char* text = utf8(o, size, place);
        out.text(text, size);
        return;
    }
    if (depth >= kMaxNesting) {
        throw failure(place, "nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    if (PyDict_Check(o)) {
        walkDict(o, place, depth, out);
        return;
    }
    if (PyList_Check(o) || PyTuple_Check(o)) {
        walkSequence(o, place, depth, out);
        return;
    }
    // NumPy scalars and arrays: their plain Python form.
    if (PyObject_HasAttrString(o, "dtype") && PyObject_HasAttrString(o, "tolist")) {
        const py::object plain = py::reinterpret_borrow<py::object>(o).attr("tolist")();
        if (Py_TYPE(plain.ptr()) != Py_TYPE(o)) {
            walk(plain.ptr(), place, depth + 1, out);
            return;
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

nlohmann::json toJson(py::handle value) {
    TreeOut out;
    walk(value.ptr(), nullptr, 0, out);
    return out.take();
}

std::string toJsonText(py::handle value) {
    TextOut out;
    walk(value.ptr(), nullptr, 0, out);
    return out.take();
}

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
