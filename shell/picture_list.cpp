// Each journal is read once more here for its stamp: a small picture is shown only for the
// journal it was made of, never for one that has grown or changed since.
#include "shell/picture_list.h"

#include <algorithm>

#include "platform/files/script_file.h"

std::optional<JournalStamp> StampOfJournal(const std::string& path) {
    const ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok()) return std::nullopt;
    return StampOf(file.Text);
}

std::vector<PictureEntry> ListPictures(const std::string& folder,
                                       const std::string& currentJournal) {
    std::vector<PictureEntry> entries;
    for (KeptSession& session : ListSessions(folder, true)) {
        PictureEntry entry;
        entry.Current = !currentJournal.empty() && session.Path == currentJournal;
        if (const std::optional<JournalStamp> stamp = StampOfJournal(session.Path)) {
            entry.Stamp = *stamp;
            entry.Picture = LoadSmallPicture(SmallPictureCachePath(session.Path), *stamp);
        }
        entry.Session = std::move(session);
        entries.push_back(std::move(entry));
    }
    std::stable_partition(entries.begin(), entries.end(),
                          [](const PictureEntry& e) { return e.Current; });
    return entries;
}
