# qrix front door. `make` builds build/qrix; `make install` installs it;
# `make test` runs every test (plain and under the sanitizers); `make demo`
# runs the door on the demo BBS.

JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
WERROR    ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS = -DQRIX_WERROR=$(WERROR)

# Where `make install` puts the door: $(DESTDIR)$(PREFIX)/lib/qrix holds the
# executable with its start screen and fonts (its own directory, where it
# looks for them), $(PREFIX)/bin/qrix links to it, the manual page goes to
# $(PREFIX)/share/man/man1, the README with its pictures to
# $(PREFIX)/share/doc/qrix, and a copy of the start screen as shipped to
# $(PREFIX)/share/qrix (so that a later install can tell the sysop's own).
PREFIX    ?= /usr/local
DESTDIR   ?=
DOORDIR    = $(DESTDIR)$(PREFIX)/lib/qrix
BINDIR     = $(DESTDIR)$(PREFIX)/bin
MAN1DIR    = $(DESTDIR)$(PREFIX)/share/man/man1
DOCDIR     = $(DESTDIR)$(PREFIX)/share/doc/qrix
SHIPDIR    = $(DESTDIR)$(PREFIX)/share/qrix

# The door alone needs the first list; tests, benchmarks and fuzzing the
# second as well.
BUILD_PACKAGES = cmake make g++ pkg-config libncurses-dev libarchive-dev libdeflate-dev
TEST_PACKAGES  = libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang libclang-rt-14-dev \
                 clang-format zip
PACKAGES       = $(BUILD_PACKAGES) $(TEST_PACKAGES)
# Only for `make pictures` and `make art`: the independent ANSI renderer.
PICTURE_PACKAGES = ansilove python3
NEED     ?= $(PACKAGES)

# No "Entering directory" lines from the build's own make.
MAKEFLAGS += --no-print-directory

DEMO      = $(CURDIR)/build/demo-bbs
# The demo shows every key: QRIX_KEYS=full.
DEMO_ENV  = RA='C:\RA' QRIX_DRIVE_C=$(DEMO) QRIX_KEYS=full TERM="$${TERM:-ansi}"
# The start screen the demo plays: `make demo TAG_ANS=my.ans` tries another.
TAG_ANS  ?= demo/tag.ans

.PHONY: all deps build-deps test test-plain test-sanitize demo demo-telnet pictures art bench \
        fuzz format format-check clean install uninstall deb

# The door alone: no test packages needed.
all: build-deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRIX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@$(call quiet_build,build,--target qrix)

