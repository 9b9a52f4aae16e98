// The screen is drawn by a kernel of its own over the session's screen, so the program's kernel
// settings are never touched, and the screen (pixels, palette, background and its change count,
// which the history counts as work) is put back whole. Small pictures that the cache does not
// hold are made by a replay in the background while the screen polls for keys.
#include "shell/pictures_screen.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "core/paint_state.h"
#include "platform/device/console.h"
#include "platform/device/device.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
#include "shell/picture_list.h"
#include "shell/picture_maker.h"
#include "shell/screen_key.h"
#include "shell/session_trash.h"
#include "ui/dialog.h"

namespace {

constexpr int Columns = 4;
constexpr int Rows = 3;
constexpr int PerPage = Columns * Rows;
constexpr int CellWidth = ScreenWidth / Columns;  // 160
constexpr int GridTop = 32;
constexpr int RowHeight = 136;
constexpr int PictureLeft = (CellWidth - SmallPictureWidth) / 2;  // 16
constexpr int TextTop = SmallPictureHeight + 5;
constexpr int LineHeight = 10;
constexpr std::size_t CellChars = 18;  // of the 8x8 face, from the picture's left to the next cell
constexpr int MessageY = 450;
constexpr int FooterY = 466;
constexpr int PollMs = 40;
constexpr std::size_t MessageChars = 78;

// The keys the screen takes, from the bytes of the basic read (and the undo key of a gamepad's
// B), whatever typed them.
enum class Command {
    None,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    First,
    Last,
    Open,
    Delete,
    Back,
    Undo,  // Alt-Backspace, a gamepad's B
    Yes,
    No
};

Command CommandFor(std::uint8_t byte, std::optional<std::uint8_t> scan) {
    if (scan) {
        switch (*scan) {
            case 0x4B:
                return Command::Left;
            case 0x4D:
                return Command::Right;
            case 0x48:
                return Command::Up;
            case 0x50:
                return Command::Down;
            case 0x49:
                return Command::PageUp;
            case 0x51:
                return Command::PageDown;
            case 0x47:
                return Command::First;
            case 0x4F:
                return Command::Last;
            case 0x53:
                return Command::Delete;
            case 0x41:
                return Command::Open;  // F7, a gamepad's A
            default:
                return Command::None;
        }
    }
    switch (byte) {
        case 0x0D:
            return Command::Open;
        case 0x1B:
            return Command::Back;
        case 'y':
        case 'Y':
            return Command::Yes;
        case 'n':
        case 'N':
            return Command::No;
        default:
            return Command::None;
    }
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void Text(Graph& g, int x, int y, const std::string& text, int colour) {
    g.SetTextStyle(BitmapFont, 0, 1);
    g.SetColor(colour);
    g.OutTextXY(x, y, text);
}

// A line of the placeholder, across the width of the picture at `x`.
void CentredText(Graph& g, int x, int y, const std::string& text) {
    const int w = 8 * static_cast<int>(text.size());
    Text(g, x + (SmallPictureWidth - w) / 2, y, text, LightGray);
}

void DrawCell(Graph& g, int slot, const PictureEntry& e, bool chosen) {
    const int x = (slot % Columns) * CellWidth + PictureLeft;
    const int y = GridTop + (slot / Columns) * RowHeight;
    if (chosen) {
        // Light cyan, which no panel in a small picture shows around its edge.
        g.SolidBar(x - 4, y - 4, x + SmallPictureWidth + 3, y + SmallPictureHeight + 3, LightCyan);
    } else {
        g.SetLineStyle(LineStyle::Solid, 0, 1);
        g.SetColor(DarkGray);
        g.Rectangle(x - 1, y - 1, x + SmallPictureWidth, y + SmallPictureHeight);
    }
    if (e.Picture) {
        for (int py = 0; py < SmallPictureHeight; ++py)
            for (int px = 0; px < SmallPictureWidth; ++px)
                g.PutPixel(x + px, y + py, e.Picture->At(px, py));
    } else {
        // The placeholder, until a replay has made the picture (or found it cannot); or why the
        // session cannot be opened.
        g.SolidBar(x, y, x + SmallPictureWidth - 1, y + SmallPictureHeight - 1, DarkGray);
        const bool refused = !e.CannotOpen.empty();
        const std::string what = e.Session.Keys < 0 ? "cannot be read"
                                 : refused          ? "cannot be opened"
                                 : e.Unmade         ? "no picture"
                                                    : "...";
        const int top = y + SmallPictureHeight / 2 - (refused ? 9 : 4);
        CentredText(g, x, top, what);
        if (refused) CentredText(g, x, top + LineHeight, e.CannotOpen);
    }
    const int textColour = chosen ? LightCyan : LightGray;
    Text(g, x, y + TextTop, e.Session.Started.substr(0, 16), chosen ? White : LightGray);
    // The keys and the drawing time on one line when they fit beside the picture's width and
    // its margin, else one under the other.
    // A room's keys say so, before their count.
    const std::string keys = (e.Session.Room ? "room, " : "") + KeysText(e.Session.Keys);
    const std::string time = e.Session.DrawingMs < 0 ? "?" : DrawingTimeText(e.Session.DrawingMs);
    int line = 1;
    if (keys.size() + 2 + time.size() <= CellChars) {
        Text(g, x, y + TextTop + LineHeight, keys + "  " + time, textColour);
    } else {
        Text(g, x, y + TextTop + LineHeight, keys, textColour);
        Text(g, x, y + TextTop + 2 * LineHeight, time, textColour);
        ++line;
    }
    if (e.Current) Text(g, x, y + TextTop + (++line) * LineHeight, "being drawn", White);
    // A session drawn from another's moment names it, as far as the cell has room.
    const std::string& from = e.Session.DrawnFrom;
    if (!from.empty() && line < 3)
        Text(g, x, y + TextTop + (line + 1) * LineHeight,
             from.size() >= 16 && from[4] == '-' ? "from " + from.substr(5, 11)
                                                 : "drawn from another",
             textColour);
}

class PicturesScreen {
  public:
    PicturesScreen(Device& keys, Screen& screen, const PicturesPlace& place)
        : keys_(keys),
          graph_(screen, nullptr),
          console_(keys),
          place_(place),
          maker_(place.DataDir) {
        s_.Gfx = &graph_;
        s_.Con = &console_;
        s_.ScreenMaxX = ScreenWidth - 1;
        s_.ScreenMaxY = ScreenHeight - 1;
    }

    bool Start() { return graph_.Open(place_.DataDir) == GraphOk; }

    PicturesChoice Run() {
        Refresh();
        for (;;) {
            Draw();
            const Command command = NextCommand();
            if (command != Command::None) message_.clear();
            switch (command) {
                case Command::Left:
                    Move(-1);
                    break;
                case Command::Right:
                    Move(1);
                    break;
                case Command::Up:
                    Move(-Columns);
                    break;
                case Command::Down:
                    Move(Columns);
                    break;
                case Command::PageUp:
                    Move(-PerPage);
                    break;
                case Command::PageDown:
                    Move(PerPage);
                    break;
                case Command::First:
                    selected_ = 0;
                    break;
                case Command::Last:
                    selected_ = std::max(0, Count() - 1);
                    break;
                case Command::Back:
                    return {};
                case Command::Undo:
                    // Nothing moved to the trash here to put back: it goes back, as ESC does.
                    if (trashed_.empty()) return {};
                    PutBack();
                    break;
                case Command::Open:
                    if (std::optional<PicturesChoice> choice = Open()) return std::move(*choice);
                    break;
                case Command::Delete:
                    Delete();
                    break;
                default:
                    break;
            }
        }
    }

  private:
    int Count() const { return static_cast<int>(entries_.size()); }

    void Move(int by) {
        if (entries_.empty()) return;
        selected_ = std::clamp(selected_ + by, 0, Count() - 1);
    }

    // The list read again; what was asked of the maker and not yet made is asked again only
    // for a journal that is new or changed.
    void Refresh() {
        const std::string chosen = entries_.empty() ? "" : entries_[selected_].Session.Path;
        entries_ = ListPictures(place_.SessionsFolder, place_.CurrentJournal);
        selected_ = 0;
        for (int i = 0; i < Count(); ++i) {
            PictureEntry& e = entries_[i];
            if (e.Session.Path == chosen) selected_ = i;
            if (e.Current && place_.CurrentPicture) e.Picture = place_.CurrentPicture;
            if (e.Picture || e.Session.Keys < 0 || !e.CannotOpen.empty()) continue;
            const auto asked = std::find_if(asked_.begin(), asked_.end(), [&](const auto& a) {
                return a.Session.Path == e.Session.Path && a.Stamp == e.Stamp;
            });
            if (asked != asked_.end()) continue;
            asked_.push_back(e);
            maker_.Ask(e.Session.Path, e.Stamp);
        }
    }

    // Puts in the pictures made since the last look; true when there were any.
    bool TakeMade() {
        const std::vector<PictureMaker::Made> made = maker_.TakeMade();
        for (const PictureMaker::Made& m : made) {
            for (PictureEntry& e : entries_)
                if (e.Session.Path == m.Path && !e.Picture) {
                    e.Picture = m.Picture;
                    e.Unmade = !m.Picture;
                }
        }
        return !made.empty();
    }

    // A key; or nothing, when pictures came from the maker to be drawn. While the maker works
    // the keyboard is polled, so they are drawn as they come.
    Command NextCommand() {
        for (;;) {
            const bool busy = maker_.Busy();  // before taking, so nothing made is left behind
            if (TakeMade()) return Command::None;
            if (busy) {
                bool waiting = false;
                try {
                    waiting = keys_.KeyWaiting();
                } catch (const UndoKey& key) {
                    if (key.Edit == HistoryEdit::Undo) return Command::Undo;
                    continue;
                }
                if (!waiting) {
                    keys_.Sleep(PollMs);
                    continue;
                }
            }
            const std::optional<ScreenKey> key = ReadScreenKey(keys_);
            if (!key) continue;
            if (key->Undo) return Command::Undo;
            return CommandFor(key->Char, key->Scan);
        }
    }

    void Draw() { DrawPicturesPage(graph_, entries_, selected_, message_); }

    // The chosen session as it is in the list, still the same file with the same keys; else a
    // line says so and the list is read again.
    bool StillAsListed(const PictureEntry& e) {
        const std::optional<JournalStamp> now = StampOfJournal(e.Session.Path);
        if (now && *now == e.Stamp) return true;
        message_ = now ? "That picture has changed since the list was made; here it is again."
                       : "That picture is no longer there; here is the list again.";
        Refresh();
        return false;
    }

    std::optional<PicturesChoice> Open() {
        if (entries_.empty()) return std::nullopt;
        const PictureEntry e = entries_[selected_];
        if (e.Current) return PicturesChoice{};
        if (place_.CannotLeave) {
            if (std::string why = place_.CannotLeave(); !why.empty()) {
                message_ = std::move(why);
                return std::nullopt;
            }
        }
        if (!StillAsListed(e)) return std::nullopt;
        message_ = "Opening the picture...";
        Draw();
        keys_.Sleep(20);  // a frame, so the line is seen while a long journal is read
        PicturesChoice choice;
        choice.Journal = OpenResumedJournal(e.Session.Path, place_.DataDir);
        if (!choice.Journal.Error.empty()) {
            // The line names the journal by its file alone, so the reason fits on it.
            message_ = choice.Journal.Error;
            const std::string name = e.Session.Path.substr(e.Session.Path.rfind('/') + 1);
            if (const std::size_t at = message_.find(e.Session.Path); at != std::string::npos)
                message_.replace(at, e.Session.Path.size(), name);
            Refresh();
            return std::nullopt;
        }
        choice.Open = true;
        choice.Path = e.Session.Path;
        return choice;
    }

    // Y/N in the look of the quit dialog; F7 (a gamepad's A) says yes, ESC and undo no.
    bool Confirm() {
        Caption caption{"Move it to the trash? (Y/N)", 0, 0, GothicFont, 0, 3, Red};
        graph_.SetTextStyle(caption.Font, caption.Direction, caption.CharSize);
        const int width = graph_.TextWidth(caption.Text) + 68;
        const Box box{(ScreenWidth - width) / 2, ScreenHeight / 2 + 50, (ScreenWidth + width) / 2,
                      ScreenHeight / 2 + 100};
        caption.X = box.X1 + 34;
        caption.Y = box.Y1 + 8;
        SavedRegion region;
        const bool shown =
            OpenDialog(s_, box, SolidFill, White, LightGray, DarkGray, region, caption);
        for (;;) {
            Command command = NextCommand();
            if (command == Command::Open) command = Command::Yes;
            if (command == Command::Back || command == Command::Undo) command = Command::No;
            if (command != Command::Yes && command != Command::No) continue;
            if (shown) PressDialog(s_, box, LightGray, DarkGray, SolidFill, region, caption);
            return command == Command::Yes;
        }
    }

    void Delete() {
        if (entries_.empty()) return;
        const PictureEntry e = entries_[selected_];
        if (e.Current) {
            message_ = "This is the picture being drawn; it cannot be deleted here.";
            return;
        }
        if (!Confirm() || !StillAsListed(e)) return;
        const int at = selected_;
        const SessionDeleted deleted = DeleteSession(e.Session.Path, place_.TrashFolder, Now());
        if (deleted.Locked)
            message_ = "Another keypaint has this picture open, so it stays.";
        else if (!deleted)
            message_ = "Not deleted: " + deleted.Error;
        else
            message_ =
                "Moved to the trash: " + e.Session.Started + "  (Alt-Backspace puts it back)";
        if (deleted) trashed_.push_back({e.Session.Path, e.Session.Started, deleted});
        Refresh();
        if (deleted) selected_ = std::min(at, std::max(0, Count() - 1));
    }

    // The picture last moved to the trash from here goes back where it was, and is picked.
    void PutBack() {
        const Trashed last = trashed_.back();
        trashed_.pop_back();
        TrashResult trashed;
        trashed.Trashed = last.Deleted.Trashed;
        trashed.Info = last.Deleted.Info;
        if (const std::string problem = PutBackFromTrash(trashed, last.Path); !problem.empty()) {
            message_ = "Not put back: " + problem;
            return;
        }
        message_ = "Put back from the trash: " + last.Started;
        // Its small picture went with it and is made again.
        std::erase_if(asked_, [&](const PictureEntry& a) { return a.Session.Path == last.Path; });
        Refresh();
        for (int i = 0; i < Count(); ++i)
            if (entries_[i].Session.Path == last.Path) selected_ = i;
    }

    Device& keys_;
    Graph graph_;
    Console console_;
    PaintState s_;
    const PicturesPlace& place_;
    PictureMaker maker_;
    std::vector<PictureEntry> entries_;
    std::vector<PictureEntry> asked_;
    // What was moved to the trash from here, the last one last.
    struct Trashed {
        std::string Path;
        std::string Started;
        SessionDeleted Deleted;
    };
    std::vector<Trashed> trashed_;
    int selected_ = 0;
    std::string message_;
};

}  // namespace

void DrawPicturesPage(Graph& g, const std::vector<PictureEntry>& entries, int selected,
                      const std::string& message) {
    const int count = static_cast<int>(entries.size());
    g.SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
    g.ClearDevice();
    g.SetTextStyle(BitmapFont, 0, 2);
    g.SetColor(White);
    g.OutTextXY(16, 8, "Pictures");
    const int pages = std::max(1, (count + PerPage - 1) / PerPage);
    const int page = selected / PerPage;
    const std::string heading = std::to_string(count) + (count == 1 ? " picture" : " pictures") +
                                "   page " + std::to_string(page + 1) + " of " +
                                std::to_string(pages);
    Text(g, ScreenWidth - 16 - 8 * static_cast<int>(heading.size()), 12, heading, LightGray);
    if (entries.empty()) Text(g, 16, 200, "No pictures are kept yet.", LightGray);
    for (int i = page * PerPage; i < std::min(count, (page + 1) * PerPage); ++i)
        DrawCell(g, i - page * PerPage, entries[i], i == selected);
    if (!message.empty()) Text(g, 16, MessageY, message.substr(0, MessageChars), Yellow);
    Text(g, 16, FooterY, "Arrows pick  PgUp PgDn page  Enter open  Delete to trash  Esc back",
         LightGray);
}

PicturesChoice ShowPictures(Device& keys, Screen& screen, const PicturesPlace& place) {
    const auto saved = std::make_unique<Screen>(screen);
    PicturesChoice choice;
    {
        PicturesScreen pictures(keys, screen, place);
        try {
            if (pictures.Start()) choice = pictures.Run();
        } catch (...) {
            screen = *saved;
            throw;
        }
    }
    // Given back even when a session is opened: the session ending in the window keeps its
    // small picture of how it stands, and the next one shows only once it has drawn.
    screen = *saved;
    return choice;
}
