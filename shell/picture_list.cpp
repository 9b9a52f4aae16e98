// Each journal is read once here, for its keys, its drawing time and its stamp: a small picture
// is shown only for the journal it was made of, never for one that has grown or changed since.
#include "shell/picture_list.h"

#include <algorithm>

#include "platform/files/script_file.h"
#include "platform/journal/journal_reader.h"

std::optional<JournalStamp> StampOfJournal(const std::string& path,
                                           std::optional<std::uint64_t> upTo) {
    const ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok() || (upTo && *upTo > file.Text.size())) return std::nullopt;
    return StampOf(std::string_view(file.Text).substr(0, upTo.value_or(file.Text.size())));
}

std::vector<PictureEntry> ListPictures(const std::string& folder,
                                       const std::string& currentJournal) {
    std::vector<PictureEntry> entries;
    // The list keypaint --sessions prints and --resume N picks from, in its order.
    for (KeptSession& session : ListSessions(folder, false)) {
        PictureEntry entry;
        entry.Current = !currentJournal.empty() && session.Path == currentJournal;
        const ScriptFileText file = ReadScriptFile(session.Path);
        if (file.Ok()) {
            entry.Stamp = StampOf(file.Text);
            const JournalText journal = ReadJournalText(file.Text);
            if (journal.Script.Ok) {
                session.Keys = KeystrokeCount(journal.Script.Steps);
                session.DrawingMs = PauseTotalMs(journal.Script.Steps);
                session.DrawnFrom = DrawnFromOf(file.Text);
            }
            // A resume refuses it, so no picture stands for it.
            if (!TooManyKeystrokes(journal.Script.Steps).empty())
                entry.CannotOpen = "too many keys";
            else
                entry.Picture = LoadSmallPicture(SmallPictureCachePath(session.Path), entry.Stamp);
        }
        entry.Session = std::move(session);
        entries.push_back(std::move(entry));
    }
    std::stable_partition(entries.begin(), entries.end(),
                          [](const PictureEntry& e) { return e.Current; });
    return entries;
}