# The door as built (not stripped: it checks itself), with its start screen
# and fonts beside it, the manual page with the installed paths in it, and
# the README with its pictures. A tag.ans in the door's directory that is
# not the one shipped last time is the sysop's own: it stays, and the new one
# is only put in $(PREFIX)/share/qrix.
install: all
	@install -d $(DOORDIR) $(BINDIR) $(MAN1DIR) $(DOCDIR)/docs/images $(SHIPDIR)
	@install -m 0755 build/qrix $(DOORDIR)/qrix
	@install -m 0644 demo/fonts/pexil.fnt demo/fonts/dos.fnt $(DOORDIR)/
	@if [ ! -e $(DOORDIR)/tag.ans ] || cmp -s $(DOORDIR)/tag.ans $(SHIPDIR)/tag.ans || \
	    cmp -s $(DOORDIR)/tag.ans demo/tag.ans; then \
	  install -m 0644 demo/tag.ans $(DOORDIR)/tag.ans; \
	else \
	  echo "Kept your start screen $(PREFIX)/lib/qrix/tag.ans; the shipped one is $(PREFIX)/share/qrix/tag.ans"; \
	fi
	@install -m 0644 demo/tag.ans $(SHIPDIR)/tag.ans
	@ln -sf ../lib/qrix/qrix $(BINDIR)/qrix
	@sed 's|PREFIX/|$(PREFIX)/|g' docs/qrix.1 >$(MAN1DIR)/qrix.1 && chmod 0644 $(MAN1DIR)/qrix.1
	@install -m 0644 README.md demo/fonts/LICENSE.dos-fnt.txt demo/fonts/LICENSE.pexil-fnt.txt \
	  $(DOCDIR)/
	@install -m 0644 docs/images/*.png $(DOCDIR)/docs/images/
	@echo "Installed $(PREFIX)/bin/qrix (the door and its files in $(PREFIX)/lib/qrix)"

# Everything install put there, except a start screen the sysop changed.
uninstall:
	@if [ -e $(DOORDIR)/tag.ans ] && ! cmp -s $(DOORDIR)/tag.ans $(SHIPDIR)/tag.ans; then \
	  echo "Kept your start screen $(PREFIX)/lib/qrix/tag.ans"; \
	else \
	  rm -f $(DOORDIR)/tag.ans; \
	fi
	@rm -f $(DOORDIR)/qrix $(DOORDIR)/pexil.fnt $(DOORDIR)/dos.fnt $(SHIPDIR)/tag.ans \
	  $(BINDIR)/qrix $(MAN1DIR)/qrix.1 $(DOCDIR)/README.md $(DOCDIR)/LICENSE.dos-fnt.txt \
	  $(DOCDIR)/LICENSE.pexil-fnt.txt
	@rm -f $(addprefix $(DOCDIR)/docs/images/,$(notdir $(wildcard docs/images/*.png)))
	@rmdir $(DOORDIR) $(SHIPDIR) $(DOCDIR)/docs/images $(DOCDIR)/docs $(DOCDIR) 2>/dev/null || true
	@echo "Removed qrix from $(PREFIX)"

# `make deb`: build-deb/qrix_<version>_<arch>.deb, made with dpkg-deb from
# the files in debian/ (no debhelper). The door is built with Debian's
# build flags and linked without its symbol table (-s) before the build
# stamps its self-check on it, so that it is both small and whole; nothing
# strips it afterwards. The start screen is a configuration file,
# /etc/qrix/tag.ans, which the door finds through the link
# /usr/lib/qrix/tag.ans; an upgrade keeps a sysop's changed one (dpkg asks).
# The dependencies are dpkg-shlibdeps' from the door itself. The archive
# library is loaded only when a caller first asks for a listing, so no tool
# sees it in the binary: debian/control recommends it by name (without it a
# listing is one plain line). lintian checks the result: an error fails the
# build.
DEB_PACKAGES = dpkg-dev lintian
DEBROOT      = build-deb/root

deb: build-deps
	@$(MAKE) --no-print-directory deps NEED="$(DEB_PACKAGES)"
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=None -DQRIX_TESTS=OFF $(CMAKE_FLAGS) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS) -s" >/dev/null
	@$(call quiet_build,build-deb)
	@set -e; r=$(DEBROOT); rm -rf $$r build-deb/*.deb; \
	install -d $$r/DEBIAN $$r/usr/lib/qrix $$r/usr/bin $$r/etc/qrix $$r/usr/share/man/man1 \
	  $$r/usr/share/doc/qrix/docs/images; \
	install -m 0755 build-deb/qrix $$r/usr/lib/qrix/qrix; \
	install -m 0644 demo/fonts/pexil.fnt demo/fonts/dos.fnt $$r/usr/lib/qrix/; \
	install -m 0644 demo/tag.ans $$r/etc/qrix/tag.ans; \
	ln -s /etc/qrix/tag.ans $$r/usr/lib/qrix/tag.ans; \
	ln -s ../lib/qrix/qrix $$r/usr/bin/qrix; \
	sed 's|PREFIX/|/usr/|g' docs/qrix.1 | gzip -9n >$$r/usr/share/man/man1/qrix.1.gz; \
	gzip -9n <README.md >$$r/usr/share/doc/qrix/README.md.gz; \
	install -m 0644 docs/images/*.png $$r/usr/share/doc/qrix/docs/images/; \
	install -m 0644 debian/copyright $$r/usr/share/doc/qrix/; \
	gzip -9n <debian/changelog >$$r/usr/share/doc/qrix/changelog.gz; \
	chmod 0644 $$r/usr/share/man/man1/qrix.1.gz $$r/usr/share/doc/qrix/*.gz; \
	install -m 0644 debian/conffiles $$r/DEBIAN/conffiles; \
	(cd $$r && find usr -type f | LC_ALL=C sort | xargs md5sum) >$$r/DEBIAN/md5sums; \
	chmod 0644 $$r/DEBIAN/md5sums; \
	dpkg-shlibdeps -Tbuild-deb/substvars $$r/usr/lib/qrix/qrix; \
	dpkg-gencontrol -Tbuild-deb/substvars -P$$r -fbuild-deb/files; \
	dpkg-deb --root-owner-group --build $$r build-deb/ >/dev/null; \
	deb=$$(ls build-deb/*.deb); echo "Built $$deb"; \
	echo "lintian $$deb (fails on errors; every tag is shown):"; \
	rc=0; lintian --display-info --fail-on error $$deb >build-deb/lintian.txt 2>&1 || rc=$$?; \
	grep -v "root privileges" build-deb/lintian.txt || echo "  (no tags)"; exit $$rc

# Missing Debian packages are installed when run as root; otherwise the exact
# command to run is printed. `build-deps` checks only what the door needs.
build-deps:
	@$(MAKE) --no-print-directory deps NEED="$(BUILD_PACKAGES)"

deps:
	@missing=""; for p in $(NEED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing Debian packages. Run:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

test: test-plain test-sanitize

# Builds in directory $(1) (cmake's options $(2), a target for example)
# with its whole log in $(1)/build.log: one line when it builds (with the
# number of warnings, if any), the errors and the log's name when it does
# not.
define quiet_build
	echo "$(1): building (log $(1)/build.log)"; \
	if ! cmake --build $(1) -j$(JOBS) $(2) >$(1)/build.log 2>&1; then \
	  grep -E -A6 "error|Error [0-9]" $(1)/build.log | head -80; \
	  echo "$(1): the build failed; the whole log is $(1)/build.log"; exit 1; \
	fi; \
	w=$$(grep -c "warning:" $(1)/build.log); \
	[ "$$w" = 0 ] || echo "$(1): $$w warnings, in $(1)/build.log"
endef

# Runs ctest in directory $(1) with the environment $(2): progress, the
# failed tests' output and ctest's summary on the terminal (the summary
# last), everything in $(1)/test.log; fails when ctest fails.
define quiet_ctest
	rm -f $(1)/test.rc; \
	{ cd $(1) && $(2) ctest -j$(JOBS) --output-on-failure --timeout $(3) 2>&1; echo $$? >test.rc; } \
	  | awk -v logfile=$(1)/test.log -v name=$(1) -f tools/testlog.awk; \
	rc=$$(cat $(1)/test.rc 2>/dev/null || echo 1); exit $$rc
endef

test-plain: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRIX_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@$(call quiet_build,build)
	@$(call quiet_ctest,build,,600)

test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQRIX_SANITIZE=ON -DQRIX_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@$(call quiet_build,build-asan)
	@$(call quiet_ctest,build-asan,ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1,900)

# The demo BBS is built under build/ from demo/: configuration, one file area,
# the door's directory with its start screen and fonts, and a node directory.
$(DEMO)/.built: all demo/files.txt demo/tag.ans demo/fonts/pexil.fnt demo/fonts/dos.fnt
	@cmake --build build -j$(JOBS) --target mkdemo
	@build/mkdemo $(CURDIR)/demo $(DEMO) $(CURDIR)/build/qrix
	@touch $@

demo: $(DEMO)/.built
	@cp $(TAG_ANS) $(DEMO)/door/tag.ans
	@rm -f $(DEMO)/node1/exitinfo.bbs
	@cd $(DEMO)/node1 && $(DEMO_ENV) $(DEMO)/door/qrix

# The telnet demo asks the caller's terminal whether it shows UTF-8
# (QRIX_CHARSET=auto): Debian's telnet in a UTF-8 terminal gets the frames as
# UTF-8, a BBS terminal the PC character set.
demo-telnet: $(DEMO)/.built
	@cp $(TAG_ANS) $(DEMO)/door/tag.ans
	@cp $(DEMO)/exitinfo.$(if $(AVATAR),avatar,remote) $(DEMO)/node1/exitinfo.bbs
	@echo "Waiting for a caller: telnet 127.0.0.1 2323 (Esc on this terminal: no caller)"
	@cd $(DEMO)/node1 && $(DEMO_ENV) QRIX_CHARSET=auto QRIX_PORT1=telnet:127.0.0.1:2323 \
	  $(DEMO)/door/qrix 1

# The README's pictures, docs/images/*.png: a demo visit's caller bytes
# rendered by ansilove (tools/pictures.py says which moments).
pictures: all
	@$(MAKE) --no-print-directory deps NEED="$(PICTURE_PACKAGES)"
	@cmake --build build -j$(JOBS) --target mkdemo
	@python3 tools/pictures.py --tag-ans $(TAG_ANS) --out docs/images

# The same pictures of another start screen, in build/art/:
# `make art TAG_ANS=my.ans`.
art: all
	@$(MAKE) --no-print-directory deps NEED="$(PICTURE_PACKAGES)"
	@cmake --build build -j$(JOBS) --target mkdemo
	@python3 tools/pictures.py --tag-ans $(TAG_ANS) --out build/art

# The real binary's figures (start-up, memory, idle processor time) are
# measured on build/qrix, the door that `make` ships; what its self-check
# costs, against build/qrix_nocheck, the same build without the check.
bench: all
	@cmake --build build -j$(JOBS) --target qrix_nocheck
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQRIX_BENCH=ON -DQRIX_TESTS=OFF \
	  -DQRIX_BENCH_DOOR=$(CURDIR)/build/qrix -DQRIX_BENCH_NOCHECK_DOOR=$(CURDIR)/build/qrix_nocheck \
	  >/dev/null
	@cmake --build build-bench -j$(JOBS)
	@build-bench/qrix_bench --benchmark_format=json >build-bench/bench.json
	@python3 tools/benchtable.py build-bench/bench.json

# Every fuzz target runs at once, for FUZZ_SECONDS each, on its seeds in
# fuzz/corpus/<name> and what it found before in build-fuzz/corpus-<name>;
# one line per target, and any crash, leak, hang or sanitizer error fails.
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQRIX_FUZZ=ON -DQRIX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@names=""; for t in build-fuzz/fuzz_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] && names="$$names $${t##*/fuzz_}"; \
	done; \
	[ -n "$$names" ] || { echo "no fuzz targets built"; exit 1; }; \
	for n in $$names; do \
	  mkdir -p build-fuzz/corpus-$$n; rm -f build-fuzz/$$n.rc; \
	  ( build-fuzz/fuzz_$$n -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	      -print_final_stats=1 -artifact_prefix=build-fuzz/$$n- \
	      build-fuzz/corpus-$$n fuzz/corpus/$$n >build-fuzz/$$n.log 2>&1; \
	    echo $$? >build-fuzz/$$n.rc ) & \
	done; wait; \
	fail=0; for n in $$names; do \
	  rc=$$(cat build-fuzz/$$n.rc 2>/dev/null || echo "?"); \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/$$n.log); \
	  if [ "$$rc" = 0 ]; then \
	    printf 'fuzz_%-10s ok      %9s runs in %s s\n' $$n "$${runs:-?}" $(FUZZ_SECONDS); \
	  else \
	    printf 'fuzz_%-10s FAILED  exit %s, log build-fuzz/%s.log\n' $$n "$$rc" $$n; \
	    tail -40 build-fuzz/$$n.log | sed "s/^/  $$n| /"; fail=1; \
	  fi; \
	done; exit $$fail

# The door's, the tests', the benchmarks', the fuzz targets' and the tools'
# C++ sources, as .clang-format lays them out: `format` rewrites them in
# place, `format-check` lists what differs and fails if anything does.
FORMAT_SRC = $(sort $(wildcard platform/*.h platform/*.cpp comm/*.h comm/*.cpp radb/*.h \
             radb/*.cpp ansi/*.h ansi/*.cpp browse/*.h browse/*.cpp door/*.h door/*.cpp \
             tests/*/*.h tests/*/*.cpp bench/*.h bench/*.cpp fuzz/*.h fuzz/*.cpp tools/*.cpp))

format: deps
	@clang-format -i $(FORMAT_SRC)

format-check: deps
	@clang-format --dry-run -Werror $(FORMAT_SRC)

clean:
	rm -rf build build-*
