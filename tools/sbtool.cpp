// sbtool: the library's functions from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zlvsbase11.h"

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "code") == 0) {
        std::printf("%u\n", sb_getConvCode(std::atoi(argv[2]), std::atoi(argv[3])));
        return 0;
    }
    std::fprintf(stderr, "usage: sbtool code TARGET SOURCE\n");
    return 2;
}
