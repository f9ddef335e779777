/*
 * Shows the open and save dialogs through one process-wide presenter function. Execute builds a
 * FileDialogRequest from the dialog's properties and its nearest owning form, calls the presenter
 * and keeps a non-empty answer as FileName. ShowQtFileDialog is the on-screen presenter installed
 * by InstallScreenFileDialogs; a FileDialogRecorder replaces the presenter for its lifetime and
 * restores the previous one.
 */
#include "platform/vcl/file_dialogs.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/peers.h"

#include <QFile>
#include <QFileDialog>

#include <utility>

namespace vcl {

namespace {

FileDialogPresenter& CurrentPresenter() {
    // Empty until something is installed; with an empty presenter, Execute treats every dialog as
    // cancelled.
    static FileDialogPresenter presenter;
    return presenter;
}

// "Text|*.a;*.b|All|*" as the screen dialog's name filters: "Text (*.a *.b)", "All (*)".
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = detail::ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in description/pattern pairs; with an odd count such as "A|*.a|B", the lone
    // "B" is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> ShowQtFileDialog(const FileDialogRequest& request) {
    // The directory and file name are the system's path bytes, decoded with QFile::decodeName
    // rather than as UTF-8.
    QFileDialog dialog(detail::WidgetOfHandle(request.Owner), detail::ToQString(request.Title),
                       QFile::decodeName(QByteArray::fromStdString(request.InitialDir)));
    const bool save = request.Kind == FileDialogRequest::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save may name a file that does not exist yet; an open accepts only existing files.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (const QStringList filters = NameFilters(request.Filter); !filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.DefaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.FileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // File names are the system's bytes, whatever their encoding.
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

} // namespace

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter) {
    return std::exchange(CurrentPresenter(), std::move(presenter));
}

void InstallScreenFileDialogs() {
    // Only fills an empty slot, so a recorder installed beforehand stays in force.
    if (!CurrentPresenter())
        CurrentPresenter() = ShowQtFileDialog;
}

FileDialogRecorder::FileDialogRecorder(std::optional<std::string> answer)
    : Answer(std::move(answer)) {
    // The lambda holds `this`, which stays valid because the recorder cannot be copied. Nested
    // recorders must be destroyed in the reverse order of their creation, or the wrong presenter
    // is restored.
    FPrevious = SetFileDialogPresenter([this](const FileDialogRequest& request) {
        Shown.push_back(request);
        return Answer;
    });
}

FileDialogRecorder::~FileDialogRecorder() {
    SetFileDialogPresenter(std::move(FPrevious));
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
    FileDialogRequest request;
    request.Kind = Kind();
    request.Title = FTitle;
    request.Filter = FFilter;
    request.FileName = FFileName;
    request.InitialDir = FInitialDir;
    request.DefaultExt = FDefaultExt;
    // Walks the owner chain to the nearest form; with none, the request has no owner window.
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TForm*>(owner)) {
            request.Owner = form->Handle();
            break;
        }
    const FileDialogPresenter& presenter = CurrentPresenter();
    std::optional<std::string> chosen = presenter ? presenter(request) : std::nullopt;
    // An empty answer counts as a cancel, and FileName keeps its old value.
    if (!chosen || chosen->empty())
        return false;
    FFileName = std::move(*chosen);
    // Whatever presented the dialog, a saved name without an extension gets the default one.
    if (request.Kind == FileDialogRequest::Save && !FDefaultExt.empty()) {
        const std::size_t slash = FFileName.find_last_of('/');
        const std::size_t dot = FFileName.find_last_of('.');
        // A dot only counts as an extension if it comes after the last slash. Example: with
        // DefaultExt "m3u", "/x/a.b/list" has its dot before the slash and becomes
        // "/x/a.b/list.m3u".
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            FFileName += "." + FDefaultExt;
    }
    return true;
}

} // namespace vcl
