// The details pane: the header record's fields in two columns, the keywords,
// then the archive's entries (name, size, date), a page at a time. The
// record's password is never read, only whether it has one.
#include "browse/details.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "browse/overlay.h"
#include "radb/filesra.h"

namespace {

// Fills an information pane from one file's record. Open gathers the record and the archive
// listing, draws the fixed rows once and remembers in first_row_ where the listing begins.
// DrawListing then paints the rows from there to the bottom, starting at entry top_, and Scroll
// moves top_ and calls it again. Scroll therefore works on the listing_ kept from the last Open
// and reads nothing from disk.
constexpr int kValueCol = 10;
constexpr int kSecondCol = 28;
constexpr int kKeywordRows = 3;
// An entry's row: the name, its size right-aligned, its date.
constexpr int kNameWidth = 24, kSizeCol = 25, kSizeWidth = 9, kDateCol = 35;

// A packed value of 0 means no date and gives "-". The buffer limits the text to 16 characters,
// which fits the 18 columns Pair has between kValueCol and kSecondCol.
std::string Date(uint32_t packed, bool with_time) {
    if (packed == 0) return "-";
    char out[17];
    FormatDosDate(packed, out, with_time);
    return out;
}

void Pair(int row, const char* label, const std::string& value, const char* label2,
          const std::string& value2) {
    PaneRow r;
    r.Text(label, kInfoLabel).At(kValueCol).Text(value);
    r.At(kSecondCol).Text(label2, kInfoLabel).Text(" ").Text(value2);
    r.Draw(row);
}

// The keywords, as many as fit on each row; returns the rows drawn.
int Keywords(int row, const FileDetails& d) {
    std::string line;
    int used = 0;
    // Once kKeywordRows rows are drawn this does nothing, so keywords that do not fit are dropped.
    // "none" appears only when the final flush finds no keyword at all.
    auto flush = [&](bool last) {
        if (used >= kKeywordRows) return;
        PaneRow r;
        if (used == 0) r.Text("Keywords", kInfoLabel);
        r.At(kValueCol).Text(line.empty() && used == 0 && last ? "none" : line);
        r.Draw(row + used++);
        line.clear();
    };
    const size_t room = static_cast<size_t>(kInfoPane.width - kValueCol);
    for (const auto& k : d.Keywords) {
        if (!k[0]) continue;
        std::string word(k);
        // The 1 is the space before the word. The line must not be empty, so a word wider than the
        // row gets its own row instead of an empty one before it.
        if (!line.empty() && line.size() + 1 + word.size() > room) flush(false);
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty() || used == 0) flush(true);
    return used;
}

std::string Summary(const ArchiveListing& l) {
    switch (l.status) {
    case ArchiveStatus::NotOnLine:
        return "not on line";
    case ArchiveStatus::NotArchive:
        return "not an archive";
    case ArchiveStatus::NoLister:
        return "cannot be listed here";
    case ArchiveStatus::Listed:
        break;
    }
    const size_t n = l.items.size();
    return l.format + ", " + std::to_string(n) + (n == 1 ? " entry" : " entries") +
           (l.more ? " and more" : "");
}

// What ends a listing that could not be read whole, or nothing.
const char* Ending(const ArchiveListing& l) {
    // Only one reason is given, damage first, because Scroll counts a single extra row for it.
    if (l.status != ArchiveStatus::Listed) return nullptr;
    if (l.damaged) return "(damaged: the rest cannot be read)";
    if (l.cut) return "(too long to read here)";
    if (l.more) return "(the first 1000 entries only)";
    return nullptr;
}

void Entry(int row, const ArchiveItem& it) {
    PaneRow r;
    r.Text(std::string_view(it.name).substr(0, kNameWidth), it.dir ? kInfoLabel : kInfoValue);
    char size[16] = "";
    // Nine digits fill kSizeWidth. From 1000000000 on, the size is shown in units of 2^20 bytes:
    // that value becomes 953 and prints as "953M", still nine columns wide. A negative size leaves
    // the column empty.
    if (it.size >= 0 && it.size < 1000000000)
        std::snprintf(size, sizeof size, "%*" PRId64, kSizeWidth, it.size);
    else if (it.size >= 0)
        std::snprintf(size, sizeof size, "%*" PRId64 "M", kSizeWidth - 1, it.size >> 20);
    r.At(kSizeCol).Text(size);
    if (it.has_mtime) {
        struct tm tm {};
        char date[32] = "";
        // Keeps the year within 0 to 9999, so it takes four digits; any other time leaves the date
        // empty.
        if (localtime_r(&it.mtime, &tm) && tm.tm_year >= -1900 && tm.tm_year < 8100)
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday);
        r.At(kDateCol).Text(date);
    }
    r.Draw(row);
}

} // namespace

