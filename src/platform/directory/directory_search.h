// A directory search run on a worker thread, with its result handed back to the owner's thread
// through the function the owner gives (the GUI's queued call). The owner's thread is never
// held: starting, abandoning and destroying return at once, apart from the moment the
// destructor waits for a stopped transfer to unwind.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/directory/directory_client.h"

namespace orvanta::directory {

class TDirectorySearch {
public:
    // Runs a call on the owner's thread later; called from the worker thread.
    using TPoster = std::function<void(std::function<void()>)>;
    using TDoneEvent = std::function<void(const TDirectoryResult&)>;

    explicit TDirectorySearch(TPoster poster);
    // Abandons the pending search and waits for its worker to stop; OnDone never runs after.
    ~TDirectorySearch();
    TDirectorySearch(const TDirectorySearch&) = delete;
    TDirectorySearch& operator=(const TDirectorySearch&) = delete;

    // Starts a search, abandoning the one pending. `done` runs on the owner's thread with the
    // result, unless the search is abandoned first.
    void Start(const TDirectoryQuery& query, const TDirectoryOptions& options, TDoneEvent done);
    // Abandons the pending search: its transfer stops and its result is dropped.
    void Abandon();
    // A search was started and neither delivered nor abandoned.
    bool Busy() const { return FPending != nullptr; }

private:
    struct Job;
    struct Worker {
        std::thread Thread;
        std::shared_ptr<Job> State;
    };
    void ReapFinished();

    TPoster FPoster;
    std::shared_ptr<Job> FPending;
    std::vector<Worker> FWorkers;
    // Expires with this object, so a result posted late finds nobody to deliver to.
    std::shared_ptr<TDirectorySearch*> FAlive;
};

} // namespace orvanta::directory
