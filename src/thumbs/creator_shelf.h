// CreatorShelf: thumbnail creators lent to one task at a time and taken
// back, so that a run that makes many thumbnails keeps each creator's
// working images from picture to picture (their memory is taken once, not
// cleared afresh by the system for every picture), on any number of threads.
//
// The shelf makes a creator when none is free, so it ends up holding as many
// as tasks ran at once. Every creator it makes is set up by the same
// function; what a task changes on a borrowed creator beyond that (its skip
// handler) it sets on every loan.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "thumbs/thumbnail_creator.h"

namespace corvelle {

class CreatorShelf {
 public:
  using SetUp = std::function<void(ThumbnailCreator&)>;

  // A creator on loan; given back when the loan ends.
  class Loan {
   public:
    Loan(CreatorShelf& shelf, std::unique_ptr<ThumbnailCreator> creator)
        : shelf_(shelf), creator_(std::move(creator)) {}
    ~Loan() { shelf_.GiveBack(std::move(creator_)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;

    ThumbnailCreator& operator*() const { return *creator_; }
    ThumbnailCreator* operator->() const { return creator_.get(); }

   private:
    CreatorShelf& shelf_;
    std::unique_ptr<ThumbnailCreator> creator_;
  };

  explicit CreatorShelf(SetUp set_up) : set_up_(std::move(set_up)) {}
  CreatorShelf(const CreatorShelf&) = delete;
  CreatorShelf& operator=(const CreatorShelf&) = delete;

  // A free creator, or a new one set up. Safe on several threads at once.
  Loan Borrow();

 private:
  void GiveBack(std::unique_ptr<ThumbnailCreator> creator);

  SetUp set_up_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ThumbnailCreator>> free_;
};

}  // namespace corvelle
