// The list browser: a window of names with a highlight bar, as the file list
// (tag marks, tag column, status fields, description pane) or as the tag
// list (removal). It draws over whatever the start screen left and never
// clears the screen.
#include "browse/selection.h"

#include <cstring>
#include <strings.h>

#include "browse/info.h"
#include "browse/showdesc.h"
#include "browse/tagtotals.h"
#include "browse/view.h"
#include "comm/conio.h"
#include "comm/input.h"
#include "comm/output.h"
#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/settings.h"

namespace {

constexpr uint8_t kTagMark = 251; // a check mark in the PC character set
constexpr int kRowBuf = 200;

void SetColour(const AnsiColour& c) {
    chcoul(c.fg, c.bg, c.bright);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// What a key leads to before the next key is read.
enum class Next { Nothing, ShowBar, Redraw };

struct Browser {
    NameSlot* list;
    int count, width, col, line, height, attr, barattr;
    uint8_t mode;
    const char* basepath;
    FileEntry* files;
    TagTable* tags;

    int top = 0, end = 0, bar = 0, paging = 0;
    uint8_t row[kRowBuf] = {}; // zero-filled once: a zero always follows the cells read
    // The file list's views (QRIX_KEYS=full); once one was shown, rows of
    // the window below the last entry are wiped, as a view may be shorter.
    Finder* finder = nullptr;
    bool wipe = false;

    bool FileMode() const { return mode == 0; }
    int Current() const { return top + bar; }

    // The text of a name drawn with its padding, in the colour `a`.
    void DrawName(int x0, int y0, const char* name, int a, int w) {
        char shown[13];
        SafeName(shown, name);
        Blk(x0, y0, shown, a);
        for (int n = static_cast<int>(std::strlen(shown)); n < w; n++)
            envoi(' ', 1);
    }

    // A row `w` cells wide wiped with blanks in the colour `a`.
    static void BlankRow(int x0, int y0, int w, int a) {
        char blank[kRowBuf / 2 + 1];
        std::memset(blank, ' ', static_cast<size_t>(w));
        blank[w] = 0;
        Blk(x0, y0, blank, a);
    }

    void DrawTagColumn() {
        int n = tags->NbTag < kTagColumn.rows ? tags->NbTag : kTagColumn.rows;
        for (int i = 0; i < n; i++)
            DrawName(kTagColumn.x0, kTagColumn.y0 + i, tags->entry[i].Name, kPalette.tag_column,
                     kTagColumn.width);
    }

    void DrawWindow() {
        for (int k = 0; k < end - top; k++) {
            int i = top + k;
            DrawName(col - 1, line - 1 + k, list[i], attr, width);
            if (FileMode()) {
                position(col - 1, line + k);
                if (files[i].Tagged) {
                    SetColour(kPalette.tag_mark);
                    envoi(kTagMark, 1);
                } else {
                    envoi(' ', 1);
                }
            }
        }
        for (int k = end - top; wipe && k < height; k++) {
            Blk(col - 2, line - 1 + k, "", attr);
            for (int n = 0; n < width + 1; n++)
                envoi(' ', 1);
        }
    }

    // The bar row re-sent from what the local screen shows, in attribute a.
    void PaintBar(int a) {
        int y = line + bar;
        if (!gettext(col, y, col + width - 1, y, row)) return;
        for (int c = 0; c < width; c++) {
            if (row[2 * c] == 0) row[2 * c] = ' '; // a zero cell would end the run early
            row[2 * c + 1] = static_cast<uint8_t>(a);
        }
        OutText(col, y, row);
    }

    void StatusFields() {
        const FileEntry& f = files[Current()];
        SetColour(kPalette.status);
        position(kStatusFields.size_col, kStatusFields.size_line);
        block(1, "%ld bytes      ", static_cast<long>(f.Size));
        position(kStatusFields.free_col, kStatusFields.free_line);
        if (f.Free)
            block(1, "(Free)");
        else
            block(1, "      ");
        position(kStatusFields.downloads_col, kStatusFields.downloads_line);
        block(1, "[%04d]", static_cast<int>(f.Downloads));
    }

    // A view without files: no file's fields stay on screen.
    void BlankStatus() {
        SetColour(kPalette.status);
        position(kStatusFields.size_col, kStatusFields.size_line);
        block(1, "%23s", "");
        position(kStatusFields.free_col, kStatusFields.free_line);
        block(1, "      ");
        position(kStatusFields.downloads_col, kStatusFields.downloads_line);
        block(1, "      ");
    }

    // What the finder shows becomes the list, with entry `index` under the
    // bar, on window row `row` where the list allows.
    void Adopt(int index, int at_row = 0) {
        list = finder->List();
        files = finder->Files();
        count = finder->Count();
        wipe = true;
        paging = 0;
        if (index >= count) index = count - 1;
        if (index < 0) index = 0;
        top = index - Clamp(at_row, 0, height - 1);
        top = Clamp(top, 0, count > height ? count - height : 0);
        bar = index - top;
        end = top + (count < height ? count : height);
    }

    int16_t RecordUnderBar() const { return count > 0 ? files[Current()].RecNo : -1; }

    // The finding keys. Sets *quit when the line was lost at the prompt.
    Next FindKey(int key, bool* quit) {
        Finder& f = *finder;
        const int16_t keep = RecordUnderBar();
        const int keep_row = bar;
        if (key == kKeySlash) {
            f.OpenPrompt();
            if (!f.Prompting()) return Next::Nothing;
            SetTextEntry(true);
            Finder::Typed t = Finder::Typed::kNarrowed;
            for (;;) {
                if (t == Finder::Typed::kNarrowed) {
                    Adopt(0);
                    DrawWindow();
                    ShowBar();
                }
                t = f.Type(Input());
                if (t != Finder::Typed::kNarrowed && t != Finder::Typed::kNothing) break;
            }
            SetTextEntry(false);
            if (t == Finder::Typed::kQuit) {
                *quit = true;
                return Next::Nothing;
            }
            if (t == Finder::Typed::kKept) return Next::ShowBar;
        } else {
            const bool n = key == kKeyN || key == kKeyLowerN;
            if (!n && key != kKeyT && key != kKeyLowerT) return Next::Nothing;
            if ((n ? f.NewFiles() : f.NextSort()) != Finder::Did::kChanged) return Next::Nothing;
        }
        const int i = f.IndexOf(keep);
        Adopt(i < 0 ? 0 : i, keep_row);
        return Next::Redraw;
    }

    // Returns false when the description file cannot be opened.
    bool ShowBar() {
        PaintBar(barattr);
        if (!FileMode()) return true;
        if (count > 0) StatusFields();
        if (finder && finder->On()) {
            if (count == 0) BlankStatus();
            finder->DrawPane(Current());
            return true;
        }
        return ShowDesc(Current(), files, count, basepath) == 0;
    }

    Next DownStep() {
        if (count == 0) {
            paging = 0;
            return Next::ShowBar;
        }
        for (;;) {
            if (Current() + 1 >= count) {
                if (paging == 0) return Next::Nothing;
                paging = 0;
                return Next::Redraw;
            }
            PaintBar(attr);
            bar++;
            if (bar > height - 1) {
                bar = height - 1;
                if (end < count) {
                    top++;
                    end++;
                }
                if (paging == 0) return Next::Redraw;
            }
            if (paging == 0) return Next::ShowBar;
            if (++paging > height - 1) {
                paging = 0;
                return Next::Redraw;
            }
        }
    }

    Next UpStep() {
        for (;;) {
            if (Current() == 0) {
                if (paging == 0) return Next::Nothing;
                paging = 0;
                return Next::Redraw;
            }
            PaintBar(attr);
            bar--;
            if (bar < 0) {
                bar = 0;
                top--;
                end--;
                if (paging == 0) return Next::Redraw;
            }
            if (paging == 0) return Next::ShowBar;
            if (++paging > height - 1) {
                paging = 0;
                return Next::Redraw;
            }
        }
    }

    void Home() {
        top = 0;
        bar = 0;
        end = count < height ? count : height;
    }

    void End() {
        end = count;
        if (count > height) {
            top = count - height;
            bar = height - 1;
        } else {
            top = 0;
            bar = count > 0 ? count - 1 : 0;
        }
    }

    // Enter or Space in the file list.
    Next Toggle() {
        int i = Current();
        if (count == 0 || list[i][0] == 0) return DownStep();
        if (!files[i].Tagged && tags->NbTag >= MAX_TAGS) return Next::Nothing;
        files[i].Tagged = files[i].Tagged ? 0 : 1;
        position(col - 1, line + bar);
        SetColour(kPalette.tag_mark);
        if (files[i].Tagged) {
            envoi(kTagMark, 1);
            TagEntry& t = tags->entry[tags->NbTag];
            std::memcpy(t.Name, list[i], sizeof t.Name);
            t.Name[sizeof t.Name - 1] = 0;
            t.Area = Area;
            t.RecNo = files[i].RecNo;
            tags->NbTag++;
            if (tags->NbTag <= kTagColumn.rows) DrawTagColumn();
        } else {
            envoi(' ', 1);
            for (int t = 0; t < tags->NbTag; t++) {
                const TagEntry& tag = tags->entry[t];
                if (tag.Area != Area || strncasecmp(tag.Name, list[i], 13) != 0) continue;
                for (int j = t; j + 1 < tags->NbTag; j++)
                    tags->entry[j] = tags->entry[j + 1];
                if (tags->NbTag <= kTagColumn.rows)
                    BlankRow(kTagColumn.x0, kTagColumn.y0 + tags->NbTag - 1, kTagColumn.width,
                             kPalette.tag_column);
                tags->NbTag--;
                break;
            }
            DrawTagColumn();
        }
        return DownStep();
    }

    // Enter or Space in the tag list. Returns false once the last tag is gone.
    bool Remove() {
        int i = Current();
        for (int j = i; j + 1 < count; j++) {
            std::memcpy(list[j], list[j + 1], sizeof(NameSlot));
            tags->entry[j] = tags->entry[j + 1];
        }
        count--;
        if (tags->NbTag > 0) tags->NbTag--;
        if (count < height) end--;
        if (end >= count && count != height && top == 0)
            BlankRow(col - 1, line - 1 + end, width, attr); // the row the list vacated
        if (top > 0 && end >= count) {
            top--;
            end--;
        }
        if (bar >= count) bar--;
        if (bar < 0) bar = 0; // only when the list and NbTag disagree
        return tags->NbTag != 0;
    }
};

} // namespace

SelectionEnd Selection(NameSlot* list, int16_t count, const ListLayout& layout,
                       const char* basepath, FileEntry* files, TagTable* tags) {
    const uint8_t mode = layout.mode;
    Browser b;
    b.list = list;
    b.mode = mode;
    // The tables have fixed capacities and the row buffer holds 99 cells.
    b.count = Clamp(count, 0, mode == 0 ? MAX_FILES : MAX_TAGS);
    b.width = Clamp(layout.width, 1, (kRowBuf - 2) / 2);
    b.col = layout.col;
    b.line = layout.line;
    b.height = Clamp(layout.height, 1, 25);
    b.attr = layout.attr;
    b.barattr = layout.barattr;
    b.basepath = basepath;
    b.files = files;
    b.tags = tags;
    tags->NbTag = static_cast<int16_t>(Clamp(tags->NbTag, 0, MAX_TAGS));

    // 1. Set-up: the local cursor hidden, the bar on the first entry.
    TheBios().SetCursorShape(0x14, 0x00);
    b.end = b.count < b.height ? b.count : b.height;
    if (b.FileMode()) {
        for (int i = 0; i < MAX_FILES; i++)
            files[i].Tagged = 0;
        for (int t = 0; t < tags->NbTag; t++) {
            if (tags->entry[t].Area != Area) continue;
            for (int i = 0; i < b.count; i++)
                if (strncasecmp(list[i], tags->entry[t].Name, 13) == 0) files[i].Tagged = 1;
        }
        b.DrawTagColumn();
        if (TheSettings().FullKeys()) {
            b.finder = &TheFinder();
            b.finder->Begin(basepath, list, files, b.count, tags);
        }
    }

    const bool full = TheSettings().FullKeys();
    InfoKeys info;
    if (full && !b.FileMode()) DrawTagTotals(basepath, *tags, true);

    Next next = Next::Redraw;
    for (;;) {
        if (next == Next::Redraw) b.DrawWindow();
        if (next != Next::Nothing && !b.ShowBar()) return SelectionEnd::NoDescFile;

        const int key = Input();
        if (full) {
            // The entry under the bar in the list shown, which a view may have made.
            const FileEntry* under = b.FileMode() && b.count > 0 ? &b.files[b.Current()] : nullptr;
            const InfoAnswer a = info.Key(key, b.FileMode(), under, basepath);
            if (a != InfoAnswer::NotMine) {
                next = a == InfoAnswer::Done ? Next::Nothing : Next::ShowBar;
                continue;
            }
        }
        switch (key) {
        case kKeyEnter:
        case kKeySpace:
            if (b.FileMode()) {
                next = b.Toggle();
            } else if (b.count == 0) {
                next = Next::Nothing; // nothing to remove
            } else if (b.Remove()) {
                if (full) DrawTagTotals(basepath, *tags, false);
                next = Next::Redraw;
            } else {
                TheBios().SetCursorShape(0x06, 0x07);
                return SelectionEnd::Done;
            }
            break;
        case kKeyE:
        case kKeyLowerE:
            if (b.FileMode() && tags->NbTag >= 1) {
                b.PaintBar(b.attr);
                return SelectionEnd::EditTags;
            }
            next = Next::Nothing;
            break;
        case kKeyHome:
            b.Home();
            next = Next::Redraw;
            break;
        case kKeyUp:
            next = b.UpStep();
            break;
        case kKeyPgUp:
            b.paging = 1;
            next = b.UpStep();
            break;
        case kKeyEnd:
            b.End();
            next = Next::Redraw;
            break;
        case kKeyDown:
            next = b.DownStep();
            break;
        case kKeyPgDn:
            b.paging = 1;
            next = b.DownStep();
            break;
        case kKeyQuit:
            TheBios().SetCursorShape(0x06, 0x07);
            b.PaintBar(b.attr);
            return SelectionEnd::Done;
        default:
            next = Next::Nothing;
            if (b.finder) {
                bool quit = false;
                next = b.FindKey(key, &quit);
                if (quit) {
                    TheBios().SetCursorShape(0x06, 0x07);
                    b.PaintBar(b.attr);
                    return SelectionEnd::Done;
                }
            }
            break;
        }
        // The details gave way to a list key that draws nothing of its own.
        if (info.TakeDescriptionBack() && next == Next::Nothing) next = Next::ShowBar;
    }
}
