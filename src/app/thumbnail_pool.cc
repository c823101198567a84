/*
 * Runs thumbnail tasks on worker threads while returning their outcomes in submission order. Each
 * task gets a Slot appended to slots_ when handed in. Workers take Queued entries from queue_, run
 * them unlocked and fill their slot. Collect pops only the front slot, so order holds whichever
 * worker ends first. One mutex guards all state: work_ wakes workers, and changed_ wakes
 * submitters and the collector. busy_keys_ keeps two tasks on one file from overlapping. A failing
 * task stops the pool, marking the still-queued slots cancelled.
 */
#include "app/thumbnail_pool.h"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Queued tasks per worker: enough that a worker finds the next task ready,
// few enough that the queue holds names, not pictures.
constexpr std::size_t kQueuedPerWorker = 2;

}  // namespace

bool SettleOutcome(ThumbnailOutcome outcome,
                   const std::function<void(const std::string&, const std::string&)>& on_skip,
                   const std::function<void(const std::string&, const std::string&)>& on_warning) {
  // Either callback may be empty; those events are then dropped, but the error is still thrown.
  for (const PictureWarning& warning : outcome.warnings)
    if (on_warning) on_warning(warning.picture, warning.warning);
  for (const SkippedPicture& skipped : outcome.skipped)
    if (on_skip) on_skip(skipped.picture, skipped.reason);
  if (outcome.error) std::rethrow_exception(outcome.error);
  // Only a stopped pool drops a task, and it stops on an error that comes
  // first in order: a caller reading in order never gets here.
  if (outcome.cancelled) throw Error("The run was stopped before the thumbnails were made");
  return outcome.made;
}

std::string FolderFileKeyPrefix(const std::string& folder) {
  // An empty folder means the current directory. When its identity cannot be read, the spelling
  // with a trailing delimiter serves as the prefix, so such keys match only identical spellings.
  const std::optional<FileIdentity> identity = IdentityOf(folder.empty() ? "." : folder);
  if (!identity) return AddPathDelimiter(folder);
  // Device and inode, as in "2049:131075/", make the key the same however the folder was spelled.
  return std::to_string(identity->device) + ":" + std::to_string(identity->inode) + "/";
}

std::string ThumbnailFileKey(const std::string& path) {
  return FolderFileKeyPrefix(FolderPart(path)) + FileNamePart(path);
}

ThumbnailPool::ThumbnailPool(int jobs) {
  if (jobs > 1) {
    workers_.reserve(static_cast<std::size_t>(jobs));
    for (int i = 0; i < jobs; ++i) {
      try {
        // A thread that fails to start throws std::system_error, and the loop stops there instead
        // of losing the workers already running.
        workers_.emplace_back([this] { WorkerLoop(); });
      } catch (const std::system_error&) {
        break;  // the threads that did start carry the work
      }
    }
  }
  // Two per worker, so 4 workers allow 8 queued tasks. With no worker this is 2, though nothing is
  // queued on that path.
  capacity_ = kQueuedPerWorker * (workers_.empty() ? 1 : workers_.size());
}

ThumbnailPool::~ThumbnailPool() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

ThumbnailOutcome ThumbnailPool::Run(const Task& task) {
  ThumbnailOutcome outcome;
  try {
    // Each task runs on one thread, so these events push into the local outcome without a lock.
    const TaskEvents events{[&outcome](const std::string& picture, const std::string& reason) {
                              outcome.skipped.push_back({picture, reason});
                            },
                            [&outcome](const std::string& picture, const std::string& warning) {
                              outcome.warnings.push_back({picture, warning});
                            }};
    outcome.made = task(events);
  } catch (...) {
    // Exceptions are captured rather than propagated: a worker never dies, and the error reaches
    // the collector at this task's place in order.
    outcome.error = std::current_exception();
  }
  return outcome;
}

bool ThumbnailPool::CanStartLocked(const std::string& key) const {
  // An empty key never blocks. A non-empty one waits while any unfinished task holds it.
  return queue_.size() < capacity_ && (key.empty() || busy_keys_.count(key) == 0);
}

void ThumbnailPool::EnqueueLocked(Task task, const std::string& key) {
  // The slot is added under the lock at hand-in, fixing the task's place among outcomes. A deque
  // keeps element addresses stable as slots are added or popped at the ends, so the Queued pointer
  // stays valid.
  Slot& slot = slots_.emplace_back();
  if (!key.empty()) busy_keys_.insert(key);
  queue_.push_back({std::move(task), &slot, key});
  work_.notify_one();
}

