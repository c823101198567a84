// ThumbnailPool: makes thumbnails on worker threads while the caller goes on,
// and hands back what each task came to in the order the tasks were handed
// in. A caller that reads the outcomes in that order tells the same warnings
// and meets the same first error as a run that makes one thumbnail after the
// other.
//
// The queue of tasks not yet started is bounded (two per worker): handing in
// waits while it is full. So however many pictures there are, only as many
// are decoded at once as there are workers, and the queue holds names only.
//
// The first task that throws stops the pool: the tasks still queued are
// dropped (they come after it), the running ones go on to their end. With
// one job there is no thread: each task runs on the caller's thread as it is
// handed in.
//
// It is no general thread pool: its tasks are thumbnail makers that report
// skipped pictures, and its outcomes are read once, in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace corvelle {

struct SkippedPicture {
  std::string picture;
  std::string reason;
};

// A reader's warning of a picture that was read all the same.
struct PictureWarning {
  std::string picture;
  std::string warning;
};

struct ThumbnailOutcome {
  bool made = false;                    // the task wrote a thumbnail
  std::vector<SkippedPicture> skipped;  // what the task told, in its order
  std::exception_ptr error;             // what ended the task, if it threw
  bool cancelled = false;               // never ran: the pool stopped first
  // The reader's warnings of the picture made, in their order.
  std::vector<PictureWarning> warnings;
};

// What a caller of Collect does with an outcome, in the order a run on one
// thread would: tells the reader's warnings to `on_warning` (when set) and
// the skipped pictures to `on_skip`, then throws the task's error (or Error
// for a task the pool dropped); returns whether a thumbnail was made.
bool SettleOutcome(
    ThumbnailOutcome outcome,
    const std::function<void(const std::string&, const std::string&)>& on_skip,
    const std::function<void(const std::string&, const std::string&)>& on_warning = {});

// The key that a task writing the file `path` hands in: the identity of its
// folder and its name, so that two spellings of one file ("a/x", "./a//x",
// a folder reached through a link) give one key.
std::string ThumbnailFileKey(const std::string& path);
// What ThumbnailFileKey gives every file of `folder` before the file's name:
// the folder looked at once for all of them.
std::string FolderFileKeyPrefix(const std::string& folder);

class ThumbnailPool {
 public:
  using SkipEvent = std::function<void(const std::string& picture, const std::string& reason)>;
  using WarningEvent = std::function<void(const std::string& picture, const std::string& warning)>;
  // Where a task tells skipped pictures and the reader's warnings; both
  // gather them for the task's outcome.
  struct TaskEvents {
    SkipEvent on_skip;
    WarningEvent on_warning;
  };
  // Makes one thumbnail on a worker, telling what it meets to `events`;
  // returns whether it wrote one.
  using Task = std::function<bool(const TaskEvents& events)>;
  // Told the number of finished tasks; see Collect.
  using FinishedEvent = std::function<void(std::size_t finished)>;

  // Starts `jobs` workers; 1 or less starts none. Should the system refuse
  // threads, the pool works with those it got, or on the caller's thread.
  explicit ThumbnailPool(int jobs);
  // Stops, and waits for the running tasks to end.
  ~ThumbnailPool();
  ThumbnailPool(const ThumbnailPool&) = delete;
  ThumbnailPool& operator=(const ThumbnailPool&) = delete;

  // Hands in the next task. While an unfinished task holds the same
  // non-empty `key` (the file both write), this one waits for it, so that
  // two tasks on one file run in the order handed in. Blocks while the
  // queue is full. Returns false, dropping the task, once the pool has
  // stopped. Any thread may hand in; outcomes keep the order of the calls.
  bool Submit(Task task, const std::string& key = {});
  // Submit without waiting: false, keeping `task`, when the queue is full or
  // the key is held (or the pool has stopped). With no worker the queue
  // counts as full while an outcome waits to be collected, so that a caller
  // alternating TrySubmit and Collect makes one thumbnail after the other.
  bool TrySubmit(Task& task, const std::string& key = {});
  // Hands in what a task came to that the caller carried out itself (a
  // thumbnail found current needs no worker), in its place among the
  // others. Only for a task whose key no unfinished task holds (Holds), and
  // with workers only. False once the pool has stopped.
  bool SubmitOutcome(ThumbnailOutcome outcome);
  // Whether a task handed in and not yet finished holds `key`; while the
  // caller is the only one to hand in, the answer no stays true.
  bool Holds(const std::string& key);

  // The outcome of the oldest task not yet collected, waiting for it to
  // end. A pool that has stopped and has nothing left gives a cancelled
  // outcome; otherwise the wait lasts until some thread hands a task in.
  // Before it returns and while it waits, `on_finished` (when set) is
  // called on this thread, with no lock held, whenever the number of
  // finished tasks has grown since the last call of any Collect. Only one
  // thread may collect.
  ThumbnailOutcome Collect(const FinishedEvent& on_finished = {});

  // Drops the queued tasks; running ones go on to their end. Any thread.
  void Stop();

 private:
  struct Slot {
    bool finished = false;
    ThumbnailOutcome outcome;
  };
  struct Queued {
    Task task;
    Slot* slot;
    std::string key;
  };

  static ThumbnailOutcome Run(const Task& task);
  void WorkerLoop();
  bool CanStartLocked(const std::string& key) const;
  void EnqueueLocked(Task task, const std::string& key);
  void FinishLocked(Slot& slot, ThumbnailOutcome outcome, const std::string& key);
  void StopLocked();

  std::size_t capacity_ = 0;  // queued tasks at most; set once the workers are known
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_;     // a task was queued, or the pool stopped
  std::condition_variable changed_;  // room in the queue, a task ended, or the pool stopped
  std::deque<Queued> queue_;
  std::deque<Slot> slots_;  // handed in and not yet collected, oldest first
  std::unordered_set<std::string> busy_keys_;
  std::size_t finished_ = 0;
  std::size_t told_finished_ = 0;  // the count last told to a collector
  bool stopped_ = false;
};

}  // namespace corvelle
