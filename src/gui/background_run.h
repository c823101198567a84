// The album run on a worker thread while the window's thread goes on with
// its event loop, so that the window keeps painting and hears where the run
// stands. The engine's events are taken on the worker and reach the window
// only on its own thread.
//
// It is not the run control: what the window refuses while a run lasts
// (input, closing) is the window's business.
#pragma once

#include <functional>
#include <string>

#include "app/album_settings.h"
#include "gui/run_outcome.h"

namespace corvelle {

// Where a run stands, as a progress display shows it.
struct RunProgress {
  int pictures_done = 0;
  // The pictures of the tree as counted before the run (CountAlbumPictures),
  // or -1 while they are being counted.
  int pictures_total = -1;
  // The folder being worked on; the root folder while counting.
  std::string folder;
};

using RunProgressEvent = std::function<void(const RunProgress& progress)>;

// Counts the pictures beneath settings.root_folder and runs the album over
// it, both on a worker thread, and returns once the run has ended. Until
// then the calling thread runs its event loop: its windows paint, its
// timers fire, and the user's input reaches them unless the caller refuses
// it. `on_progress` is told on the calling thread where the run stands,
// with the newest news only when several arrived at once. Returns the run's
// summary and warnings; throws the run's error, after the worker has ended.
// Call it on the thread of the application's event loop.
RunOutcome RunAlbumInBackground(const AlbumSettings& settings, const RunProgressEvent& on_progress);

}  // namespace corvelle
