// The open and save file dialogs. Like the message boxes they go through one replaceable
// presenter: the application installs the on-screen dialogs, tests install a recorder that
// answers with a chosen path, and nothing blocks a headless run.
#pragma once

#include "platform/vcl/controls.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

struct FileDialogRequest {
    enum TKind { Open, Save };
    TKind Kind = Open;
    std::string Title;
    // Pairs of description and patterns: "Плейлисты|*.m3u;*.pls|Все файлы|*".
    std::string Filter;
    std::string FileName; // suggested
    std::string InitialDir;
    std::string DefaultExt; // without the dot
    const void* Owner = nullptr;
};

// The chosen path; nothing when the user cancelled.
using FileDialogPresenter = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// Installs a presenter and returns the previous one. Without any, every dialog is cancelled.
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

// Installs the on-screen dialogs, unless a presenter (a test's recorder) is in place already.
void InstallScreenFileDialogs();

// Records every dialog and answers with `Answer`; restores the previous presenter when destroyed.
class FileDialogRecorder {
public:
    explicit FileDialogRecorder(std::optional<std::string> answer = std::nullopt);
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    std::vector<FileDialogRequest> Shown;
    std::optional<std::string> Answer;

private:
    FileDialogPresenter FPrevious;
};

// Asks for a file to read. Execute returns true and sets FileName when one was chosen.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& value) { FFilter = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& value) { FInitialDir = value; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& value) { FDefaultExt = value; }

    // Shown over the form that owns the dialog.
    bool Execute();

protected:
    virtual FileDialogRequest::TKind Kind() const { return FileDialogRequest::Open; }

private:
    std::string FTitle;
    std::string FFilter;
    std::string FFileName;
    std::string FInitialDir;
    std::string FDefaultExt;
};

// Asks for a file to write; the on-screen dialog asks before replacing an existing file. A name
// chosen without an extension gets DefaultExt.
class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    FileDialogRequest::TKind Kind() const override { return FileDialogRequest::Save; }
};

} // namespace vcl
