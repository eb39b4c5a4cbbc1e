// Elementwise evaluation of a numerical function over Python numbers and NumPy arrays, with
// NumPy's broadcasting rules.
//
// Scalars in (Python int or float, NumPy scalars, 0-d arrays) give a Python float out; anything
// array-like gives NumPy arrays of the broadcast shape.  A function of several results (for
// example a count and a factor) gives a tuple of floats or of arrays.  The function itself only
// sees doubles and must not touch Python: the array loop runs without the interpreter lock.
#pragma once

#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace henflow::python {

namespace detail {

namespace py = pybind11;

//! The value of a Python float or int, without building an array; false for anything else.
inline bool plainNumber(PyObject* o, double& value) {
    if (PyFloat_Check(o)) {
        value = PyFloat_AS_DOUBLE(o);
        return true;
    }
    if (PyLong_Check(o)) {
        value = PyLong_AsDouble(o);  // an int beyond the range of a double raises OverflowError
        if (value == -1.0 && PyErr_Occurred()) {
            throw py::error_already_set();
        }
        return true;
    }
    return false;
}

//! The broadcast shape of the inputs' shapes (NumPy's rule: align at the last axis; along each
//! axis the extents are equal or 1).
template <std::size_t N>
std::vector<py::ssize_t> broadcastShape(const std::array<py::array_t<double>, N>& in) {
    py::ssize_t ndim = 0;
    for (const auto& a : in) {
        ndim = std::max<py::ssize_t>(ndim, a.ndim());
    }
    std::vector<py::ssize_t> shape(static_cast<std::size_t>(ndim), 1);
    for (const auto& a : in) {
        const py::ssize_t offset = ndim - a.ndim();
        for (py::ssize_t k = 0; k < a.ndim(); ++k) {
            const py::ssize_t extent = a.shape(k);
            py::ssize_t& target = shape[static_cast<std::size_t>(offset + k)];
            if (extent == target || extent == 1) {
                continue;
            }
            if (target == 1) {
                target = extent;
                continue;
            }
            std::string shapes;
            for (const auto& b : in) {
                shapes += " (";
                for (py::ssize_t j = 0; j < b.ndim(); ++j) {
                    shapes += std::to_string(b.shape(j)) + (b.ndim() == 1 ? "," : "");
                    shapes += j + 1 < b.ndim() ? "," : "";
                }
                shapes += ")";
            }
            throw py::value_error("operands could not be broadcast together with shapes" + shapes);
        }
    }
    return shape;
}

}  // namespace detail

//! Points gathered per call of a block function: a multiple of every vector width.
constexpr std::size_t kBlockPoints = 256;
//! Arrays of at least this many points are split over threads.
constexpr std::size_t kThreadedPoints = std::size_t{1} << 16;
//! Points a thread takes at a time from an array split over threads: a whole number of blocks,
//! about eight chunks to each of eight threads' shares of 10^6 points.
constexpr std::size_t kChunkPoints = std::size_t{1} << 14;
//! Most threads one array is split over.
constexpr unsigned kMostArrayThreads = 8;

//! Largest number of threads an array is split over; 0 for the default, min(cores, 8).  Set by
//! the module's array_threads().
inline std::atomic<unsigned>& arrayThreadLimit() {
    static std::atomic<unsigned> limit{0};
    return limit;
}

//! Number of threads for an array of `total` points: one below kThreadedPoints, otherwise the
//! limit (by default min(cores, 8)), with at least kThreadedPoints / 2 points each.
inline unsigned arrayThreads(std::size_t total) {
    if (total < kThreadedPoints) {
        return 1;
    }
    unsigned limit = arrayThreadLimit().load(std::memory_order_relaxed);
    if (limit == 0) {
        limit = std::min(std::max(1U, std::thread::hardware_concurrency()), kMostArrayThreads);
    }
    const std::size_t byPoints = total / (kThreadedPoints / 2);
    return static_cast<unsigned>(std::min<std::size_t>(limit, byPoints));
}

