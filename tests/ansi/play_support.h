// Shared pieces of the start-screen player's tests: a console that notes
// what the operator was shown when a key was read, and screen helpers.
#pragma once
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_console.h"
#include "platform/screen.h"

// Keys pushed in as with the headless console; each time a key is taken the
// text of line 25 (the pause prompt) and its first cell's attribute are
// noted. A wait that would last (no key, none coming) gives up after many
// rounds by pressing Esc itself and says so, so that no test can hang.
class PromptConsole : public HeadlessConsole {
  public:
    std::vector<std::string> prompts;
    std::vector<int> prompt_attrs;
    int presents = 0;
    int waits = 0;
    bool gave_up = false;

    PromptConsole() {
        terminal = true;
        esc_when_empty = false;
    }
    int poll_key() override {
        int k = HeadlessConsole::poll_key();
        if (k >= 0) {
            prompts.push_back(Trim(scr.row_text(25)));
            prompt_attrs.push_back(scr.at(0, 24).attr);
        }
        return k;
    }
    void wait_key(int) override {
        if (++waits > 1000) {
            gave_up = true;
            push(27);
        }
    }
    void present() override { presents++; }

    static std::string Trim(std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
};

// The 25 lines of a screen, trailing blanks removed.
inline std::vector<std::string> Lines(const Screen& s) {
    std::vector<std::string> v;
    for (int r = 1; r <= Screen::H; r++)
        v.push_back(PromptConsole::Trim(s.row_text(r)));
    return v;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string NumberedLines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; i++)
        s += "Line " + std::to_string(i) + "\n";
    return s;
}