// Looks in the directory of the current Area. An empty result means no name or no directory; the
// file itself is not checked for.
std::string FilePathOnDisk(const char* name) {
    std::string dir;
    if (!name || !*name) return {};
    if (AreaDirectory(BbsDirectory().c_str(), Area, &dir) != AreaDirResult::Found || dir.empty())
        return {};
    return dir + "/" + name;
}

void DetailsPane::Open(const char* basepath, const FileEntry& f) {
    // Zeroed fields then read as "-" for dates and "never" for the last download.
    if (!ReadFileDetails(basepath, Area, f.RecNo, &d_)) {
        // The header file went away: what the list itself knows.
        std::memset(&d_, 0, sizeof d_);
        std::memcpy(d_.Name, f.Name, sizeof d_.Name);
        d_.Name[sizeof d_.Name - 1] = 0;
        d_.Size = f.Size;
        d_.Downloads = f.Downloads;
        d_.Attr = f.Free;
        d_.FileDate = static_cast<uint32_t>(f.FileDate);
    }
    const std::string path = FilePathOnDisk(f.Name);
    listing_ = path.empty() ? ArchiveListing{} : ListArchive(path.c_str());
    open_ = true;
    top_ = 0;

    PaneRow up;
    up.Text("Uploader", kInfoLabel).At(kValueCol).Text(d_.Uploader);
    up.Draw(0);
    Pair(1, "Uploaded", Date(d_.UploadDate, true), "Downloads",
         std::to_string(static_cast<int>(d_.Downloads)));
    Pair(2, "File date", Date(d_.FileDate, true), "Size", std::to_string(d_.Size));
    Pair(3, "Last DL", d_.LastDownload ? Date(d_.LastDownload, true) : "never", "Cost",
         std::to_string(d_.Cost));
    Pair(4, "Free", (d_.Attr & 4) ? "yes" : "no", "Password", d_.HasPassword ? "yes" : "no");
    // Keywords takes one to three rows, so the listing starts at row 7, 8 or 9.
    int row = 5 + Keywords(5, d_);
    PaneRow head;
    head.Text("Contents", kInfoLabel).At(kValueCol).Text(Summary(listing_), kInfoKey);
    head.Draw(row++);
    first_row_ = row;
    DrawListing();
}

void DetailsPane::DrawListing() {
    const int n = static_cast<int>(listing_.items.size());
    const char* ending = Ending(listing_);
    for (int row = first_row_; row < kInfoPane.rows; row++) {
        const int i = top_ + row - first_row_;
        if (i < n) {
            Entry(row, listing_.items[static_cast<size_t>(i)]);
        } else {
            PaneRow r;
            // The ending sits right after the last entry. Rows beyond it are drawn empty, which
            // happens only when the listing is shorter than the pane.
            if (i == n && ending) r.Text(ending, kInfoLabel);
            r.Draw(row);
        }
    }
}

bool DetailsPane::Scroll(int pages) {
    if (!open_) return false;
    const int page = kInfoPane.rows - first_row_;
    // The rows listed: the entries and the line that ends a cut listing.
    const int total = static_cast<int>(listing_.items.size()) + (Ending(listing_) ? 1 : 0);
    int top = top_ + pages * page;
    // The last page stays full: with 25 rows, a page of 10 and top_ at 10, one page down gives 20,
    // cut to 15. A listing shorter than a page goes negative here, so the check for 0 must come
    // second.
    if (top > total - page) top = total - page;
    if (top < 0) top = 0;
    if (top == top_) return false;
    top_ = top;
    DrawListing();
    return true;
}
