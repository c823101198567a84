// Shelf: workers (thumbnail creators, picture makers) lent to one task at a
// time and taken back, so that a run that makes many files keeps each
// worker's working images from picture to picture (their memory is taken
// once, not cleared afresh by the system for every picture), on any number
// of threads.
//
// The shelf makes a worker when none is free, so it ends up holding as many
// as tasks ran at once. Every worker it makes is set up by the same
// function; what a task changes on a borrowed worker beyond that (its skip
// handler, which is cleared when the worker comes back) it sets on every
// loan.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace corvelle {

// `Worker` is made with no arguments and has set_on_skip.
template <typename Worker>
class Shelf {
 public:
  using SetUp = std::function<void(Worker&)>;

  // A worker on loan; given back when the loan ends.
  class Loan {
   public:
    Loan(Shelf& shelf, std::unique_ptr<Worker> worker)
        : shelf_(shelf), worker_(std::move(worker)) {}
    ~Loan() { shelf_.GiveBack(std::move(worker_)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;

    Worker& operator*() const { return *worker_; }
    Worker* operator->() const { return worker_.get(); }

   private:
    Shelf& shelf_;
    std::unique_ptr<Worker> worker_;
  };

  explicit Shelf(SetUp set_up) : set_up_(std::move(set_up)) {}
  Shelf(const Shelf&) = delete;
  Shelf& operator=(const Shelf&) = delete;

  // A free worker, or a new one set up. Safe on several threads at once.
  Loan Borrow() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Worker> worker = std::move(free_.back());
        free_.pop_back();
        return Loan(*this, std::move(worker));
      }
    }
    auto worker = std::make_unique<Worker>();
    if (set_up_) set_up_(*worker);
    return Loan(*this, std::move(worker));
  }

 private:
  void GiveBack(std::unique_ptr<Worker> worker) {
    if (!worker) return;
    worker->set_on_skip({});
    std::lock_guard lock(mutex_);
    // Should there be no room, the worker simply goes.
    try {
      free_.push_back(std::move(worker));
    } catch (...) {
    }
  }

  SetUp set_up_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> free_;
};

}  // namespace corvelle
