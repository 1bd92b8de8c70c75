/*
 * Offers a key first to the help window, then to the details pane, and hands the rest back to the
 * list; Esc counts as a key only while the details are open.
 */
#include "browse/info.h"

#include "browse/help.h"
#include "comm/input.h"
#include "platform/keys.h"

InfoAnswer InfoKeys::Key(int key, bool file_list, const FileEntry* under, const char* basepath) {
    // Tested before the details, so help shown over them leaves them open and still scrolling.
    if (key == kKeyHelp) {
        ShowHelp(file_list);
        return InfoAnswer::Done;
    }
    if (details_.open()) {
        switch (key) {
        case kKeyPgUp:
            details_.Scroll(-1);
            return InfoAnswer::Done;
        case kKeyPgDn:
            details_.Scroll(1);
            return InfoAnswer::Done;
        case kKeyV:
        case kKeyLowerV:
        case kKeyEsc:
            details_.Close();
            SetEscKey(false);
            return InfoAnswer::DescriptionBack;
        default:
            details_.Close();
            SetEscKey(false);
            // NotMine cannot also ask for the description, so the flag carries that request.
            back_ = true;
            return InfoAnswer::NotMine;
        }
    }
    if ((key == kKeyV || key == kKeyLowerV) && file_list && under) {
        details_.Open(basepath, *under);
        // The caller's Esc closes the details, so it is a key while they show.
        SetEscKey(true);
        return InfoAnswer::Done;
    }
    return InfoAnswer::NotMine;
}

InfoKeys::~InfoKeys() {
    SetEscKey(false);
}

bool InfoKeys::TakeDescriptionBack() {
    const bool b = back_;
    // Cleared on reading, so one closing brings one redraw.
    back_ = false;
    return b;
}
