#include "python/batch_functions.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/case.h"
#include "app/results.h"
#include "python/case_functions.h"
#include "python/json_convert.h"

namespace henflow::python {

namespace py = pybind11;

namespace {

constexpr const char* kRunManyDoc = R"(run_many(cases, workers=None)

Runs many cases on threads of this process and returns their results in the
order of `cases`: the same list as [run(c) for c in cases], in less time on a
machine with several cores.  Each case is built, calculated and converted on
its own; the cases share nothing.

cases:   an iterable of cases, each a dict in the case-file format or the path
         of a case file (str or os.PathLike)
workers: number of threads (a positive int); None for one per core, at most
         one per case

Errors are those of the loop one at a time: if a case raises CaseError (or any
other error), run_many raises the error of the first such case in the order of
`cases`, and returns nothing.  Cases after it may have run; they write nothing.
)";

//! One case of the batch: its argument, and its result or its error.
struct Job {
    CaseArgument input;
    app::CaseResult result;
    std::exception_ptr error;
    bool done = false;  // guarded by Batch::mutex_
};

//! The number of threads the caller asks for: `workers`, or one per core for None.
std::size_t threadCount(py::handle workers) {
    std::size_t count = 0;
    if (workers.is_none()) {
        count = std::thread::hardware_concurrency();
    } else {
        if (PyBool_Check(workers.ptr()) || !PyIndex_Check(workers.ptr())) {
            throw py::type_error(std::string("run_many: workers: expected an int or None, got ")
                                 + Py_TYPE(workers.ptr())->tp_name);
        }
        const long long asked = PyLong_AsLongLong(
            py::reinterpret_steal<py::object>(PyNumber_Index(workers.ptr())).ptr());
        if (asked == -1 && PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        if (asked < 1) {
            throw py::value_error("run_many: workers: expected at least 1 thread, got "
                                  + std::to_string(asked));
        }
        count = static_cast<std::size_t>(asked);
    }
    return count < 1 ? 1 : count;
}

//! The jobs of a batch and the threads that run them, as a pipeline around the one thread that
//! holds the interpreter lock. That thread converts each case argument and hands it over at
//! once, so the first cases calculate while later ones are still converted; it then converts
//! the results in order, each as soon as it is there. Making Python objects is the only part
//! that cannot run in parallel, so everything else is kept off that thread: workers free each
//! case document after its run and the results the calling thread has converted. After a
//! failed case no later one is started: the loop one at a time would not have come to it.
class Batch {
public:
    explicit Batch(std::size_t threads) : threads_(threads) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { stopAndJoin(); }

    //! Adds a case, and a worker for it while there are fewer than asked. Calling thread only.
    void add(CaseArgument&& input) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.emplace_back();
            jobs_.back().input = std::move(input);
        }
        available_.notify_one();
        if (workers_.size() < threads_ && workers_.size() < jobs_.size()) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                threads_ = workers_.size();  // fewer threads than asked: those there take the rest
            }
        }
    }

    //! No more cases; when no worker could be started, runs them all here (without the lock).
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        available_.notify_all();
        if (workers_.empty()) {
            work();
        }
    }

    std::size_t size() const { return jobs_.size(); }  // calling thread only
    Job& job(std::size_t i) { return jobs_[i]; }       // calling thread, once done(i)

    bool done(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_[i].done;
    }

    //! Waits until job i has run; call without the interpreter lock.
    void wait(std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return jobs_[i].done; });
    }

    //! Job i's result has been converted: a worker frees it.
    void spent(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        spent_.push_back(&jobs_[i]);
    }

    //! Lets no further job start and waits for the running ones; call without the lock.
    void stopAndJoin() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            closed_ = true;
        }
        available_.notify_all();
        for (auto& worker : workers_) {
            worker.join();
        }
        workers_.clear();
        for (Job* job : spent_) {
            job->result = app::CaseResult();
        }
        spent_.clear();
    }

