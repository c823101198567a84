#include "gui/background_run.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include "app/album.h"
#include "app/folder_walk.h"

namespace corvelle {
namespace {

// Hands progress from the worker to the thread of `context`. At most one
// delivery waits in that thread's queue at a time and it carries the newest
// progress, so a fast run cannot flood the queue.
class ProgressMailbox {
 public:
  ProgressMailbox(QObject& context, const RunProgressEvent& deliver)
      : context_(context), deliver_(deliver) {}

  // Called on the worker.
  void Post(RunProgress progress) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(progress);
    if (waiting_) return;
    waiting_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { Deliver(); }, Qt::QueuedConnection);
  }

 private:
  // Runs on the context's thread.
  void Deliver() {
    RunProgress progress;
    {
      std::lock_guard lock(mutex_);
      progress = latest_;
      waiting_ = false;
    }
    if (deliver_) deliver_(progress);
  }

  QObject& context_;
  const RunProgressEvent& deliver_;
  std::mutex mutex_;
  RunProgress latest_;
  bool waiting_ = false;
};

// The count and the run, on the worker. The engine tells its events on the
// thread that runs it, so `outcome` is written here alone.
void CountAndRun(const AlbumSettings& settings, ProgressMailbox& mailbox, RunOutcome& outcome) {
  mailbox.Post({0, -1, settings.root_folder});
  const int total = CountAlbumPictures(settings.root_folder);
  mailbox.Post({0, total, settings.root_folder});
  AlbumRunOptions options;
  options.on_progress = [&mailbox, total](const AlbumProgress& now) {
    mailbox.Post({now.pictures_done, total, now.folder});
  };
  options.on_skipped = [&outcome](const std::string& picture, const std::string& reason) {
    outcome.warnings.push_back(SkippedWarning(picture, reason));
  };
  options.on_page_written_twice = [&outcome](const std::string& page, const std::string& picture,
                                             const std::string& replaced) {
    outcome.warnings.push_back(PageWrittenTwiceWarning(page, picture, replaced));
  };
  outcome.summary = RunAlbum(settings, options);
}

}  // namespace

RunOutcome RunAlbumInBackground(const AlbumSettings& settings,
                                const RunProgressEvent& on_progress) {
  const auto start = std::chrono::steady_clock::now();
  RunOutcome outcome;
  std::exception_ptr failure;
  QEventLoop loop;
  // Calls queued to the context die with it, should any still wait.
  QObject context;
  ProgressMailbox mailbox(context, on_progress);
  {
    std::jthread worker([&] {
      try {
        CountAndRun(settings, mailbox, outcome);
      } catch (...) {
        failure = std::current_exception();
      }
      // Queued behind the last progress, so that it is delivered first.
      QMetaObject::invokeMethod(
          &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The loop ends early only when the application quits; the worker is
    // then waited for without it, as the thread is joined.
    loop.exec();
  }
  if (failure) std::rethrow_exception(failure);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

}  // namespace corvelle
