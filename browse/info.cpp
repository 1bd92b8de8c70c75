#include "browse/info.h"

#include "browse/help.h"
#include "platform/keys.h"

InfoAnswer InfoKeys::Key(int key, bool file_list, const FileEntry* under, const char* basepath) {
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
            return InfoAnswer::DescriptionBack;
        default:
            details_.Close();
            back_ = true;
            return InfoAnswer::NotMine;
        }
    }
    if ((key == kKeyV || key == kKeyLowerV) && file_list && under) {
        details_.Open(basepath, *under);
        return InfoAnswer::Done;
    }
    return InfoAnswer::NotMine;
}

bool InfoKeys::TakeDescriptionBack() {
    const bool b = back_;
    back_ = false;
    return b;
}
