// The file list's views: search as the caller types, new files since the
// last call, sort orders. The area's records are read and its description
// file mapped once a visit, on the first view; each keystroke of a search
// then looks only at memory, and a text that grows looks only at the files
// that matched before.
#include "browse/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browse/layout.h"
#include "browse/showdesc.h"
#include "comm/fossil.h"
#include "comm/input.h"
#include "comm/line_state.h"
#include "comm/linemode.h"
#include "comm/output.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace {

// Keeps one filtered and sorted view of an area's files and draws its description pane. A key goes
// to Type, NewFiles or NextSort, which change the search text, the date filter or the order;
// Rebuild then collects the matching record positions, sorts them and fills the shown arrays that
// List, Files and Count hand out. Load must succeed before Rebuild, since that writes into the
// arrays Load allocates. Begin sets the plain list and drops the view but keeps the loaded
// records, while Clear frees those too. The date here is shared by the filter and the pane's
// heading.
uint16_t g_last_call = 0;

// Maps a byte to its lower-case form, so two bytes are equal without regard to case when their
// entries are equal. A byte with no small letter maps to itself.
struct FoldTable {
    uint8_t to[256];
    FoldTable() {
        for (int b = 0; b < 256; b++)
            to[b] = static_cast<uint8_t>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        // The PC character set's capitals that have their small letter in it.
        const uint8_t pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                    {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4},
                                    {0xE4, 0xE5}, {0xE8, 0xED}};
        for (const auto& p : pairs)
            to[p[0]] = p[1];
    }
};
const FoldTable kFold;

void SetColour(const AnsiColour& c) {
    chcoul(c.fg, c.bg, c.bright);
}

// The callback WritePaneText calls at the edges of a marked run; off goes back to the colour
// DrawPane set before the text.
void MatchColour(bool on) {
    SetColour(on ? kViewPalette.match : kPalette.status);
}

// 1,234,567
void Thousands(char* out, size_t cap, long n) {
    char digits[24];
    int len = std::snprintf(digits, sizeof digits, "%ld", n);
    size_t o = 0;
    // Both bounds leave room for the closing zero, and a comma is written only if a digit fits
    // after it. For 1234567 the commas come at i = 1 and i = 4, with six and three digits left.
    // cap must be at least 1.
    for (int i = 0; i < len && o + 1 < cap; i++) {
        if (i > 0 && (len - i) % 3 == 0 && o + 2 < cap) out[o++] = ',';
        out[o++] = digits[i];
    }
    out[o] = 0;
}

const char* SortLabel(SortOrder s) {
    switch (s) {
    case SortOrder::kName:
        return "by name";
    case SortOrder::kNewest:
        return "newest upload first";
    case SortOrder::kMostDownloaded:
        return "most downloaded first";
    case SortOrder::kLargest:
        return "largest first";
    // The stored order has no label; DrawPane tests for the empty string and leaves the line
    // blank.
    default:
        return "";
    }
}