bool ThumbnailPool::Submit(Task task, const std::string& key) {
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    if (stopped_) return false;
    // No worker: the task runs here, at once, without the lock.
    Slot& slot = slots_.emplace_back();
    // The lock is released while the task runs so the collector and other threads are not held
    // out.
    lock.unlock();
    ThumbnailOutcome outcome = Run(task);
    lock.lock();
    // No key is passed because this path never put one into busy_keys_.
    FinishLocked(slot, std::move(outcome), {});
    return true;
  }
  // Waits for room in the queue and a free key; a stop wakes it, and the task is then dropped.
  changed_.wait(lock, [&] { return stopped_ || CanStartLocked(key); });
  if (stopped_) return false;
  EnqueueLocked(std::move(task), key);
  return true;
}

bool ThumbnailPool::TrySubmit(Task& task, const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    if (!workers_.empty()) {
      if (!CanStartLocked(key)) return false;
      EnqueueLocked(std::move(task), key);
      return true;
    }
    // With no workers the task would run at once, so it is refused while any outcome waits to be
    // collected.
    if (!slots_.empty()) return false;
  }
  // Submit takes the lock itself, so the guard's scope ends before this call.
  return Submit(std::move(task), key);
}

bool ThumbnailPool::SubmitOutcome(ThumbnailOutcome outcome) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  // Appended already finished, so Collect hands it back in turn without a worker.
  Slot& slot = slots_.emplace_back();
  FinishLocked(slot, std::move(outcome), {});
  return true;
}

bool ThumbnailPool::Holds(const std::string& key) {
  std::lock_guard lock(mutex_);
  return busy_keys_.count(key) != 0;
}

ThumbnailOutcome ThumbnailPool::Collect(const FinishedEvent& on_finished) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The callback runs with the lock released, and the loop rechecks afterwards because more
    // tasks may have finished meanwhile.
    if (on_finished && finished_ != told_finished_) {
      told_finished_ = finished_;
      const std::size_t finished = finished_;
      lock.unlock();
      on_finished(finished);
      lock.lock();
      continue;
    }
    // Only the front slot may be returned, even when later ones are done; this is what keeps
    // outcomes in order.
    if (!slots_.empty() && slots_.front().finished) {
      ThumbnailOutcome outcome = std::move(slots_.front().outcome);
      slots_.pop_front();
      return outcome;
    }
    // Stopped with nothing left: a cancelled outcome instead of a wait that would never end.
    if (slots_.empty() && stopped_) {
      ThumbnailOutcome outcome;
      outcome.cancelled = true;
      return outcome;
    }
    changed_.wait(lock);
  }
}

void ThumbnailPool::Stop() {
  std::lock_guard lock(mutex_);
  StopLocked();
}

void ThumbnailPool::StopLocked() {
  // Queued tasks never run: their slots become finished and cancelled, and their keys are freed so
  // blocked submitters can move on.
  for (Queued& queued : queue_) {
    queued.slot->finished = true;
    queued.slot->outcome.cancelled = true;
    if (!queued.key.empty()) busy_keys_.erase(queued.key);
  }
  queue_.clear();
  stopped_ = true;
  // Idle workers wake and exit, and blocked submitters and the collector see stopped_.
  work_.notify_all();
  changed_.notify_all();
}

void ThumbnailPool::FinishLocked(Slot& slot, ThumbnailOutcome outcome, const std::string& key) {
  // Read before the move, since the outcome is moved into the slot.
  const bool failed = outcome.error != nullptr;
  slot.outcome = std::move(outcome);
  slot.finished = true;
  ++finished_;
  if (!key.empty()) busy_keys_.erase(key);
  // Every task queued after a failed one comes after it in order: a run on
  // one thread would never have made it.
  if (failed) StopLocked();
  changed_.notify_all();
}

void ThumbnailPool::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    // StopLocked clears the queue, so an empty queue after the wait means the pool stopped.
    if (queue_.empty()) return;  // stopped
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();  // room in the queue
    lock.unlock();
    ThumbnailOutcome outcome = Run(queued.task);
    queued.task = nullptr;  // what the task holds goes before the next one starts
    lock.lock();
    // The key is freed only after the task has ended, so a later task on the same file cannot
    // start before this write is done.
    FinishLocked(*queued.slot, std::move(outcome), queued.key);
  }
}

}  // namespace corvelle
