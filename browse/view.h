// The file list's views (QRIX_KEYS=full): the files whose name or
// description contains a text, the files new since the caller's last call,
// and the list in another order. A view is a list of entries over the same
// files, each keeping its record number, so that a tag made in any view
// names the right record. The search and the new-files view look at every
// offered record of the area (up to 65,535) and show the first 500 matches.
#pragma once
#include <cstddef>
#include <cstdint>

#include "radb/areafiles.h"
#include "radb/entries.h"

// The orders the file list can be shown in, in the order T steps through.
enum class SortOrder : uint8_t { kStored, kName, kNewest, kMostDownloaded, kLargest };

// The caller's last call, as a DOS packed date; 0 when the drop file has
// none. Set once a visit, before browsing.
void SetLastCall(uint16_t dosdate);
uint16_t LastCall();

// A byte of the PC character set with its case folded (capitals to small
// letters, the accented capitals the set has among them).
uint8_t FoldCp437(uint8_t b);

constexpr int kFindTextMax = 30; // characters of a search text

class Finder {
  public:
    Finder() = default;
    ~Finder();
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    // A new showing of the file list: the plain list, no view, no prompt.
    void Begin(const char* basepath, NameSlot* list, FileEntry* files, int count, TagTable* tags);
    // A view is on (a search text or its prompt, new files, an order).
    bool On() const;
    // What the list shows now: the view's entries, or the plain list.
    NameSlot* List() { return On() ? shown_list_ : list_; }
    FileEntry* Files() { return On() ? shown_files_ : files_; }
    int Count() const { return On() ? nshown_ : count_; }
    // The index of record `recno` in what the list shows, or -1.
    int IndexOf(int16_t recno);

    // What a key did.
    enum class Did { kNothing, kNote, kChanged };
    // N: only the new files, or all files again.
    Did NewFiles();
    // T: the next order.
    Did NextSort();

    // "/": the search prompt opens on the text in force.
    void OpenPrompt();
    bool Prompting() const { return prompting_; }
    // A key at the prompt (Input in text entry).
    enum class Typed { kNothing, kNarrowed, kKept, kCancelled, kQuit };
    Typed Type(int key);

    // The pane for entry `index` of the view (its description, the search
    // text marked) and the view's three lines.
    void DrawPane(int index);
    // A short note on the pane's last row.
    void Note(const char* text);
    // The tag marks of the plain list and of the view, from the tags.
    void Marks();
    // Everything a visit read let go.
    void Clear();

  private:
    bool Load();
    void Rebuild();
    bool Matches(int i) const;
    bool Contains(const uint8_t* hay, size_t n) const;
    void Fold();
    void Line(int row, const char* text);
    int FromUtf8(uint8_t b);

    const char* basepath_ = nullptr;
    NameSlot* list_ = nullptr;
    FileEntry* files_ = nullptr;
    int count_ = 0;
    TagTable* tags_ = nullptr;

    // Read once a visit, on the first view.
    AreaFiles area_;
    DescMap desc_;
    bool loaded_ = false;
    uint16_t* all_ = nullptr;   // the matches, in the stored order
    uint16_t* order_ = nullptr; // the matches in the view's order
    int nall_ = 0;
    // What all_ holds: every offered record matching these (narrowing from
    // there needs no other record), or only the plain list.
    bool all_wide_ = false;
    bool all_new_ = false;
    uint8_t all_text_[kFindTextMax + 1] = {};
    int all_tlen_ = 0;

    uint8_t text_[kFindTextMax + 1] = {}; // as typed
    uint8_t folded_[kFindTextMax + 1] = {};
    int tlen_ = 0;
    uint8_t variants_[4] = {}; // the bytes that fold to the text's first
    int nvariants_ = 0;
    bool new_only_ = false;
    SortOrder sort_ = SortOrder::kStored;
    bool prompting_ = false;
    // A UTF-8 caller's character arriving byte by byte.
    uint8_t utf8_[4] = {};
    int utf8_len_ = 0, utf8_need_ = 0;

    NameSlot shown_list_[MAX_FILES] = {};
    FileEntry shown_files_[MAX_FILES] = {};
    uint16_t shown_index_[MAX_FILES] = {}; // into area_
    int nshown_ = 0;
    int total_ = 0; // matches before the first 500 were taken
};

// The visit's finder: what it read stays for the whole visit.
Finder& TheFinder();
// A new visit: nothing of the last one's views.
void ResetFinder();
