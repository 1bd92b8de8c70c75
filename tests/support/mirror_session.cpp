/*
 * Plays a random caller against the door's main flow in this process and checks that both ends
 * show the same screen. The work is done in the line's on_idle callback, which runs while the door
 * waits: it feeds the newly sent bytes to the caller's terminal, compares, records cursor and
 * colours, then queues the next keys. The first failure, or the last key spent, drops the carrier,
 * which lets the door's main function return and the loop end. Keys and bursts come from one
 * seeded generator, so a seed repeats its choices.
 */
#include "tests/support/mirror_session.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <random>

#include "door/door_main.h"
#include "door/globals.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/headless_console.h"
#include "platform/stop.h"
#include "tests/support/recording_fossil.h"

namespace {

// blink: bit 7 (blink, or a bright background) is counted too.
bool SameLook(Cell a, Cell b, bool blink) {
    // Masks for what can be seen: without `blink`, bit 7 is dropped from both. A blank shows no
    // foreground, so spaces in 0x17 and 0x14 look alike while an A in those two does not. The
    // characters must still be equal: a space against a 0 is a difference.
    const int bg = blink ? 0xF0 : 0x70, all = blink ? 0xFF : 0x7F;
    if (a.ch != b.ch) return false;
    if (a.ch == ' ' || a.ch == 0 || a.ch == 255) return (a.attr & bg) == (b.attr & bg);
    return (a.attr & all) == (b.attr & all);
}

std::string Utf8Row(const Screen& s, int row1) {
    std::string out;
    for (int x = 0; x < Screen::W; x++)
        out += Cp437ToUtf8(s.at(x, row1 - 1).ch);
    return out;
}

// The same row for a caller's terminal, of either kind, which offers cell() where Screen has at().
template <class C> std::string Utf8Row(const C& c, int row1) {
    std::string out;
    for (int x = 0; x < Screen::W; x++)
        out += Cp437ToUtf8(c.cell(x, row1 - 1).ch);
    return out;
}

template <class C>
std::string Difference(const C& caller, const Screen& local, int from, int to, bool blink) {
    // Lines count from 1 and both ends are included, while cells count from 0, hence the r - 1.
    // Only the first difference in reading order is reported.
    for (int r = from; r <= to; r++)
        for (int x = 0; x < Screen::W; x++) {
            Cell c = caller.cell(x, r - 1), l = local.at(x, r - 1);
            if (SameLook(c, l, blink)) continue;
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "line %d col %d: caller %02X attr %02X, operator %02X attr %02X\n", r,
                          x + 1, c.ch, c.attr, l.ch, l.attr);
            return buf + std::string("caller:   |") + Utf8Row(caller, r) + "|\noperator: |" +
                   Utf8Row(local, r) + "|\n";
        }
    return {};
}

// The caller's keys: what a caller's terminal sends for each, drawn with
// these weights. q ends a visit (or leaves the tag list), so it is rare.
struct Key {
    const char* bytes;
    int weight;
};
// These weights add up to 43, so with no other keys a space is drawn about 8 times in 43.
const Key kKeys[] = {
    {" ", 8},      {"\r", 3},     {"2", 4}, {"8", 4}, {"4", 2},      {"6", 2},
    {"A", 1},      {"B", 1},      {"C", 1}, {"D", 1}, {"\x1b[A", 2}, {"\x1b[B", 2},
    {"\x1b[C", 1}, {"\x1b[D", 1}, {"G", 1}, {"H", 1}, {"I", 1},      {"O", 1},
    {"P", 1},      {"E", 2},      {"e", 1}, {"x", 1}, {"1", 1},
};

// The finding keys and what a caller types at the search prompt: plain and
// PC letters of both cases, Backspace and DEL, Esc alone, and bytes that
// must stay data (control bytes, a clear-screen sequence, a bell).
const Key kFindingKeys[] = {
    {"/", 5},    {"N", 2},    {"n", 1},       {"T", 4},    {"t", 2},
    {"\x7f", 3}, {"\b", 2},   {"\x1b", 2},    {"i", 3},    {"l", 2},
    {"s", 2},    {"z", 1},    {"F", 2},       {"\x84", 1}, {"\x8e", 1},
    {"\x01", 1}, {"\x07", 1}, {"\x1b[2J", 1}, {"\x9b", 1}, {"\x1b[1;31m", 1},
};

// A space is spelled out too, as <20>, so it can be seen in a message; the up arrow reads <1B>[A.
std::string Visible(const std::string& bytes) {
    std::string out;
    char b[8];
    for (unsigned char c : bytes) {
        if (c > 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(b, sizeof b, "<%02X>", c);
            out += b;
        }
    }
    return out;
}

// Letters go line by line without separators, so the cell at x, y is at index y * Screen::W + x.
// DefaultColourDifference divides the index back into line and column.
std::string DefaultColours(const VtermScreen& vt) {
    std::string out;
    out.reserve(24 * Screen::W);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < Screen::W; x++) {
            const uint8_t ch = vt.cell(x, y).ch;
            // The same three blanks as in SameLook: their foreground cannot be seen and is not
            // reported.
            const bool blank = ch == ' ' || ch == 0 || ch == 255;
            const bool fg = !blank && vt.default_fg(x, y), bg = vt.default_bg(x, y);
            out += fg && bg ? 'B' : fg ? 'f' : bg ? 'b' : '.';
        }
    return out;
}

} // namespace

