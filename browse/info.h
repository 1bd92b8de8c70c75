// The full key set's information keys in one place for the browser: ? for
// the help window, V for the details of the file under the bar (PgUp, PgDn
// scroll its archive's contents while they show), and the tag list's totals.
#pragma once

#include "browse/details.h"
#include "radb/entries.h"

enum class InfoAnswer {
    NotMine,         // the list's own key (or one it ignores)
    Done,            // taken: nothing else to draw
    DescriptionBack, // the details closed: the pane shows the description again
};

class InfoKeys {
  public:
    InfoKeys() = default;
    ~InfoKeys(); // a caller's Esc is no key again
    InfoKeys(const InfoKeys&) = delete;
    InfoKeys& operator=(const InfoKeys&) = delete;
    // `under` is the file under the bar in the file list, nullptr in the tag
    // list or an empty list.
    InfoAnswer Key(int key, bool file_list, const FileEntry* under, const char* basepath);
    // True once after the list took a key while the details showed: the
    // description has to come back even if the key draws nothing.
    bool TakeDescriptionBack();

  private:
    DetailsPane details_;
    bool back_ = false;
};
