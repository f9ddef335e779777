// Owners for libcurl's handles, and the library's one-time start-up, shared by every part of
// the program that speaks HTTP through libcurl (the list download and the station directory).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace orvanta::http {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's global start-up is not thread-safe on every build; once for the whole process,
// whichever part asks first.
inline void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace orvanta::http