std::string DefaultColourDifference(const MirrorOutcome& a, const MirrorOutcome& b) {
    // With a different number of waits the sessions cannot be paired wait by wait, so only the
    // counts are told.
    if (a.defaults.size() != b.defaults.size())
        return "waits: " + std::to_string(a.defaults.size()) + " against " +
               std::to_string(b.defaults.size());
    for (size_t w = 0; w < a.defaults.size(); w++) {
        const std::string &p = a.defaults[w], &q = b.defaults[w];
        for (size_t i = 0; i < p.size() && i < q.size(); i++) {
            if (p[i] == q[i]) continue;
            const size_t row = i / Screen::W;
            char buf[160];
            std::snprintf(buf, sizeof buf, "wait %zu, line %zu col %zu: '%c' against '%c'\n", w,
                          row + 1, i % Screen::W + 1, p[i], q[i]);
            return buf + std::string("first:  |") + p.substr(row * Screen::W, Screen::W) +
                   "|\nsecond: |" + q.substr(row * Screen::W, Screen::W) + "|\n";
        }
    }
    return {};
}

std::string ScreenDifference(const VtermScreen& caller, const Screen& local, int from, int to) {
    return Difference(caller, local, from, to, false);
}
std::string ScreenDifference(const AvatarScreen& caller, const Screen& local, int from, int to) {
    return Difference(caller, local, from, to, false);
}