namespace detail {

//! The threads that large arrays are split over, started when first needed and then kept,
//! parked on a condition variable between calls, instead of seven threads started and joined
//! for every call.  One call uses the pool at a time; a call that finds it busy (arrays from
//! several Python threads at once, each already on a core of its own) runs on its calling
//! thread.  A forked child gets a new, empty pool (the parent's threads do not exist there).
//! The pool is never destroyed: its threads stay parked until the process ends.
class ArrayPool {
public:
    //! The process's pool.
    static ArrayPool& instance() {
        static const bool registered = [] {
            pthread_atfork(nullptr, nullptr, [] { current() = new ArrayPool; });
            return true;
        }();
        static_cast<void>(registered);
        return *current();
    }

    //! Runs part(t) for t in [0, parts): the last part on the calling thread, the others on the
    //! pool's threads, and returns when all are done.  False, with nothing run, when the pool
    //! is busy with another call.  An exception from a part is rethrown here, once all parts
    //! are done.
    bool run(unsigned parts, const std::function<void(unsigned)>& part) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {
            return false;
        }
        // Threads that cannot be started leave their parts to the calling thread.
        while (workers_ + 1 < parts) {
            try {
                std::thread(&ArrayPool::serve, this, workers_, generation_).detach();
            } catch (const std::system_error&) {
                break;
            }
            ++workers_;
        }
        const unsigned pooled = std::min(workers_, parts - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            part_ = &part;
            active_ = pooled;
            pending_ = pooled;
            failure_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        std::exception_ptr failure;
        for (unsigned t = pooled; t < parts; ++t) {
            try {
                part(t);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        part_ = nullptr;
        if (failure == nullptr) {
            failure = failure_;
        }
        lock.unlock();
        if (failure != nullptr) {
            std::rethrow_exception(failure);
        }
        return true;
    }

private:
    static ArrayPool*& current() {
        static ArrayPool* pool = new ArrayPool;
        return pool;
    }

    //! Worker `index`: waits for each call after the one numbered `seen` (the last before it was
    //! started), takes part `index` if the call has that many.
    void serve(unsigned index, unsigned long seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (index >= active_) {
                continue;
            }
            const std::function<void(unsigned)>* part = part_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                (*part)(index);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure != nullptr) {
                failure_ = failure;
            }
            if (--pending_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex busy_;   //!< held by the call using the pool
    std::mutex mutex_;  //!< guards the members below
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* part_ = nullptr;
    unsigned workers_ = 0;          //!< threads started (only the call holding busy_ changes it)
    unsigned active_ = 0;           //!< workers with a part in the current call
    unsigned pending_ = 0;          //!< of those, the ones not done yet
    unsigned long generation_ = 0;  //!< number of the current call (written under busy_ too)
    std::exception_ptr failure_;
};

}  // namespace detail

//! Evaluates f elementwise.  `names` are the argument names for error messages, `args` the
//! Python arguments.  f is called as f(const std::array<double, N>& x, std::array<double, M>& y)
//! for scalars; arrays go through block(x, y, n), which computes n ≤ kBlockPoints points from
//! the contiguous inputs x[i][0..n) into y[j][0..n), and must give every point the result f
//! gives it to the tolerance the caller documents, whatever the point's place in the block.
//! Arrays of kThreadedPoints or more are split into chunks of kChunkPoints over threads; each
//! point's result is the same as on one thread.
template <std::size_t N, std::size_t M, typename F, typename B>
pybind11::object broadcastBlocks(const char* function, const std::array<const char*, N>& names,
                                 const std::array<pybind11::handle, N>& args, F&& f, B&& block) {
    namespace py = pybind11;
    std::array<double, N> x{};
    std::array<double, M> y{};

    // All plain numbers: one call, no arrays.
    bool scalars = true;
    for (std::size_t i = 0; i < N && scalars; ++i) {
        scalars = detail::plainNumber(args[i].ptr(), x[i]);
    }
    auto pack = [&]() -> py::object {
        if constexpr (M == 1) {
            return py::float_(y[0]);
        } else {
            py::tuple t(M);
            for (std::size_t j = 0; j < M; ++j) {
                t[j] = py::float_(y[j]);
            }
            return std::move(t);
        }
    };
    if (scalars) {
        f(x, y);
        return pack();
    }

    std::array<py::array_t<double>, N> in;
    for (std::size_t i = 0; i < N; ++i) {
        in[i] = py::array_t<double, py::array::forcecast>::ensure(args[i]);
        if (!in[i]) {
            throw py::type_error(std::string(function) + ": " + names[i]
                                 + ": expected a number or an array of numbers, got "
                                 + Py_TYPE(args[i].ptr())->tp_name);
        }
    }
    const std::vector<py::ssize_t> shape = detail::broadcastShape(in);
    const std::size_t ndim = shape.size();
    if (ndim == 0) {
        for (std::size_t i = 0; i < N; ++i) {
            x[i] = *in[i].data();
        }
        f(x, y);
        return pack();
    }

    std::array<py::array_t<double>, M> out;
    for (auto& o : out) {
        o = py::array_t<double>(shape);
    }
    // Byte strides of every input along the output's axes; 0 along a broadcast axis.
    std::array<std::vector<py::ssize_t>, N> stride;
    std::array<const char*, N> base{};
    for (std::size_t i = 0; i < N; ++i) {
        stride[i].assign(ndim, 0);
        const std::size_t offset = ndim - static_cast<std::size_t>(in[i].ndim());
        for (std::size_t k = offset; k < ndim; ++k) {
            const auto axis = static_cast<py::ssize_t>(k - offset);
            if (in[i].shape(axis) != 1) {
                stride[i][k] = in[i].strides(axis);
            }
        }
        base[i] = reinterpret_cast<const char*>(in[i].data());
    }
    std::array<double*, M> dst{};
    for (std::size_t j = 0; j < M; ++j) {
        dst[j] = out[j].mutable_data();
    }
    std::size_t total = 1;
    for (py::ssize_t e : shape) {
        total *= static_cast<std::size_t>(e);
    }

    // The points [begin, end) of the output in C order: the inputs gathered into blocks of
    // contiguous values, each block computed at once and written to its place.
    auto range = [&](std::size_t begin, std::size_t end) {
        const auto inner = static_cast<std::size_t>(shape[ndim - 1]);
        // The position of `begin` along every axis, and the inputs' addresses there.
        std::vector<py::ssize_t> index(ndim, 0);
        std::array<const char*, N> row = base;
        std::size_t rest = begin / inner;
        for (std::size_t axis = ndim - 1; axis-- > 0;) {
            index[axis] = static_cast<py::ssize_t>(rest % static_cast<std::size_t>(shape[axis]));
            rest /= static_cast<std::size_t>(shape[axis]);
            for (std::size_t i = 0; i < N; ++i) {
                row[i] += stride[i][axis] * index[axis];
            }
        }
        auto k = static_cast<py::ssize_t>(begin % inner);
        std::array<std::array<double, kBlockPoints>, N> gathered;
        std::array<const double*, N> xs{};
        for (std::size_t i = 0; i < N; ++i) {
            xs[i] = gathered[i].data();
        }
        std::array<double*, M> ys{};
        // Where each gathered block that holds one repeated value took it from.
        std::array<const char*, N> filledFrom{};
        // At the end of a row, on to the next: the outer axes advance like an odometer.
        auto nextRow = [&]() {
            if (static_cast<std::size_t>(k) < inner) {
                return;
            }
            k = 0;
            for (std::size_t axis = ndim - 1; axis-- > 0;) {
                if (++index[axis] < shape[axis]) {
                    for (std::size_t i = 0; i < N; ++i) {
                        row[i] += stride[i][axis];
                    }
                    break;
                }
                index[axis] = 0;
                for (std::size_t i = 0; i < N; ++i) {
                    row[i] -= stride[i][axis] * (shape[axis] - 1);
                }
            }
        };
        // Rows of a block's length or more are taken a row at a time, so that an input laid out
        // contiguously along the last axis is handed over in place instead of copied.
        const bool byRow = inner >= kBlockPoints;
        for (std::size_t done = begin; done < end;) {
            std::size_t n = std::min(kBlockPoints, end - done);
            if (byRow) {
                n = std::min(n, inner - static_cast<std::size_t>(k));
                for (std::size_t i = 0; i < N; ++i) {
                    const py::ssize_t step = stride[i][ndim - 1];
                    if (step == static_cast<py::ssize_t>(sizeof(double))) {
                        xs[i] = reinterpret_cast<const double*>(row[i] + k * step);
                    } else if (step == 0) {
                        // One value along the row (a number broadcast to the array): the
                        // block is filled with it once, and again only when the row moves
                        // to another value.
                        xs[i] = gathered[i].data();
                        if (filledFrom[i] != row[i]) {
                            std::fill(gathered[i].begin(), gathered[i].end(),
                                      *reinterpret_cast<const double*>(row[i]));
                            filledFrom[i] = row[i];
                        }
                    } else {
                        xs[i] = gathered[i].data();
                        for (std::size_t m = 0; m < n; ++m) {
                            gathered[i][m] = *reinterpret_cast<const double*>(
                                row[i] + (k + static_cast<py::ssize_t>(m)) * step);
                        }
                    }
                }
                k += static_cast<py::ssize_t>(n);
            }
            for (std::size_t m = 0; m < n && !byRow; ++m) {
                for (std::size_t i = 0; i < N; ++i) {
                    gathered[i][m] =
                        *reinterpret_cast<const double*>(row[i] + k * stride[i][ndim - 1]);
                }
                ++k;
                nextRow();
            }
            nextRow();
            for (std::size_t j = 0; j < M; ++j) {
                ys[j] = dst[j] + done;
            }
            block(xs, ys, n);
            done += n;
        }
    };

    if (total > 0) {
        py::gil_scoped_release unlocked;
        // Each thread has a contiguous share of the output, which it works through in chunks
        // from its start; a thread done with its share takes the remaining chunks of the
        // others', so that a thread that gets less of a core (a loaded machine) holds up no
        // other.  The shares keep the threads apart in memory: each first touches (and so
        // has the system zero) pages of its own, where threads taking chunks in one common
        // order would all wait on the same fresh page.  A point's result does not depend on
        // its chunk: each is computed on its own.
        const unsigned threads = arrayThreads(total);
        std::vector<std::atomic<std::size_t>> taken(threads);
        auto share = [&](unsigned t) { return total / threads * t; };
        auto part = [&](unsigned self) {
            for (unsigned k = 0; k < threads; ++k) {
                const unsigned t = (self + k) % threads;
                const std::size_t begin = share(t);
                const std::size_t end = t + 1 == threads ? total : share(t + 1);
                for (;;) {
                    const std::size_t at =
                        begin + taken[t].fetch_add(kChunkPoints, std::memory_order_relaxed);
                    if (at >= end) {
                        break;
                    }
                    range(at, std::min(end, at + kChunkPoints));
                }
            }
        };
        if (threads == 1 || !detail::ArrayPool::instance().run(threads, part)) {
            range(0, total);
        }
    }

    if constexpr (M == 1) {
        return std::move(out[0]);
    } else {
        py::tuple t(M);
        for (std::size_t j = 0; j < M; ++j) {
            t[j] = out[j];
        }
        return std::move(t);
    }
}

//! Evaluates f elementwise, one point at a time (see broadcastBlocks).
template <std::size_t N, std::size_t M, typename F>
pybind11::object broadcast(const char* function, const std::array<const char*, N>& names,
                           const std::array<pybind11::handle, N>& args, F&& f) {
    auto pointwise = [&f](const std::array<const double*, N>& xs, const std::array<double*, M>& ys,
                          std::size_t n) {
        std::array<double, N> x{};
        std::array<double, M> y{};
        for (std::size_t m = 0; m < n; ++m) {
            for (std::size_t i = 0; i < N; ++i) {
                x[i] = xs[i][m];
            }
            f(x, y);
            for (std::size_t j = 0; j < M; ++j) {
                ys[j][m] = y[j];
            }
        }
    };
    return broadcastBlocks<N, M>(function, names, args, f, pointwise);
}

}  // namespace henflow::python
