/*
 * Lending members of the creator shelf: Borrow hands out an idle creator or builds a new one, and
 * GiveBack returns a creator to the idle list.
 */
#include "thumbs/creator_shelf.h"

namespace corvelle {

CreatorShelf::Loan CreatorShelf::Borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      std::unique_ptr<ThumbnailCreator> creator = std::move(free_.back());
      free_.pop_back();
      return Loan(*this, std::move(creator));
    }
  }
  // Built outside the lock so that set_up_ does not hold up other borrowers.
  auto creator = std::make_unique<ThumbnailCreator>();
  if (set_up_) set_up_(*creator);
  return Loan(*this, std::move(creator));
}

void CreatorShelf::GiveBack(std::unique_ptr<ThumbnailCreator> creator) {
  if (!creator) return;
  creator->set_on_skip({});
  std::lock_guard lock(mutex_);
  // Should there be no room, the creator simply goes.
  try {
    free_.push_back(std::move(creator));
  } catch (...) {
  }
}

}  // namespace corvelle