// Compares folded bytes as unsigned values, so README and readme are equal and accented letters
// sort after the ASCII ones. It stops at a zero or after 13 bytes, so a full slot without a
// terminator is not overrun.
int CompareNames(const char* a, const char* b) {
    for (int i = 0; i < 13; i++) {
        const uint8_t x = kFold.to[static_cast<uint8_t>(a[i])];
        const uint8_t y = kFold.to[static_cast<uint8_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

} // namespace

void SetLastCall(uint16_t dosdate) {
    g_last_call = dosdate;
}

uint16_t LastCall() {
    return g_last_call;
}

uint8_t FoldCp437(uint8_t b) {
    return kFold.to[b];
}

Finder::~Finder() {
    Clear();
}

void Finder::Clear() {
    area_.Clear();
    desc_.Clear();
    std::free(all_);
    std::free(order_);
    all_ = order_ = nullptr;
    loaded_ = false;
    nall_ = 0;
    all_wide_ = false;
    // With null arguments this also drops the pointers to the caller's list, files and tags, which
    // the finder does not own.
    Begin(nullptr, nullptr, nullptr, 0, nullptr);
}

void Finder::Begin(const char* basepath, NameSlot* list, FileEntry* files, int count,
                   TagTable* tags) {
    basepath_ = basepath;
    list_ = list;
    files_ = files;
    // The count is held to 0..MAX_FILES because Marks and IndexOf walk the caller's arrays by it.
    count_ = count < 0 ? 0 : count > MAX_FILES ? MAX_FILES : count;
    tags_ = tags;
    tlen_ = 0;
    new_only_ = false;
    sort_ = SortOrder::kStored;
    prompting_ = false;
    nshown_ = total_ = 0;
}

bool Finder::On() const {
    return prompting_ || tlen_ > 0 || new_only_ || sort_ != SortOrder::kStored;
}

bool Finder::Load() {
    // A failed load leaves this false, so the next view key tries again.
    if (loaded_) return true;
    if (!basepath_ || !area_.Read(basepath_)) return false;
    desc_.Map(basepath_); // without it, names alone are searched
    // The extra element keeps an empty area from asking malloc for zero bytes, which may return
    // null and would look like a failure.
    const size_t cap = static_cast<size_t>(area_.Count() + 1) * sizeof(uint16_t);
    all_ = static_cast<uint16_t*>(std::malloc(cap));
    order_ = static_cast<uint16_t*>(std::malloc(cap));
    if (!all_ || !order_) {
        Clear();
        return false;
    }
    loaded_ = true;
    return true;
}

void Finder::Fold() {
    nvariants_ = 0;
    for (int i = 0; i < tlen_; i++)
        folded_[i] = kFold.to[text_[i]];
    if (tlen_ == 0) return;
    // Collects the bytes that fold to the text's first one, for "a" both 41h and 61h, so that
    // Contains can let memchr find candidates.
    for (int b = 0; b < 256 && nvariants_ < 4; b++)
        if (kFold.to[b] == folded_[0]) variants_[nvariants_++] = static_cast<uint8_t>(b);
}

// Answers yes or no, not where: it runs through the text once for each variant of the first byte,
// so the first hit found need not be the leftmost. The folded text and its variants must be
// current, which Rebuild sees to by calling Fold first.
bool Finder::Contains(const uint8_t* hay, size_t n) const {
    const size_t m = static_cast<size_t>(tlen_);
    if (m == 0) return true;
    if (n < m) return false;
    const uint8_t* last = hay + (n - m); // the last place a match can begin
    for (int v = 0; v < nvariants_; v++) {
        const uint8_t* p = hay;
        while (p <= last) {
            // The search stops at last, so the comparison below stays inside the text: with n = 10
            // and m = 3 a match can begin at 0 to 7, eight places.
            const void* q = std::memchr(p, variants_[v], static_cast<size_t>(last - p) + 1);
            if (!q) break;
            p = static_cast<const uint8_t*>(q);
            size_t k = 1;
            while (k < m && kFold.to[p[k]] == folded_[k])
                k++;
            if (k == m) return true;
            p++;
        }
    }
    return false;
}

bool Finder::Matches(int i) const {
    const AreaFile& f = area_[i];
    // The upper half of Uploaded is compared with the packed date, which grows with time because
    // year, month and day run from high bits to low. Files dated the day of the last call still
    // count as new.
    if (new_only_ && (f.Uploaded >> 16) < g_last_call) return false;
    if (tlen_ == 0) return true;
    if (Contains(reinterpret_cast<const uint8_t*>(f.Name), std::strlen(f.Name))) return true;
    const uint8_t* text;
    // Held to the length the pane can take, so a hit is not reported from text beyond what
    // DrawPane copies.
    size_t n = desc_.Text(f.DescPtr, f.DescEnd, kPaneTextMax, &text);
    return Contains(text, n);
}

void Finder::Rebuild() {
    const bool wide = tlen_ > 0 || new_only_;
    desc_.Refresh();
    Fold();
    if (!wide) {
        // The plain list in another order: the same first files.
        nall_ = std::min(count_, area_.Count());
        for (int i = 0; i < nall_; i++)
            all_[i] = static_cast<uint16_t>(i);
        // Marks the array as a partial set, so the next search scans the whole area instead of
        // narrowing these few.
        all_wide_ = false;
    } else {
        // A text that grows keeps only files that matched its beginning.
        const bool narrow = all_wide_ && all_new_ == new_only_ && all_tlen_ <= tlen_ &&
                            std::memcmp(all_text_, folded_, static_cast<size_t>(all_tlen_)) == 0;
        int n = 0;
        // Narrowing compacts all_ in place, which works because n never passes j. Going from "ab"
        // to "abc" takes this path; Backspace or a changed new-files filter makes the test fail
        // and scans every record again.
        if (narrow) {
            for (int j = 0; j < nall_; j++)
                if (Matches(all_[j])) all_[n++] = all_[j];
        } else {
            for (int i = 0; i < area_.Count(); i++)
                if (Matches(i)) all_[n++] = static_cast<uint16_t>(i);
        }
        nall_ = n;
        all_wide_ = true;
        all_new_ = new_only_;
        all_tlen_ = tlen_;
        std::memcpy(all_text_, folded_, static_cast<size_t>(tlen_));
    }
    total_ = nall_;
    const int take = std::min(nall_, MAX_FILES);
    const uint16_t* pick = all_;
    // Sorting works on a copy because all_ must keep the stored order for the next narrowing.
    if (sort_ != SortOrder::kStored && nall_ > 0) {
        std::memcpy(order_, all_, static_cast<size_t>(nall_) * sizeof(uint16_t));
        const AreaFiles& a = area_;
        const SortOrder s = sort_;
        // Ties keep the stored order: the record's place decides last.
        auto before = [&a, s](uint16_t x, uint16_t y) {
            const AreaFile& f = a[x];
            const AreaFile& g = a[y];
            switch (s) {
            case SortOrder::kName: {
                int c = CompareNames(f.Name, g.Name);
                if (c != 0) return c < 0;
                break;
            }
            case SortOrder::kNewest:
                if (f.Uploaded != g.Uploaded) return f.Uploaded > g.Uploaded;
                break;
            // Compared as unsigned 16-bit numbers, so a count held as -1 ranks as 65,535; sizes
            // get the same treatment in 32 bits.
            case SortOrder::kMostDownloaded:
                if (f.Downloads != g.Downloads)
                    return static_cast<uint16_t>(f.Downloads) > static_cast<uint16_t>(g.Downloads);
                break;
            case SortOrder::kLargest:
                if (f.Size != g.Size)
                    return static_cast<uint32_t>(f.Size) > static_cast<uint32_t>(g.Size);
                break;
            default:
                break;
            }
            return x < y;
        };
        // Only the first take places are put in order, which is all the list can show. The sort is
        // not stable, hence the comparison of positions for ties.
        std::partial_sort(order_, order_ + take, order_ + nall_, before);
        pick = order_;
    }
    nshown_ = take;
    for (int k = 0; k < take; k++) {
        const AreaFile& f = area_[pick[k]];
        std::memcpy(shown_list_[k], f.Name, sizeof(NameSlot));
        FileEntry& e = shown_files_[k];
        std::memcpy(e.Name, f.Name, sizeof e.Name);
        e.Free = f.Free;
        e.Tagged = 0;
        e.Downloads = f.Downloads;
        // A record number above 32,767 turns negative here, 40,000 into -25,536; IndexOf compares
        // the same 16-bit form, so it is still found.
        e.RecNo = static_cast<int16_t>(f.RecNo);
        e.Size = f.Size;
        e.FileDate = f.FileDate;
        e.DescPtr = f.DescPtr;
        // Keeps the way back from a shown row to its area record, where DrawPane finds both ends
        // of the description.
        shown_index_[k] = pick[k];
    }
    Marks();
}

// Clears the marks first and sets them again from the tags, so a removed tag loses its mark. Tags
// are matched by area and by name without regard to case. The caller's files array must hold
// MAX_FILES entries, since all of them are cleared whatever the count.
void Finder::Marks() {
    if (!tags_) return;
    auto mark = [this](const NameSlot* names, FileEntry* files, int n, int clear) {
        for (int i = 0; i < clear; i++)
            files[i].Tagged = 0;
        for (int t = 0; t < tags_->NbTag && t < MAX_TAGS; t++) {
            if (tags_->entry[t].Area != Area) continue;
            for (int i = 0; i < n; i++)
                if (strncasecmp(names[i], tags_->entry[t].Name, 13) == 0) files[i].Tagged = 1;
        }
    };
    if (files_ && list_) mark(list_, files_, count_, MAX_FILES);
    mark(shown_list_, shown_files_, nshown_, nshown_);
}

int Finder::IndexOf(int16_t recno) {
    const FileEntry* f = Files();
    for (int i = 0; i < Count(); i++)
        if (f[i].RecNo == recno) return i;
    return -1;
}

Finder::Did Finder::NewFiles() {
    // These checks apply only when turning the filter on; turning it off needs no date.
    if (!new_only_) {
        if (PORT == -1) {
            Note("New files: not on a local call");
            return Did::kNote;
        }
        if (g_last_call == 0) {
            Note("New files: no date of the last call");
            return Did::kNote;
        }
    }
    if (!Load()) {
        Note("The area's files cannot be read");
        return Did::kNote;
    }
    new_only_ = !new_only_;
    Rebuild();
    return Did::kChanged;
}

Finder::Did Finder::NextSort() {
    if (!Load()) {
        Note("The area's files cannot be read");
        return Did::kNote;
    }
    // The step relies on the enum's values being consecutive with kLargest last; an order added
    // after it would not be reached.
    sort_ = sort_ == SortOrder::kLargest ? SortOrder::kStored
                                         : static_cast<SortOrder>(static_cast<int>(sort_) + 1);
    Rebuild();
    return Did::kChanged;
}

void Finder::OpenPrompt() {
    if (!Load()) {
        Note("The area's files cannot be read");
        return;
    }
    prompting_ = true;
    utf8_need_ = utf8_len_ = 0;
    // Needed even with no text: an open prompt alone makes On() true, so the list is now read from
    // the shown arrays, which must be filled.
    Rebuild();
}

// A caller whose text goes out as UTF-8 types UTF-8: a character's bytes
// are gathered and the whole character taken as its byte of the PC
// character set, or dropped when the set has none. -1 while a character is
// incomplete or was dropped.
int Finder::FromUtf8(uint8_t b) {
    if (b < 0x80) {
        utf8_need_ = 0;
        return b;
    }
    // A lead byte starts afresh and drops any unfinished character. The need is at most 4, the
    // size of utf8_. For C3h A9h the first byte returns -1 and the second completes the character,
    // which is byte 82h of the set.
    if (b >= 0xC0) {
        utf8_len_ = 0;
        utf8_need_ = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    } else if (utf8_need_ == 0) {
        return -1; // a continuation byte without its start
    }
    utf8_[utf8_len_++] = b;
    if (utf8_len_ < utf8_need_) return -1;
    const std::string got(reinterpret_cast<const char*>(utf8_), static_cast<size_t>(utf8_len_));
    utf8_need_ = utf8_len_ = 0;
    for (int c = 0x80; c < 0x100; c++)
        if (Cp437ToUtf8(static_cast<uint8_t>(c)) == got) return c;
    return -1;
}

Finder::Typed Finder::Type(int key) {
    if (key == kKeyQuit) {
        prompting_ = false;
        return Typed::kQuit;
    }
    // Enter on an empty text counts as Esc, since there is no search to keep.
    if (key == kKeyEsc || (key == kKeyEnter && tlen_ == 0)) {
        // The whole list again: the search is off, the other views stay.
        prompting_ = false;
        tlen_ = 0;
        Rebuild();
        return Typed::kCancelled;
    }
    // No rebuild is needed, because the shown arrays already match the text after the last
    // keystroke.
    if (key == kKeyEnter) {
        prompting_ = false;
        return Typed::kKept;
    }
    if (key == kKeyBackspace || key == kKeyDel) {
        if (tlen_ == 0) return Typed::kNothing;
        tlen_--;
        Rebuild();
        return Typed::kNarrowed;
    }
    // Negative values down to -128 are let in as bytes of a signed char, so -126 becomes 82h;
    // other values are not characters.
    if (key < -128 || key > 255) return Typed::kNothing;
    uint8_t b = static_cast<uint8_t>(key & 0xFF);
    if (LineUtf8()) {
        const int c = FromUtf8(b);
        if (c < 0) return Typed::kNothing;
        b = static_cast<uint8_t>(c);
    }
    // Text is data: no control byte is taken, none is ever shown.
    if (b < 0x20 || b == 0x7F) return Typed::kNothing;
    if (tlen_ >= kFindTextMax) return Typed::kNothing;
    text_[tlen_++] = b;
    Rebuild();
    return Typed::kNarrowed;
}

void Finder::Line(int row, const char* text) {
    SetColour(kViewPalette.lines);
    position(kViewLines.col, row);
    int n = 0;
    for (; n < kViewLines.width && text[n]; n++)
        envoi(SafeByte(static_cast<uint8_t>(text[n])), 1);
    // Padding to the full width wipes what a longer text left on the row.
    for (; n < kViewLines.width; n++)
        envoi(' ', 1);
}

// Shares the row with the file count, so the next DrawPane replaces the note.
void Finder::Note(const char* text) {
    Line(kViewLines.count_line, text);
}

void Finder::DrawPane(int index) {
    desc_.Refresh();
    BlankPane();
    Fsl_Flush_Output();
    SetColour(kPalette.status);
    if (index >= 0 && index < nshown_ && loaded_) {
        const AreaFile& f = area_[shown_index_[index]];
        // Zeroed in full: at most 720 bytes are copied in, and the zeros after them are what stops
        // WritePaneText.
        uint8_t buf[kPaneTextBuf] = {};
        uint8_t mark[kPaneTextBuf] = {};
        const uint8_t* text;
        size_t n = desc_.Text(f.DescPtr, f.DescEnd, kPaneTextMax, &text);
        if (n) std::memcpy(buf, text, n);
        const size_t m = static_cast<size_t>(tlen_);
        if (m > 0) {
            for (size_t p = 0; p + m <= n;) {
                size_t k = 0;
                while (k < m && kFold.to[buf[p + k]] == folded_[k])
                    k++;
                if (k == m) {
                    std::memset(mark + p, 1, m);
                    // Moves past the whole hit, so marks do not overlap: "ana" in "banana" is
                    // marked once, from position 1.
                    p += m;
                } else {
                    p++;
                }
            }
        }
        WritePaneText(buf, kViewLines.text_rows, m > 0 ? mark : nullptr, MatchColour);
        // Set again because the text can end inside a marked run, and WritePaneText then returns
        // without calling colour(false).
        SetColour(kPalette.status);
    }

    char line[96];
    // The length is passed to the format because text_ is not terminated: after Backspace the
    // removed byte is still in it.
    if (prompting_ || tlen_ > 0)
        std::snprintf(line, sizeof line, "Find: %.*s%s", tlen_, reinterpret_cast<char*>(text_),
                      prompting_ ? "_" : "");
    else
        line[0] = 0;
    Line(kViewLines.find_line, line);

    const char* label = SortLabel(sort_);
    if (new_only_) {
        // Unpacks day, month and years since 1980: 9839 is month 3, day 15, year 19, shown as
        // 03-15-99. The remainder turns 2004 into 04.
        const unsigned d = g_last_call;
        std::snprintf(line, sizeof line, "New since %02u-%02u-%02u%s%s", (d >> 5) & 15u, d & 31u,
                      ((d >> 9) + 80u) % 100u, *label ? ", " : "", label);
    } else if (*label) {
        std::snprintf(line, sizeof line, "Sorted: %s", label);
    } else {
        line[0] = 0;
    }
    Line(kViewLines.view_line, line);

    char num[16];
    if (total_ > MAX_FILES) {
        Thousands(num, sizeof num, total_);
        std::snprintf(line, sizeof line, "first %d of %s: type more", MAX_FILES, num);
    } else if (nshown_ == 0) {
        std::snprintf(line, sizeof line, "No files");
    } else {
        Thousands(num, sizeof num, nshown_);
        std::snprintf(line, sizeof line, "%s file%s", num, nshown_ == 1 ? "" : "s");
    }
    Line(kViewLines.count_line, line);
}

Finder& TheFinder() {
    static Finder f;
    return f;
}

void ResetFinder() {
    TheFinder().Clear();
}
