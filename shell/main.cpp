// keypaint: the paint program in a window on the desktop. Every key it reads goes into the
// session's own journal; --resume draws a journal's picture again first and goes on from
// there, and --sessions lists the sessions kept. F3 (and --pictures) shows them all; opening
// one there ends the session in the window, kept as it stands, and resumes that one in the same
// window, so each run of the loop below is one session.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/session.h"
#include "core/small_picture.h"
#include "platform/devices/sdl/sdl_device.h"
#include "platform/files/trash.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/journal/sessions.h"
#include "shell/drawn_session.h"
#include "shell/end_picture.h"
#include "shell/history_keeper.h"
#include "shell/history_view.h"
#include "shell/options.h"
#include "shell/picture_list.h"
#include "shell/picture_resume.h"
#include "shell/pictures_screen.h"
#include "shell/program.h"
#include "shell/resume_journal.h"
#include "shell/session_trash.h"

#if KEYPAINT_ROOMS
#include "platform/room/nats/room_device.h"
#include "shell/room_start.h"
#endif

namespace {

constexpr int UsageError = 2;
constexpr std::uint64_t ReplayWorthKeeping = 20000;
// A new session that read no more than the key that passed its splash holds no picture.
constexpr std::uint64_t UntouchedUnits = 1;

// A relative FILE names a file where keypaint was started, which the launcher says when it
// starts the program in its data folder.
std::string FromWhereStarted(const std::string& file) {
    const char* startedIn = std::getenv("KEYPAINT_STARTED_IN");
    if (file.empty() || file[0] == '/' || startedIn == nullptr || startedIn[0] != '/') return file;
    return std::string(startedIn) + "/" + file;
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The descriptor of a resumed journal, closed when no journal takes it over.
struct OpenFile {
    int Fd = -1;
    explicit OpenFile(int fd) : Fd(fd) {}
    ~OpenFile() {
        if (Fd >= 0) ::close(Fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// The journal `--resume [WHICH]` names: a kept session's, or a file. Empty (with the line
// said) when there is none.
std::string ResumedPath(const std::string& which, const std::string& sessions) {
    if (!PicksAKeptSession(which)) return FromWhereStarted(which);
    std::string problem = "no home folder, so no kept session to resume";
    const std::string path = sessions.empty() ? "" : KeptSessionPath(which, sessions, problem);
    if (path.empty()) std::cerr << "keypaint: " << problem << "\n";
    return path;
}

// Prints the kept sessions: keypaint --sessions.
int ListKeptSessions(const std::string& sessions) {
    if (sessions.empty()) {
        std::cerr << "keypaint: no home folder, so no kept sessions\n";
        return UsageError;
    }
    const std::vector<KeptSession> kept = ListSessions(sessions, true);
    if (kept.empty()) std::cerr << "keypaint: no kept sessions in '" << sessions << "'\n";
    PrintSessions(kept, std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Keeps the session's history beside its journal, so the next --resume of it opens at once.
// Hands the heap's free pages back to the system: reading a long journal and its history
// leaves tens of MiB free that the window would otherwise hold for as long as it runs.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

// The small picture of the session, for the Pictures screen, stamped with the journal as it is
// now (or with its first `upTo` bytes, what the picture was made of when it was taken).
void KeepSmallPicture(const std::string& journalPath, const SmallPicture& picture,
                      std::optional<std::uint64_t> upTo = std::nullopt) {
    if (journalPath.empty()) return;
    const std::optional<JournalStamp> stamp = StampOfJournal(journalPath, upTo);
    if (!stamp) return;
    if (const std::string problem =
            SaveSmallPicture(SmallPictureCachePath(journalPath), picture, *stamp);
        !problem.empty())
        std::cerr << "keypaint: not keeping the small picture: " << problem << "\n";
}

// The small picture (when there is one) goes beside it.
void KeepHistory(const std::string& journalPath, const HistoryRecord& record,
                 const SmallPicture* picture = nullptr) {
    if (journalPath.empty()) return;
    if (const std::string problem = WriteHistoryCache(journalPath, record); !problem.empty())
        std::cerr << "keypaint: not keeping the undo history: " << problem << "\n";
    if (picture != nullptr) KeepSmallPicture(journalPath, *picture);
}

// How long the journal at `path` is now; nothing when there is none.
std::optional<std::uint64_t> JournalBytes(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// Thrown out of the program's key read when the Pictures screen opened another session.
struct SwitchSession {};

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (const int code = ReportOptions(options, std::cout, std::cerr); code >= 0) return code;
    const std::string stateFolder = JournalFolder();
    const std::string sessions = SessionsFolder(stateFolder);
    if (!stateFolder.empty()) MoveOldSessions(stateFolder, sessions, std::cerr);
    if (options.Sessions) return ListKeptSessions(sessions);
#if KEYPAINT_ROOMS
    if (!options.EndIdleRooms.empty()) return SweepIdleRooms(options, std::cout, std::cerr);
#else
    if (!options.EndIdleRooms.empty() || !options.NewRoom.empty() || !options.JoinRoom.empty()) {
        std::cerr << "keypaint: this keypaint was built without rooms\n";
        return UsageError;
    }
#endif

    std::optional<ResumedJournal> opened;
    std::string openedPath;
    if (options.Resume) {
        openedPath = ResumedPath(options.ResumeFile, sessions);
        if (openedPath.empty()) return UsageError;
        if (IsPictureFile(openedPath)) {
            OpenedPicture picture = OpenPicture(openedPath, sessions, "", Now());
            openedPath = picture.Path;
            opened = std::move(picture.Journal);
        } else {
            opened = OpenResumedJournal(openedPath, "");
        }
        if (!opened->Error.empty()) {
            std::cerr << "keypaint: " << opened->Error << "\n";
            return UsageError;
        }
    }

    SdlDevice window;
    SdlDevice::BeforeSuddenEnd(&SyncOpenJournal);
    // A room: connected (and, for a new one, made) before the window opens, and after the
    // window's device is made, whose stop signals the connection's threads must not take.
    std::string roomHeader;  // the journal's line that marks a room's session
#if KEYPAINT_ROOMS
    std::optional<RoomStart> room;
    if (!options.NewRoom.empty() || !options.JoinRoom.empty()) {
        int code = 0;
        room = StartRoom(options, &SdlDevice::WakeFromAnyThread, std::cout, std::cerr, code);
        if (!room) return code;
        roomHeader = room->Header;
    }
#endif
    const auto place = [&](std::string current) {
        return PicturesPlace{"", sessions, HomeTrashFolder(), std::move(current), std::nullopt, {}};
    };
    // --pictures: the list before any session, on a screen of its own; with no display the
    // session below says why, as ever.
    const auto firstScreen = std::make_unique<Screen>();
    if (options.Pictures && window.Open(*firstScreen)) {
        try {
            PicturesChoice choice;
            window.ShowPicturesNow([&] { choice = ShowPictures(window, *firstScreen, place("")); });
            if (choice.Open) {
                opened = std::move(choice.Journal);
                openedPath = choice.Path;
            }
        } catch (const ProgramExit& exit) {
            return exit.Code;
        }
    }

    for (bool first = true;; first = false) {
        ResumeScript resumed;
        JournalingDevice::JournalStart journal;
        bool fresh = false;  // its journal is a new one in the sessions folder
        // A resumed journal is the session's before its first key starts writing to it.
        std::string resumedPath;
        if (opened) {
            resumedPath = openedPath;
            for (const std::string& note : opened->Notes) std::cerr << note << "\n";
            resumed = std::move(opened->Script);
            // A journal replayed at length keeps its history now, so even a session that is
            // then killed resumes at once next time.
            if (resumed.ReplayedUnits >= ReplayWorthKeeping)
                KeepHistory(openedPath, resumed.History);
            ReturnFreedMemory();  // the journal's text and the replay's second program are gone
            journal = [file = std::make_shared<OpenFile>(opened->Fd),
                       path = openedPath]() -> std::unique_ptr<Journal> {
                if (file->Fd < 0) return nullptr;
                return std::make_unique<Journal>(std::exchange(file->Fd, -1), path, std::cerr,
                                                 JournalHeader("resumed", Now()));
            };
            opened.reset();
        } else if (first && !options.RecordFile.empty()) {
            journal = [path = FromWhereStarted(options.RecordFile)] {
                return OpenJournal(path, std::cerr);
            };
        } else {
            fresh = true;
            journal = [sessions, started = Now(), header = roomHeader] {
                return StartSessionJournal(sessions, started, std::cerr, header);
            };
        }

        // In a room, the program reads the room's keys, and the journal keeps them.
#if KEYPAINT_ROOMS
        std::optional<RoomDevice> inRoom;
        if (room && first)
            inRoom.emplace(window, std::move(room->Link), std::move(room->Connection), room->Maker);
        Device& keys = inRoom ? static_cast<Device&>(*inRoom) : window;
#else
        const bool inRoom = false;
        Device& keys = window;
#endif
        JournalingDevice journaling(keys, std::move(journal));
        journaling.SetKeystrokeBudget(KeystrokeCount(resumed.Steps),
                                      "F3 opens another picture, closing the window ends");
        ReplayingDevice replaying(journaling, resumed.Tail);
        EndPicture end(replaying);
        Session session(end, "");
        end.Watch(session);
        session.history().Resume(std::move(resumed.History));
        // F3: the session in the window stays kept as it stands, synced and with its small
        // picture, and is first in the list.
        std::optional<PicturesChoice> next;
        // A journal that has stopped keeping the keys gets no history or small picture: they
        // would show keys the file lacks.
        const auto journalPath = [&] { return journaling.JournalPathOr(resumedPath); };
        // The history is written in the background while the window waits, so a session that
        // is killed resumes as fast as one that ends, and its small picture with it; at the end
        // both are written once more, below.
        HistoryKeeper keeper(session, [&journaling] { return journaling.WholeJournalPath(); });
        // While the Pictures screen covers the session's screen, its small picture is the one
        // taken as F3 opened it.
        std::optional<SmallPicture> covered;
        keeper.KeepBeside([&] {
            std::optional<std::uint64_t> size = JournalBytes(journalPath());
            return [picture = covered ? *covered : end.Picture(session),
                    size](const std::string& path) {
                if (size) KeepSmallPicture(path, picture, size);
            };
        });
        // The journal's idle work goes on trying the disk while the screen is up.
        const auto cannotLeave = [&journaling]() -> std::string {
            if (journaling.JournalPath().empty() || !journaling.WholeJournalPath().empty())
                return {};
            return "The disk has not taken this picture's last keys, so it stays open.";
        };
        // F12's PNG holds the keys of a journal that holds them all.
        window.SetPictureKeys(
            [&] { return PictureKeysOfJournal(journaling.WholeJournalPathOr(resumedPath)); });
        HistoryTitle historyTitle;  // F8's title, which the window shows while F8's screen is up
        // F3's Pictures screen, a dropped PNG and F8's drawing from a moment would leave the
        // room: in one, they do nothing.
        if (!inRoom) {
            window.SetPicturesKey([&] {
                journaling.SyncJournal();
                PicturesPlace here = place(journalPath());
                here.CannotLeave = cannotLeave;
                covered = end.Picture(session);
                if (!here.CurrentJournal.empty()) {
                    here.CurrentPicture = covered;
                    KeepSmallPicture(here.CurrentJournal, *here.CurrentPicture);
                }
                PicturesChoice choice = ShowPictures(window, session.screen(), here);
                covered.reset();
                if (!choice.Open) return;
                next = std::move(choice);
                window.KeepWindowAtClose();
                throw SwitchSession{};
            });
            // A PNG dropped on the window opens as a new session, as --resume PICTURE.png does.
            window.SetDropHandler([&](const std::string& file) -> std::string {
                if (std::string problem = cannotLeave(); !problem.empty()) return problem;
                journaling.SyncJournal();
                OpenedPicture picture = OpenPicture(file, sessions, "", Now());
                if (!picture.Journal.Error.empty()) return picture.Journal.Error;
                next = PicturesChoice{true, std::move(picture.Path), std::move(picture.Journal)};
                window.KeepWindowAtClose();
                throw SwitchSession{};
            });
            // F8: the drawing's history. Drawing from a moment ends this session as F3's opening of
            // another does, kept as it stands, and goes on in a new one that holds the keys up to
            // it.
            window.SetHistoryKey(
                [&] {
                    journaling.SyncJournal();
                    const HistoryMoments moments(session.history().Record(), "");
                    const DrawFrom drawFrom = [&](std::size_t at) -> std::string {
                        if (std::string problem = cannotLeave(); !problem.empty()) return problem;
                        const DrawnSession drawn =
                            WriteDrawnSession(sessions, Now(), journalPath(), moments, at);
                        if (drawn.Path.empty()) return drawn.Problem;
                        PicturesChoice choice{true, drawn.Path, OpenResumedJournal(drawn.Path, "")};
                        if (!choice.Journal.Error.empty()) return choice.Journal.Error;
                        next = std::move(choice);
                        return {};
                    };
                    // The small picture kept meanwhile is the picture as F8 found it, not a moment.
                    covered = end.Picture(session);
                    const bool drawn =
                        ShowHistory(window, session.screen(), moments, "", historyTitle, drawFrom);
                    covered.reset();
                    if (!drawn) return;
                    window.KeepWindowAtClose();
                    throw SwitchSession{};
                },
                &historyTitle);
        }
        int code = 0;
        try {
            code = RunKeypaint(session);
        } catch (const SwitchSession&) {
        }
        window.SetPicturesKey(nullptr);
        window.SetPictureKeys(nullptr);
        window.SetDropHandler(nullptr);
        window.SetHistoryKey(nullptr, nullptr);
        keeper.Stop();
        const SmallPicture picture = end.Picture(session);
        // A journal that holds keys the disk would not take gets no history that stands for them.
        const std::string kept = journaling.WholeJournalPathOr(resumedPath);
        // A start-up session left at its splash key is not kept once another opens or it ends.
        if (fresh && journaling.Recorded() <= UntouchedUnits && !journaling.JournalPath().empty())
            ForgetUntouchedSession(journaling.JournalPath());
        else
            KeepHistory(kept, session.history().Record(), &picture);
        if (!next) return code;
        opened = std::move(next->Journal);
        openedPath = next->Path;
    }
}
