// The whole window set with the settings window and the add dialog in reach: a private autostart
// folder, a loopback station per path, and the settings window shown modally as the user does.
#pragma once

#include <cstdlib>

#include <QTimer>

#include "app/player_fixture.h"
#include "platform/vcl/core/inifile.h"
#include "stream_server.h"

namespace orvanta::test {

// A private folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "orvanta_settings_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        ::chmod(FPath.c_str(), 0777); // reachable by the unprivileged user of permission cases
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(FPath, fs::perms::all, ignored);
        for (const auto& e : fs::recursive_directory_iterator(FPath, ignored))
            fs::permissions(e.path(), fs::perms::all, ignored);
        fs::remove_all(FPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

// A control where the window's layout puts it: on `parent` at `left`, `top`, `width` by `height`
// (-1: fitted to its text), and inside the parent's client area, give or take `slack` pixels at
// the bottom, so nothing is cut off.
inline void ExpectPlaced(const vcl::TControl* control, const vcl::TWinControl* parent, int left,
                         int top, int width, int height, int slack = 0) {
    EXPECT_EQ(control->Parent(), parent);
    EXPECT_EQ(control->Left(), left);
    EXPECT_EQ(control->Top(), top);
    if (width >= 0) {
        EXPECT_EQ(control->Width(), width);
    }
    if (height >= 0) {
        EXPECT_EQ(control->Height(), height);
    }
    EXPECT_LE(control->Left() + control->Width(), parent->ClientWidth());
    EXPECT_LE(control->Top() + control->Height(), parent->ClientHeight() + slack);
}

class SettingsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = old;
        // Start at log-on never reaches the real desktop's folder.
        std::error_code ec;
        fs::create_directories(config.Path() / "config", ec);
        ::setenv("XDG_CONFIG_HOME", (config.Path() / "config").c_str(), 1);
        const Route tone = FixtureStation("tone_1k_stereo.mp3");
        for (const char* path : {"/s0.mp3", "/s1.mp3", "/s2.mp3", "/typed.mp3"})
            server.Add(path, tone);
    }
    void TearDown() override {
        PlayerTest::TearDown();
        if (savedConfig.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    }

    void ThreeStations() {
        WriteStations({{"Zero", server.Url("/s0.mp3")},
                       {"One", server.Url("/s1.mp3")},
                       {"Two", server.Url("/s2.mp3")}});
    }

    fs::path AutostartEntry() const {
        return config.Path() / "config" / "autostart" / "Radio.desktop";
    }

    // Runs `inside` once `form` is up modally (shown by `show`), then closes it as its close box
    // does, unless `inside` closed it already.
    static void Modal(vcl::TForm* form, const std::function<void()>& show,
                      const std::function<void()>& inside) {
        QTimer::singleShot(0, [form, inside] {
            vcl::Guarded(inside);
            if (form->Visible())
                form->Widget()->close();
        });
        show();
    }

    using PlayerTest::UserSelects;
    // The user's choice in a list: the selection arrives from the window system.
    static void UserSelects(vcl::TListBox* list, int row) {
        auto* view = static_cast<QAbstractItemView*>(list->Widget());
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect);
    }

    // The five lists, names and URLs side by side: settings names, settings URLs, main visible,
    // main hidden names, main hidden URLs.
    static std::vector<std::vector<std::string>> FiveLists() {
        std::vector<std::vector<std::string>> lists;
        for (vcl::TListBox* list :
             {Form2->ListBox1, Form2->ListBox2, Form1->ListBox1, Form1->ListBox2, Form1->ListBox3})
            lists.emplace_back(list->Items().begin(), list->Items().end());
        return lists;
    }
    static std::vector<std::vector<std::string>> FiveLists(const std::vector<Station>& stations) {
        std::vector<std::string> names, urls;
        for (const Station& s : stations) {
            names.push_back(s.name);
            urls.push_back(s.url);
        }
        return {names, urls, names, names, urls};
    }

    TempFolder config;
    StreamServer server;
    std::string savedConfig;
};

} // namespace orvanta::test
