#include "platform/directory/directory_search.h"

#include <atomic>

namespace orvanta::directory {

struct TDirectorySearch::Job {
    TDirectoryCancel Cancel;
    std::atomic<bool> Finished{false};
};

TDirectorySearch::TDirectorySearch(TPoster poster)
    : FPoster(std::move(poster)), FAlive(std::make_shared<TDirectorySearch*>(this)) {}

TDirectorySearch::~TDirectorySearch() {
    FAlive.reset();
    for (Worker& worker : FWorkers)
        worker.State->Cancel.Cancel();
    for (Worker& worker : FWorkers)
        worker.Thread.join();
}

void TDirectorySearch::ReapFinished() {
    std::erase_if(FWorkers, [](Worker& worker) {
        if (!worker.State->Finished.load())
            return false;
        worker.Thread.join();
        return true;
    });
}

void TDirectorySearch::Abandon() {
    if (FPending)
        FPending->Cancel.Cancel();
    FPending.reset();
    ReapFinished();
}

void TDirectorySearch::Start(const TDirectoryQuery& query, const TDirectoryOptions& options,
                             TDoneEvent done) {
    Abandon();
    auto job = std::make_shared<Job>();
    FPending = job;
    std::weak_ptr<TDirectorySearch*> alive = FAlive;
    FWorkers.push_back(
        Worker{std::thread([job, query, options, done = std::move(done), poster = FPoster, alive] {
                   TDirectoryResult result = SearchDirectory(query, options, job->Cancel);
                   // Posted before Finished is set, so the owner cannot reap this thread while the
                   // poster is still in use. Whether anybody still waits for the result is known
                   // on the owner's thread only: the owner lives and this is its pending search.
                   if (!job->Cancel.Cancelled())
                       poster([job, done, alive, result = std::move(result)] {
                           const std::shared_ptr<TDirectorySearch*> owner = alive.lock();
                           if (!owner || (*owner)->FPending != job)
                               return;
                           (*owner)->FPending.reset();
                           done(result);
                       });
                   job->Finished = true;
               }),
               job});
}

} // namespace orvanta::directory