private:
    void work() {
        std::vector<Job*> spent;
        for (;;) {
            Job* job = nullptr;
            std::size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                available_.wait(lock, [&] { return stop_ || closed_ || next_ < jobs_.size(); });
                if (stop_ || next_ >= jobs_.size() || next_ > firstError_) {
                    return;
                }
                index = next_++;
                job = &jobs_[index];
                spent.swap(spent_);
            }
            for (Job* converted : spent) {
                converted->result = app::CaseResult();
            }
            spent.clear();
            try {
                job->result = app::runCase(caseDocument(job->input), job->input.source);
            } catch (...) {
                job->error = std::current_exception();
            }
            job->input.doc = nlohmann::json();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->done = true;
                if (job->error && index < firstError_) {
                    firstError_ = index;
                }
            }
            finished_.notify_all();
        }
    }

    // A deque: adding a job moves none of those the workers hold. The calling thread adds jobs
    // and reads their results; the workers take jobs and mark them done, under mutex_.
    std::deque<Job> jobs_;
    std::size_t threads_;
    std::mutex mutex_;
    std::condition_variable available_, finished_;
    std::size_t next_ = 0;               // the next job to start
    std::size_t firstError_ = SIZE_MAX;  // the first job that failed
    bool closed_ = false, stop_ = false;
    std::vector<Job*> spent_;  // converted results not freed yet
    std::vector<std::thread> workers_;
};
py::object runMany(py::handle cases, py::handle workers) {
    // Text, a path or a dict would be iterated by character or key: refused, as what is not
    // iterable at all.
    PyObject* iterator = nullptr;
    if (!PyUnicode_Check(cases.ptr()) && !PyBytes_Check(cases.ptr()) && !PyDict_Check(cases.ptr())
        && !PyObject_HasAttrString(cases.ptr(), "__fspath__")) {
        iterator = PyObject_GetIter(cases.ptr());
        PyErr_Clear();
    }
    if (iterator == nullptr) {
        throw py::type_error(
            std::string("run_many: cases: expected an iterable of cases (dicts or paths), got ")
            + Py_TYPE(cases.ptr())->tp_name);
    }
    const py::object items = py::reinterpret_steal<py::object>(iterator);
    Batch batch(threadCount(workers));
    py::list results;
    std::size_t converted = 0;  // results[0, converted) are there

    // The result of job i (done) appended, or its error raised after the workers stopped.
    const auto convert = [&](std::size_t i) {
        Job& job = batch.job(i);
        if (job.error) {
            {
                py::gil_scoped_release unlocked;
                batch.stopAndJoin();
            }
            std::rethrow_exception(job.error);
        }
        const py::object result = fromResult(job.result);
        if (PyList_Append(results.ptr(), result.ptr()) != 0) {
            throw py::error_already_set();
        }
        batch.spent(i);
        // Ctrl-C between two cases, as in a loop of run(); the workers stop with this frame.
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
    };

    // Arguments are converted in order, with the lock; the results already there are converted
    // between them. One that cannot be converted ends the list there: the loop one at a time
    // would run the cases before it and then raise its error, unless one of those failed first.
    std::exception_ptr argumentError;
    for (;;) {
        try {
            const py::object item = py::reinterpret_steal<py::object>(PyIter_Next(items.ptr()));
            if (!item) {
                if (PyErr_Occurred() != nullptr) {
                    throw py::error_already_set();
                }
                break;
            }
            batch.add(caseArgument(item, "run_many"));
        } catch (...) {
            argumentError = std::current_exception();
            break;
        }
        while (converted < batch.size() && batch.done(converted)) {
            convert(converted++);
        }
    }
    {
        py::gil_scoped_release unlocked;
        batch.close();
    }
    for (; converted < batch.size(); ++converted) {
        if (!batch.done(converted)) {
            py::gil_scoped_release unlocked;
            batch.wait(converted);
        }
        convert(converted);
    }
    {
        py::gil_scoped_release unlocked;
        batch.stopAndJoin();
    }
    if (argumentError) {
        std::rethrow_exception(argumentError);
    }
    return std::move(results);
}

}  // namespace

void defineBatchFunctions(py::module_& m) {
    m.def("run_many", &runMany, py::arg("cases"), py::arg("workers") = py::none(), kRunManyDoc);
}

}  // namespace henflow::python
