# `make test`'s view of ctest: every line goes to the log file (-v logfile=...);
# the terminal gets a progress line at each tenth of the tests, each failed
# test with its whole output, and ctest's closing summary, which stays last.
#
#     ctest ... 2>&1 | awk -v logfile=build/test.log -v name=plain -f tools/testlog.awk

function flush_progress() {
    if (total > 0)
        printf "tests in %s: %d/%d done, %d failed\n", name, done, total, failed
}

{
    print > logfile
}

# A test's closing line: "  12/667 Test  #12: Name ......   Passed    0.10 sec".
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+:/ {
    split($1, part, "/")
    done = part[1] + 0
    total = part[2] + 0
    showing = $0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*Skipped /
    if (showing) failed++
    step = int(total / 10)
    if (step < 1) step = 1
    if (done % step == 0 || done == total) flush_progress()
    if (showing) {
        # The name and the verdict, without the row of dots; the test's
        # output follows.
        line = $0
        gsub(/ \.\.\.+ */, " ", line)
        print "FAILED: " line
    }
    next
}

# ctest's note that it started a test, between the tests' outputs.
/^ +Start +[0-9]+: / {
    next
}

# From here on ctest sums up: shown as it comes, last.
/tests passed, [0-9]+ tests? failed out of [0-9]+/ {
    summary = 1
    showing = 0
    printf "full log: %s\n", logfile
}

summary || showing {
    print
}
