// How long the station list download takes for a 200 KB list (names.txt and sait.txt of 100 KB
// each, Windows-1251, CR LF) from a loopback site, the way the settings window runs it: on the
// GUI thread, the progress bar of a shown window repainted from every progress event, the files
// replaced in a real folder. With and without a Content-Length from the server, and with the
// server sending in 1400-byte pieces as a real network would. Prints the minimum, median and
// maximum over the runs and whether the slowest stayed well under a second (< 250 ms).
// Measures; never fails on a figure.
// Usage: bench_list_download [--runs N]   (default 30)
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "settings/download_progress.h"
#include "settings/list_download.h"
#include "stream_server.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvanta::test::Route;

std::string List(std::size_t size, const char* line) {
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += line + std::to_string(i) + "\r\n";
    return text;
}

struct Figures {
    double min, median, max;
};

Figures Measure(bool announced, bool trickle, int runs) {
    orvanta::test::StreamServer server;
    const std::string names = List(100 * 1024, "\xd0\xe0\xe4\xe8\xee \xc1\xe0\xe9\xea\xe0\xeb ");
    const std::string sait = List(100 * 1024, "http://radio.example.com:8000/stream/");
    for (const auto& [path, body] : {std::pair{"/names.txt", names}, {"/sait.txt", sait}}) {
        Route route;
        route.kind = Route::Kind::Body;
        route.contentType = "text/plain";
        route.body = body;
        route.contentLength = announced;
        route.chunkBytes = trickle ? 1400 : 0;
        server.Add(path, route);
    }
    orvanta::test::TempDir dir;
    dir.Write("setup.ini", "[update]\r\na=" + server.Url("") + "\r\n");
    vcl::TIniFile settings(dir.File("setup.ini"));

    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    form->SetClientSize(459, 306);
    auto* bar = new vcl::TProgressBar(form);
    bar->SetParent(form);
    bar->SetBounds(16, 264, 425, 17);
    form->Show();
    QApplication::processEvents();

    TIdHTTP http(nullptr);
    http.OnWorkBegin = [bar](vcl::TObject*, TWorkMode, std::int64_t total) {
        ShowWorkBegin(*bar, total);
    };
    http.OnWork = [bar](vcl::TObject*, TWorkMode, std::int64_t count) { ShowWork(*bar, count); };
    http.OnWorkEnd = [bar](vcl::TObject*, TWorkMode) { ShowWorkEnd(*bar); };

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        DownloadStationLists(http, settings, dir.Path());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        QApplication::processEvents();
    }
    if (dir.Read("names.txt") != names || dir.Read("sait.txt") != sait)
        std::printf("  (files differ from the server's: the figures are not valid)\n");
    form->Hide();
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    int runs = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::TApplication app;

    std::printf("station list download, 200 KB (2 x 100 KB), loopback, %d runs\n", runs);
    std::printf("%-34s %9s %9s %9s\n", "", "min ms", "median ms", "max ms");
    bool fast = true;
    for (const bool trickle : {false, true}) {
        for (const bool announced : {true, false}) {
            const Figures f = Measure(announced, trickle, runs);
            char label[64];
            std::snprintf(label, sizeof label, "%s, %s", announced ? "sized" : "unsized",
                          trickle ? "1400-byte pieces" : "one piece");
            std::printf("%-34s %9.2f %9.2f %9.2f\n", label, f.min, f.median, f.max);
            fast = fast && f.max < 250.0;
        }
    }
    std::printf("slowest run %s well under a second (< 250 ms)\n", fast ? "is" : "is NOT");
    return 0;
}