MirrorOutcome RunMirrorSession(const MirrorSession& s) {
    MirrorOutcome o;
    rec::BbsFixture bbs;
    bbs.AddArea(1, s.files);
    if (s.prepare) s.prepare(bbs);
    if (!s.tags.empty()) bbs.WriteTagList(s.tags);
    const std::string doordir = bbs.root.path() + "/door";
    rec::MakeDirs(doordir);
    if (!s.start_screen.empty()) rec::WriteFile(doordir + "/tag.ans", s.start_screen);
    const std::string exe = doordir + "/qrix";
    rec::ScopedEnv ra("RA", bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(bbs.nodedir);

    // Both terminals live outside the visit loop, so a new visit draws over what the last one
    // left, as on a real caller's screen.
    VtermScreen ansi;
    AvatarScreen avt;
    // Bytes sent pile up for the caller's screen, the caller's keys are
    // queued, and a wait for a key is where the screens are compared.
    RecordingFossil line;
    line.record_calls = false;
    line.pace_bps = s.pace_bps;
    std::mt19937 rng(s.seed);
    // One table for the door's own keys, the session's extra ones and, on request, the finding
    // keys. The total is summed after all are in, since next_key draws below it.
    std::vector<std::pair<std::string, int>> weighted;
    for (const Key& k : kKeys)
        weighted.emplace_back(k.bytes, k.weight);
    weighted.insert(weighted.end(), s.extra_keys.begin(), s.extra_keys.end());
    if (s.finding)
        for (const Key& k : kFindingKeys)
            weighted.emplace_back(k.bytes, k.weight);
    int total_weight = 0;
    for (const auto& k : weighted)
        total_weight += k.second;
    // The help window's check: 1 once a lone ? went out, 2 once a lone key
    // followed it; `before_help` is the screen the ? was typed on.
    int help_stage = 0;
    Screen before_help;
    std::deque<std::string> recent; // the last keys, for the failure message

    // Feeds only what was sent since the last comparison, then empties the buffer so that no byte
    // is fed twice. The terminals keep their state between calls, so a sequence may span two
    // waits.
    auto caller_diff = [&](const Screen& local) {
        o.bytes += line.sent.size();
        if (s.avatar) {
            avt.feed(line.sent);
        } else if (s.utf8) {
            ansi.feed_utf8(line.sent);
        } else {
            ansi.feed(line.sent);
        }
        line.sent.clear();
        return s.avatar ? Difference(avt, local, 1, 24, s.blink)
                        : Difference(ansi, local, 1, 24, s.blink);
    };
    auto next_key = [&]() {
        const auto r = static_cast<uint32_t>(rng());
        // About one key in 160 is a q, outside the weights.
        if (r % 160 == 0) return std::string("q");
        // Walks the table, taking off each weight passed. With a space at 8 and Enter at 3 in
        // front, a draw of 9 passes the space, leaves 1 and picks Enter.
        int w = static_cast<int>((r >> 8) % static_cast<uint32_t>(total_weight));
        for (const auto& k : weighted) {
            if (w < k.second) return k.first;
            w -= k.second;
        }
        return std::string(" ");
    };

    while (o.failure.empty() && o.keys_sent < s.keys) {
        o.visits++;
        // Lives for one visit only, while the globals and the callback refer to it; they are
        // cleared at the end of the loop body, before it goes.
        HeadlessConsole con; // a new door process: a new operator's screen
        SetConsole(&con);
        SetFossil(&line);
        SetBios(nullptr);
        ClearStop();
        line.carrier = true;
        // Keys typed ahead and not read in the last visit must not reach this one. line.sent is
        // not cleared here: bytes sent after the last wait belong on the caller's screen too.
        line.rx.clear();
        bbs.WriteExitInfo(s.baud, s.name, s.location, s.avatar ? 2 : 0, 1, s.last_call);
        if (s.setting) s.setting();
        line.on_idle = [&]() {
            if (o.compared++ == 0) o.first = con.scr;
            if (s.watch) s.watch(con.scr);
            // Compared before any new key is queued, so both screens show the result of the same
            // keys.
            std::string d = caller_diff(con.scr);
            o.cursors.emplace_back(s.avatar ? avt.cursor_x() : ansi.cursor_x(),
                                   s.avatar ? avt.cursor_y() : ansi.cursor_y());
            // Only the ANSI terminal is asked: AvatarScreen has no query for default colours.
            if (!s.avatar) o.defaults.push_back(DefaultColours(ansi));
            if (!d.empty()) {
                std::string keys;
                for (auto& k : recent)
                    keys += "[" + Visible(k) + "] ";
                char head[120];
                std::snprintf(head, sizeof head, "visit %d, after %d keys (last ones: ", o.visits,
                              o.keys_sent);
                o.failure = head + keys + "):\n" + d;
            }
            // A sequence the door has no key for reaches no one: the window
            // is still there, waiting for a key.
            if (help_stage == 2 && con.scr.row_text(2).find("Keys of the") != std::string::npos)
                help_stage = 1;
            // Stricter than the caller's comparison: it takes Screen::H rows and the cells' own
            // equality, without the allowance for blanks. It looks at the operator's screen alone.
            if (help_stage == 2 && o.failure.empty()) {
                for (int y = 0; y < Screen::H && o.failure.empty(); y++)
                    for (int x = 0; x < Screen::W; x++)
                        if (!(con.scr.at(x, y) == before_help.at(x, y))) {
                            o.failure = "visit " + std::to_string(o.visits) + ": line " +
                                        std::to_string(y + 1) + " col " + std::to_string(x + 1) +
                                        " differs after the help window closed\nbefore: |" +
                                        Utf8Row(before_help, y + 1) + "|\nafter:  |" +
                                        Utf8Row(con.scr, y + 1) + "|\nkeys: " + [&] {
                                            std::string k;
                                            for (auto& r : recent)
                                                k += "[" + Visible(r) + "] ";
                                            return k;
                                        }();
                            break;
                        }
                o.helps_closed++;
            }
            if (help_stage == 2) help_stage = 0;
            // Tested after the comparison, so the effect of the last key is checked as well before
            // the caller goes.
            if (!o.failure.empty() || o.keys_sent >= s.keys) {
                line.carrier = false; // the caller goes: every wait reads as quit
                return;
            }
            // A burst: the keys typed ahead all wait before the door reads one.
            int n = 1;
            // A burst is 2 to 10 keys. With `burst` at 0 the generator is not touched here, so the
            // run of keys depends only on next_key.
            if (s.burst > 0 && static_cast<int>(rng() % 100) < s.burst)
                n = 2 + static_cast<int>(rng() % 9);
            // Taken before the loop: a burst cut to one key by the limit does not count as lone.
            const bool lone = n == 1;
            std::string burst;
            for (; n > 0 && o.keys_sent < s.keys; n--) {
                // A key may be several bytes, such as an arrow's three; they are queued together
                // and count as one key.
                std::string k = next_key();
                for (unsigned char c : k)
                    line.rx.push_back(c);
                burst += k;
                o.keys_sent++;
            }
            // Three waits make one check: the first sends ? and keeps the screen, the second finds
            // the window and sends a lone key, the third compares. Neither key table above holds a
            // ?, so it has to come from `extra_keys`.
            if (s.help_gives_back) {
                if (help_stage == 1) {
                    // Only a ? the list took opens the window (at a search
                    // prompt it is a letter typed).
                    const bool shown = con.scr.row_text(2).find("Keys of the") != std::string::npos;
                    help_stage = lone && shown ? 2 : 0;
                } else if (lone && burst == "?") {
                    help_stage = 1;
                    before_help = con.scr;
                }
            }
            recent.push_back(burst);
            // Eight waits' worth of keys are kept, a burst being one entry.
            if (recent.size() > 8) recent.pop_front();
        };
        const char* argv[] = {"qrix", "1"};
        DoorHost host;
        host.exe_path = exe.c_str();
        host.check_crc = false;
        const int before = o.compared;
        door_main(2, argv, host);
        // Returns when the visit is over; all the callbacks run inside this call.
        if (o.compared == before && o.failure.empty())
            o.failure = "visit " + std::to_string(o.visits) + ": the door never waited for a key";
        // The callback holds this visit's console by reference, so it must not outlive the loop
        // body.
        line.on_idle = nullptr;
        SetConsole(nullptr);
        SetFossil(nullptr);
        ResetVisit();
        // The visit ended by the caller's q: the next one starts.
    }
    o.taglist = rec::ReadFile(bbs.TagListPath());
    return o;
}
