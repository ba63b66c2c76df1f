// Saves the character at PATH over and over, at level 1 and level 2 in turn,
// until it is killed: a save cut off at whatever moment the kill lands.
// Prints "busy" before the first save.
//
//   quillet_saver PATH

#include <cstdio>
#include <string>

#include "CharacterDocument.h"
#include "CharacterFile.h"

using namespace quillet;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quillet_saver PATH\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    CharacterDocument doc;
    if (CharacterFile().load(path, doc) != LoadResult::Loaded) {
        std::fputs("quillet_saver: cannot load the file\n", stderr);
        return 1;
    }
    std::fputs("busy", stdout);
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        doc.SetLevel(i % 2 == 0 ? 1 : 2);
        CharacterFile().save(doc, path);
    }
}
