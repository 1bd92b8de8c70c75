// A console without a terminal: the screen model is kept, keys are pushed in
// by tests. With no key left it answers Esc when asked to, so that a test
// that runs out of keys ends instead of waiting forever.
#pragma once
#include <deque>
#include <string_view>

#include "platform/console.h"

class HeadlessConsole : public Console {
  public:
    bool terminal = false;       // pretend an operator is there (pauses wait)
    bool esc_when_empty = false; // an empty queue reads as Esc
    std::deque<int> keys;

    bool has_terminal() const override { return terminal; }
    int poll_key() override {
        if (keys.empty()) return esc_when_empty ? 27 : -1;
        int k = keys.front();
        keys.pop_front();
        return k;
    }
    void wait_key(int) override {}
    void push(int key) { keys.push_back(key); }
    void push_text(std::string_view s) {
        for (char c : s)
            keys.push_back(static_cast<unsigned char>(c));
    }
};
