// Build step: appends the self-check trailer to the door's executable.
#include <cstdio>

#include "door/crc.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crcstamp EXECUTABLE\n");
        return 2;
    }
    if (!StampCrc(argv[1])) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
